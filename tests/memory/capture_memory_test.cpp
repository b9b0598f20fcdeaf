// The capture on a machine without the memory it needs: exit code 2 and no
// file, whichever allocation fails, instead of an unhandled exception.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "allocation_limit.h"
#include "frontends/capture.h"

namespace quillmoor {
namespace {

using test::AllocationLimit;

class CaptureMemory : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
        // The process id keeps test processes that run at the same time off each other's file.
        path_ = std::wstring(folder) + L"quillmoor-memory-" + std::to_wstring(GetCurrentProcessId()) + L".png";
        DeleteFileW(path_.c_str());
    }
    void TearDown() override { DeleteFileW(path_.c_str()); }

    CaptureOptions capturing(int32_t ticks, int32_t width, int32_t height) const {
        return {path_, ticks, width, height, false};
    }
    bool fileExists() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    std::string fileBytes() const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(std::filesystem::path(path_), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void everyFailedAllocationExitsWith2AndLeavesNoFile();

    std::wstring path_;
};

// 16384 x 16384 needs a 256 MB framebuffer and a 1 GB image.
TEST_F(CaptureMemory, AnOversizedCaptureExitsWith2AndLeavesNoFile) {
    struct Case {
        const char* stage;
        size_t largestAllocation;
        size_t refused;
    };
    // Each limit picks the stage that fails: 64 MiB refuses the framebuffer of 268435456 bytes,
    // while 512 MiB lets it through and refuses the image at four bytes a pixel, 1073741824 bytes.
    // The exact size shows which request was refused.
    const Case cases[] = {
        {"engine", size_t(64) << 20, size_t(16384) * 16384},
        {"PNG writer", size_t(512) << 20, size_t(16384) * 16384 * 4},
    };
    const CaptureOptions line = capturing(1, 16384, 16384);
    for (const Case& c : cases) {
        const AllocationLimit limit = AllocationLimit::above(c.largestAllocation);
        EXPECT_EQ(runCapture(line), 2) << c.stage;
        EXPECT_EQ(test::largestRefusedAllocation(), c.refused) << c.stage;
        EXPECT_FALSE(fileExists()) << c.stage;
    }
}

TEST_F(CaptureMemory, EveryFailedAllocationExitsWith2AndLeavesNoFile) {
    everyFailedAllocationExitsWith2AndLeavesNoFile();
}

// The GIF is written under a temporary name: neither name is left.
TEST_F(CaptureMemory, EveryFailedAllocationOfAGifExitsWith2AndLeavesNoFile) {
    // Swaps the four characters of ".png". As path_ itself changes, TearDown deletes the GIF.
    path_.replace(path_.size() - 4, 4, L".gif");
    everyFailedAllocationExitsWith2AndLeavesNoFile();
}

// Runs the capture once without a limit to learn its number of allocations and the right file,
// then once per allocation with that one refused.
void CaptureMemory::everyFailedAllocationExitsWith2AndLeavesNoFile() {
    const CaptureOptions line = capturing(3, 96, 64);
    const std::wstring temporary = path_ + L".part";
    const int64_t before = test::allocationCount();
    ASSERT_EQ(runCapture(line), 0);
    const int64_t allocations = test::allocationCount() - before;
    const std::string expected = fileBytes();
    ASSERT_FALSE(expected.empty());
    // With this file still there, a run that fails early would seem to have left one behind.
    DeleteFileW(path_.c_str());

    for (int64_t k = 0; k < allocations; ++k) {
        int rc;
        {
            // The options are built before this, so k = 0 is the first allocation of the call. The
            // block lifts the limit before the checks: if this run allocated less than the first,
            // number k would otherwise fall on one of their strings.
            const AllocationLimit limit = AllocationLimit::number(k);
            rc = runCapture(line);
        }
        // A failure that a callee absorbs may still give the complete frame.
        if (rc == 0) {
            EXPECT_EQ(fileBytes(), expected) << "allocation " << k;
            DeleteFileW(path_.c_str());
        } else {
            EXPECT_EQ(rc, 2) << "allocation " << k;
            EXPECT_FALSE(fileExists()) << "allocation " << k;
        }
        // Holds for both outcomes: a capture that succeeds must have removed or renamed its
        // temporary file as well.
        EXPECT_EQ(GetFileAttributesW(temporary.c_str()), INVALID_FILE_ATTRIBUTES) << "allocation " << k;
    }
}

}  // namespace
}  // namespace quillmoor
