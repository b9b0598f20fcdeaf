/*
 * Feeds detectCpuFeatures a made-up processor, so that combinations the test machine cannot offer
 * are covered too. The fixture owns the processor and publishes its address in the global pointer
 * fake, because the two callbacks have no argument to carry it; SetUp sets the pointer and
 * TearDown clears it. A test fills the leaves, calls detect and checks the flags, the feature list
 * and how often XGETBV ran. The last test uses the real machine.
 */
#include "cpu/cpu_features.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "cpu/cpu_detection.h"

namespace quillmoor {
namespace {

// A made-up processor: the leaves it answers, its XCR0 and how often XGETBV ran.
struct FakeCpu {
    std::map<std::pair<uint32_t, uint32_t>, platform::CpuidResult> leaves;
    uint64_t xcr0 = 0;
    int xgetbvCalls = 0;
};
FakeCpu* fake = nullptr;

platform::CpuidResult fakeCpuid(uint32_t leaf, uint32_t subleaf) {
    // Looking up with find keeps a question for an unset leaf from adding it to the map; such a
    // leaf answers with a default record.
    auto it = fake->leaves.find({leaf, subleaf});
    return it == fake->leaves.end() ? platform::CpuidResult{} : it->second;
}
uint64_t fakeXgetbv(uint32_t) {
    ++fake->xgetbvCalls;
    return fake->xcr0;
}

// This bit of leaf 1 ECX says that the operating system has enabled XGETBV; executing the
// instruction without it raises a fault.
constexpr uint32_t kOsxsave = 1u << 27;

class CpuDetection : public ::testing::Test {
protected:
    void SetUp() override { fake = &cpu; }
    void TearDown() override { fake = nullptr; }

    // Every feature of the table reported by the processor, with the given OS state.
    void everything(bool osxsave, uint64_t xcr0) {
        // Leaf 0 gives the highest leaf the processor answers. It must be at least 7, or the AVX2,
        // BMI2 and AVX-512F bits set below are not looked at.
        cpu.leaves[{0, 0}].eax = 7;
        auto& l1 = cpu.leaves[{1, 0}];
        l1.edx = 1u << 26;
        l1.ecx = (1u << 9) | (1u << 19) | (1u << 20) | (1u << 28) | (1u << 12) | (osxsave ? kOsxsave : 0);
        cpu.leaves[{7, 0}].ebx = (1u << 5) | (1u << 8) | (1u << 16);
        cpu.xcr0 = xcr0;
    }
    // The parameter type demands 48 characters and a terminator. They are spread over three leaves
    // of 16 bytes each, in the order EAX, EBX, ECX, EDX.
    void brand(const char (&text)[49]) {
        cpu.leaves[{0x80000000u, 0}].eax = 0x80000008u;
        for (uint32_t i = 0; i < 3; ++i) {
            platform::CpuidResult r;
            std::memcpy(&r.eax, text + 16 * i, 4);
            std::memcpy(&r.ebx, text + 16 * i + 4, 4);
            std::memcpy(&r.ecx, text + 16 * i + 8, 4);
            std::memcpy(&r.edx, text + 16 * i + 12, 4);
            cpu.leaves[{0x80000002u + i, 0}] = r;
        }
    }
    CpuFeatures detect() { return detectCpuFeatures(fakeCpuid, fakeXgetbv); }

    FakeCpu cpu;
};

TEST_F(CpuDetection, FullySupportedProcessor) {
    everything(true, 0xE7);
    const CpuFeatures f = detect();
    EXPECT_TRUE(f.osSavesYmm && f.osSavesZmm);
    EXPECT_TRUE(avx2Usable(f));
    EXPECT_EQ(featureList(f), "SSE2 SSSE3 SSE4.1 SSE4.2 AVX AVX2 FMA BMI2 AVX-512F");
    EXPECT_EQ(cpu.xgetbvCalls, 1);
}

TEST_F(CpuDetection, OperatingSystemWithoutYmmState) {
    for (bool osxsave : {false, true}) {
        // A new processor for each round also resets the XGETBV count. The object is assigned in
        // place, so fake still points to it.
        cpu = FakeCpu{};
        everything(osxsave, 0x03);  // with OSXSAVE, XCR0 lacks the AVX state
        const CpuFeatures f = detect();
        EXPECT_TRUE(f.avx && f.avx2);
        EXPECT_FALSE(f.osSavesYmm);
        EXPECT_FALSE(avx2Usable(f));
        EXPECT_EQ(featureList(f), "SSE2 SSSE3 SSE4.1 SSE4.2 FMA BMI2");
        EXPECT_EQ(cpu.xgetbvCalls, osxsave ? 1 : 0) << "XGETBV must not run without OSXSAVE";
    }
}

TEST_F(CpuDetection, Avx512NeedsEveryZmmStateBit) {
    for (uint64_t missing : {0x20u, 0x40u, 0x80u}) {
        cpu = FakeCpu{};
        // Clears one of the three ZMM state bits, for example 0xE7 to 0xC7. The YMM bits stay, so
        // AVX2 remains listed while AVX-512F drops out, although its own flag is still reported.
        everything(true, 0xE7 & ~missing);
        const CpuFeatures f = detect();
        EXPECT_TRUE(f.avx512f);
        EXPECT_TRUE(f.osSavesYmm);
        EXPECT_FALSE(f.osSavesZmm);
        EXPECT_EQ(featureList(f), "SSE2 SSSE3 SSE4.1 SSE4.2 AVX AVX2 FMA BMI2") << std::hex << missing;
    }
}

TEST_F(CpuDetection, LowHighestLeaves) {
    everything(true, 0xE7);
    // Leaf 7 still holds its bits, but with 6 as the highest leaf they must be ignored. The brand
    // is treated alike: its text ends in leaf 0x80000004, and 0x80000003 is one too low.
    cpu.leaves[{0, 0}].eax = 6;
    brand("Some processor                                  ");
    cpu.leaves[{0x80000000u, 0}].eax = 0x80000003u;
    CpuFeatures f = detect();
    EXPECT_FALSE(f.avx2 || f.bmi2 || f.avx512f);
    EXPECT_TRUE(f.avx && f.osSavesYmm);
    EXPECT_EQ(f.brand, "");

    cpu.leaves[{0, 0}].eax = 0;  // not even leaf 1
    f = detect();
    EXPECT_FALSE(f.sse2 || f.avx || f.osSavesYmm);
    EXPECT_EQ(featureList(f), "");
    EXPECT_EQ(cpu.xgetbvCalls, 1);  // only the first detection
}

TEST_F(CpuDetection, BrandKeepsTrailingBlanks) {
    // Leading blanks are dropped and trailing ones kept; the text ends at the first zero byte.
    brand("   Quill CPU 9000 @ 4.20GHz  \0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
    EXPECT_EQ(detect().brand, "Quill CPU 9000 @ 4.20GHz  ");
    char full[49];
    std::memset(full, 'x', 48);
    full[48] = '\0';
    brand(reinterpret_cast<const char(&)[49]>(full));
    EXPECT_EQ(detect().brand, std::string(48, 'x'));  // no terminator among the 48 bytes
}

TEST(CpuFeaturesRecord, SameRecordOnEveryCall) {
    const CpuFeatures& a = cpuFeatures();
    EXPECT_EQ(&a, &cpuFeatures());
    EXPECT_EQ(avx2Usable(), avx2Usable(a));
#if defined(__x86_64__)
    EXPECT_TRUE(a.sse2);  // every x86-64 processor has it
#endif
}

}  // namespace
}  // namespace quillmoor
