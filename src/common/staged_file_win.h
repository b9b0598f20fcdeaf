#pragma once
// A file written under a temporary name in its folder and renamed to its
// own name by commit, so that a failure (a full disk, an end before commit)
// never leaves a partial file under that name, nor the temporary one.
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_sink.h"
#include "common/win_owners.h"

namespace quillmoor {

class StagedFile final : public StagedSink {
public:
    explicit StagedFile(const std::wstring& path);
    // Deletes the temporary file unless it was committed.
    ~StagedFile() override;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False when the temporary file could not be created; error() says why.
    bool isOpen() const { return bool(file_); }
    bool write(const uint8_t* data, size_t size) override;
    bool commit() override;
    uint32_t error() const override { return error_; }

private:
    bool flush();
    void discard();

    std::wstring path_;
    std::wstring temporary_;
    UniqueFile file_;
    std::vector<uint8_t> buffer_;
    bool ok_ = false;
    uint32_t error_ = 0;
};

}  // namespace quillmoor
