/*
 * Collects output in a buffer, writes it to a temporary file beside the target and renames that
 * over the target on commit. A failed open or write clears ok_, after which nothing more is
 * accepted and commit discards the file. While file_ is open, the temporary file is still to be
 * deleted.
 */
#include "common/staged_file_win.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace quillmoor {

namespace {

constexpr size_t kBufferBytes = 256 * 1024;

}  // namespace

StagedFile::StagedFile(const std::wstring& path) : path_(path), temporary_(path + L".part") {
    // Before the file: a constructor that throws has no destructor to delete it.
    buffer_.reserve(kBufferBytes);
    file_.reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    ok_ = bool(file_);
    if (!ok_) error_ = GetLastError();
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
    if (!file_) return;
    // Closed first, because a file opened without sharing cannot be deleted through its name.
    file_.reset();
    DeleteFileW(temporary_.c_str());
}

bool StagedFile::flush() {
    size_t at = 0;
    while (ok_ && at < buffer_.size()) {
        const DWORD part = DWORD(std::min<size_t>(buffer_.size() - at, INT_MAX));
        DWORD written = 0;
        const bool wrote = WriteFile(file_.get(), buffer_.data() + at, part, &written, nullptr);
        ok_ = wrote && written == part;
        // A short write that reports success sets no error code, so one is supplied.
        if (!ok_) error_ = wrote ? ERROR_WRITE_FAULT : GetLastError();
        at += written;
    }
    buffer_.clear();
    return ok_;
}

bool StagedFile::write(const uint8_t* data, size_t size) {
    if (!ok_) return false;
    if (buffer_.size() + size > kBufferBytes && !flush()) return false;
    // The buffer is empty here, as held data would have been flushed above, so the order of bytes
    // is kept.
    if (size >= kBufferBytes) {
        buffer_.assign(data, data + size);
        return flush();
    }
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

bool StagedFile::commit() {
    if (!ok_ || !flush()) {
        discard();
        return false;
    }
    // The rename needs the handle closed; this also keeps the destructor from deleting anything.
    file_.reset();
    if (!MoveFileExW(temporary_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error_ = GetLastError();
        DeleteFileW(temporary_.c_str());
        return false;
    }
    return true;
}

}  // namespace quillmoor
