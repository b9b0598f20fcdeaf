/*
 * Checks how settings are saved, read, validated and deleted, working on real registry keys under
 * HKEY_CURRENT_USER. A test either saves a Settings and looks at the raw values, or plants raw
 * values through the fixture and reads them back as a Settings. The fixture opens its key handle
 * on first use, and read() closes it before the settings code runs; the next planted value opens
 * it again. The test root is deleted before and after each fixture test, so none sees another's
 * values. The last test uses the front ends' own keys instead.
 */
#include "settings/settings_store.h"
#include "settings/registry_text.h"

#include <aclapi.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include "settings/palette_text.h"

namespace quillmoor {
namespace {

constexpr const wchar_t* testRoot = L"Software\\Quillmoor Tests";
constexpr const wchar_t* testKey = L"Software\\Quillmoor Tests\\Store";

// Raw access to the test key, to plant values the program would never write.
class SettingsStoreTest : public ::testing::Test {
protected:
    // Deleting a missing key counts as success, so this passes on a first run and also clears what
    // an interrupted run left behind.
    void SetUp() override { ASSERT_TRUE(deleteSettingsKey(testRoot)); }
    void TearDown() override {
        // A deleted key lingers until its last handle is closed, so the handle goes first.
        closeKey();
        EXPECT_TRUE(deleteSettingsKey(testRoot));
    }

    // Creates the key if needed. EXPECT is used because ASSERT returns without a value and so
    // compiles only in void functions.
    HKEY key() {
        if (!key_) {
            EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, testKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                      nullptr),
                      ERROR_SUCCESS);
        }
        return key_;
    }
    void closeKey() {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }

    void setDword(const wchar_t* name, DWORD value) {
        ASSERT_EQ(RegSetValueExW(key(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
    }
    // Stored byte for byte: Wine's RegSetValueExW would add a missing terminating zero.
    void setRaw(const wchar_t* name, DWORD type, const void* data, size_t bytes) {
        using NtSetValueKeyFn = LONG(NTAPI*)(HANDLE, UNICODE_STRING*, ULONG, ULONG, const void*, ULONG);
        static const auto setValue = reinterpret_cast<NtSetValueKeyFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey")));
        ASSERT_NE(setValue, nullptr);
        std::wstring valueName = name;
        // Both lengths count bytes without the terminating zero: "Bees" gives 8. The structure
        // only points into valueName, which must outlive the call.
        UNICODE_STRING nameString{USHORT(valueName.size() * sizeof(wchar_t)),
                                  USHORT(valueName.size() * sizeof(wchar_t)), valueName.data()};
        ASSERT_EQ(setValue(key(), &nameString, 0, type, data, ULONG(bytes)), 0);
    }
    // A string stored with its terminating zero.
    void setString(const wchar_t* name, const std::wstring& text) {
        setRaw(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    // A missing value or one of another type gives nullopt, which compares unequal to any expected
    // number.
    std::optional<DWORD> storedDword(const wchar_t* name) {
        DWORD value = 0, size = sizeof value;
        if (RegGetValueW(key(), nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }

    // The key must already exist. The result has been validated, so an out-of-range planted value
    // comes back corrected.
    Settings read() {
        closeKey();
        Settings settings;
        EXPECT_TRUE(readSettingsKey(settings, testKey));
        return settings;
    }

    static Settings validated(Settings settings) {
        validateSettings(settings);
        return settings;
    }

    HKEY key_ = nullptr;
};

// A field left at its default would survive the round trip even if it were never stored, so a new
// setting needs a line here with a different, valid value.
Settings everyFieldChanged() {
    Settings s;
    s.Variant = 2;
    s.Bees = 12345;
    s.BeeAcceleration = 7;
    s.BeeVelocity = 13;
    s.WaspAcceleration = 6;
    s.WaspVelocity = 14;
    s.Border = 0;
    s.TickRateHz = 144;
    s.RandomSeed = false;
    s.Seed = 0xFEDCBA98;
    s.Trail = 5;
    s.XorDraw = true;
    s.MouseWasp = true;
    s.Drift = false;
    s.DriftEverySeconds = 20;
    s.DriftPercent = 50;
    s.DriftSeconds = 4;
    s.ColorPreset = 3;
    // Stored in thousandths: 0.25 becomes 250 and comes back exactly. A value with more than three
    // decimals would come back rounded and break the comparison.
    s.SaturationPerMille = 0.25f;
    s.CustomPalette = {0x123456, 0xABCDEF, 0x000001};
    s.BackgroundColor = 0x102030;
    s.WaspColor = 0x00FF80;
    s.PaletteCycle = false;
    s.TicksPerColorStep = 9;
    s.PaletteReverse = true;
    s.RgbHoldTicks = 33;
    s.DisplayMode = 1;
    s.HistoricalWidth = 1152;
    s.HistoricalHeight = 900;
    s.PixelScale = 3;
    s.MonitorMode = 2;
    s.SelectedMonitor = 5;
    s.Density = 1;
    s.VSync = false;
    s.Backend = 2;
    s.PerformanceProfile = 4;
    s.ManualWorkers = 12;
    s.BeeKernel = 3;
    s.ExpandKernel = 4;
    s.DiagnosticLogging = true;
    s.CaptureKey = false;
    return s;
}

TEST_F(SettingsStoreTest, RoundTripOfEveryField) {
    const Settings changed = everyFieldChanged();
    ASSERT_EQ(validated(changed), changed) << "the sample must be valid";
    // The defaults are saved over the changed values, so a field that saving leaves out would keep
    // its old value and show up in the second pass.
    for (const Settings& s : {changed, Settings{}}) {
        ASSERT_TRUE(saveSettings(s, testKey));
        // Validation may alter the plain defaults, so the expected side is validated too.
        EXPECT_EQ(read(), validated(s));
    }
    // Raw encodings: bools as 0 or 1, colours and the palette as text.
    ASSERT_TRUE(saveSettings(changed, testKey));
    EXPECT_EQ(storedDword(L"XorDraw"), 1u);
    EXPECT_EQ(storedDword(L"Drift"), 0u);
    EXPECT_EQ(storedDword(L"Variant"), 2u);
    EXPECT_EQ(storedDword(L"Seed"), 0xFEDCBA98u);
    EXPECT_EQ(storedDword(L"SaturationPerMille"), 250u);
    EXPECT_EQ(storedDword(L"WaspColor"), 0x00FF80u);
    std::wstring palette;
    EXPECT_TRUE(readStringValue(key(), L"CustomPalette", palette));
    EXPECT_EQ(palette, L"#123456;#ABCDEF;#000001");
}

TEST_F(SettingsStoreTest, SavesAValidatedCopy) {
    Settings s;
    s.Bees = 0;
    // 456.7 thousandths must round to 457; cutting off the fraction would store 456.
    s.SaturationPerMille = 0.4567f;
    s.WaspColor = 0xFF123456;
    // Six colours more than the 64 that are kept.
    s.CustomPalette.assign(70, 0x00ABCDEF);
    ASSERT_TRUE(saveSettings(s, testKey));
    EXPECT_EQ(storedDword(L"Bees"), 1u);
    EXPECT_EQ(storedDword(L"SaturationPerMille"), 457u);
    EXPECT_EQ(storedDword(L"WaspColor"), 0x123456u);
    EXPECT_EQ(read().CustomPalette, std::vector<uint32_t>(64, 0xABCDEF));
}

TEST_F(SettingsStoreTest, DecodesStoredValues) {
    // 0x102 is 258; the expected 2 is its low byte, not the result of clamping.
    setDword(L"Variant", 0x102);
    setDword(L"SaturationPerMille", 0xFFFFFFFF);
    setDword(L"RandomSeed", 0);
    setDword(L"VSync", 0);
    setDword(L"MouseWasp", 7);  // any non-zero value is true
    setDword(L"BackgroundColor", 0xFF123456);
    setDword(L"Seed", 0xFFFFFFFF);
    setDword(L"BeeKernel", 0xFFFFFFFF);  // -1: unknown, validation resets it
    const Settings s = read();
    EXPECT_EQ(s.Variant, 2);
    EXPECT_EQ(s.SaturationPerMille, 1.0f);
    EXPECT_FALSE(s.RandomSeed);
    EXPECT_FALSE(s.VSync);
    EXPECT_TRUE(s.MouseWasp);
    EXPECT_EQ(s.BackgroundColor, 0x123456u);
    EXPECT_EQ(s.Seed, 0xFFFFFFFFu);
    EXPECT_EQ(s.BeeKernel, 0);

    // Only these two values are replaced; the others stay in the key for the second read.
    setDword(L"SaturationPerMille", 457);
    setDword(L"Bees", 2000000);
    const Settings t = read();
    // An exact comparison: the conversion from 457 must give the very float that the literal does.
    EXPECT_EQ(t.SaturationPerMille, 0.457f);
    EXPECT_EQ(t.Bees, 1000000) << "clamped by validation";
}

TEST_F(SettingsStoreTest, MistypedValuesKeepTheirDefaults) {
    // Each planted value has the wrong type or size for its name. Comparing the whole Settings at
    // the end also shows that one bad value does not disturb the others.
    const uint64_t wide = 5;
    const DWORD number = 0x00FF00;
    setString(L"Bees", L"Bees");
    setRaw(L"Border", REG_QWORD, &wide, sizeof wide);
    setRaw(L"TickRateHz", REG_BINARY, &number, sizeof number);
    setRaw(L"Trail", REG_DWORD_BIG_ENDIAN, &number, sizeof number);
    setDword(L"CustomPalette", number);
    setRaw(L"Variant", REG_DWORD, &number, 2);  // too short
    const Settings s = read();
    EXPECT_EQ(s, validated(Settings{}));
}

TEST_F(SettingsStoreTest, PaletteTexts) {
    const std::vector<uint32_t> ramp = validated(Settings{}).CustomPalette;
    std::wstring seventy;
    // Entries 0 to 63 are #000001 and the last six #000002, so the result shows that the first 64
    // are kept and the rest dropped.
    for (int i = 0; i < 70; ++i) seventy += L"#0000" + std::wstring(i < 64 ? L"01" : L"02") + L";";
    struct Case {
        std::wstring text;
        std::vector<uint32_t> palette;
    };
    // The first case covers lower-case digits, spaces around an entry, a bad entry that is skipped
    // without losing the one after it, and a trailing semicolon.
    const Case cases[] = {
        {L"#ff0000; junk ;#00FF00 ;", {0xFF0000, 0x00FF00}},
        {seventy, std::vector<uint32_t>(64, 0x000001)},
        {L"", ramp},  // no colour: validation fills the ramp
        {L"junk", ramp},
    };
    for (const Case& c : cases) {
        setString(L"CustomPalette", c.text);
        EXPECT_EQ(read().CustomPalette, c.palette) << c.text;
    }
}

TEST_F(SettingsStoreTest, StoredStringsAreBoundedAndEndAtTheirFirstZero) {
    const std::wstring two = L"#FF0000;#00FF00";
    // Without a terminating zero.
    setRaw(L"CustomPalette", REG_SZ, two.data(), two.size() * sizeof(wchar_t));
    EXPECT_EQ(read().CustomPalette, (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
    // Text after an embedded zero is not read.
    const std::wstring embedded = std::wstring(L"#FF0000") + L'\0' + L"#00FF00";
    // The size takes in the final zero as well: 15 characters and the zero make 32 bytes, of which
    // only the first 7 characters count.
    setRaw(L"CustomPalette", REG_SZ, embedded.data(), (embedded.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(read().CustomPalette, (std::vector<uint32_t>{0xFF0000}));
    // An odd number of bytes.
    setRaw(L"CustomPalette", REG_SZ, two.data(), two.size() * sizeof(wchar_t) - 1);
    // 29 bytes hold 14 whole characters, so the second colour has lost its last digit and is
    // dropped.
    EXPECT_EQ(read().CustomPalette, (std::vector<uint32_t>{0xFF0000}));

    // 65536 stored bytes are read, with or without the zero; 65538 are not.
    std::wstring big = L"#123456;" + std::wstring(32767 - 8, L' ');
    // 8 characters and 32759 spaces make 32767; with the terminating zero that is 32768
    // characters, or 65536 bytes.
    setString(L"CustomPalette", big);
    std::wstring text;
    ASSERT_TRUE(readStringValue(key(), L"CustomPalette", text));
    EXPECT_EQ(text, big);
    // Now 32768 characters, which fill the 65536 bytes without a zero. The setString below adds
    // one and reaches 65538.
    big += L' ';
    setRaw(L"CustomPalette", REG_SZ, big.data(), big.size() * sizeof(wchar_t));
    ASSERT_TRUE(readStringValue(key(), L"CustomPalette", text));
    EXPECT_EQ(text, big);
    setString(L"CustomPalette", big);
    EXPECT_FALSE(readStringValue(key(), L"CustomPalette", text));
    // The text begins with a valid colour, so getting the ramp shows that an oversized value is
    // refused whole, not cut short.
    EXPECT_EQ(read().CustomPalette, validated(Settings{}).CustomPalette);

    EXPECT_FALSE(readStringValue(key(), L"Missing", text));
    const std::wstring expand = L"%TEMP%";
    setRaw(L"Expandable", REG_EXPAND_SZ, expand.c_str(), (expand.size() + 1) * sizeof(wchar_t));
    EXPECT_FALSE(readStringValue(key(), L"Expandable", text));
}

// Saving writes version 1 where none is stored or the stored one is 0, and leaves any other number
// alone, such as the 7 here.
TEST_F(SettingsStoreTest, SchemaVersionIsKept) {
    ASSERT_TRUE(saveSettings(Settings{}, testKey));
    EXPECT_EQ(storedDword(L"SchemaVersion"), 1u);
    setDword(L"SchemaVersion", 7);
    ASSERT_TRUE(saveSettings(everyFieldChanged(), testKey));
    EXPECT_EQ(storedDword(L"SchemaVersion"), 7u);
    setDword(L"SchemaVersion", 0);
    ASSERT_TRUE(saveSettings(Settings{}, testKey));
    EXPECT_EQ(storedDword(L"SchemaVersion"), 1u);
}

TEST_F(SettingsStoreTest, MissingKeys) {
    // Starts from changed values, so the defaults expected below can only come from the failed
    // read resetting them.
    Settings s = everyFieldChanged();
    EXPECT_FALSE(readSettingsKey(s, L"Software\\Quillmoor Tests\\Missing"));
    EXPECT_EQ(s, Settings{}) << "defaults, not validated";
    EXPECT_TRUE(deleteSettingsKey(L"Software\\Quillmoor Tests\\Missing"));
    EXPECT_TRUE(deleteSettingsKey(L"Software\\Quillmoor Tests\\Missing\\Deeper"));
}

TEST_F(SettingsStoreTest, DeleteRemovesTheWholeTree) {
    ASSERT_TRUE(saveSettings(Settings{}, testKey));
    // A key below the first one: the registry's plain delete call refuses a key that has subkeys,
    // so the whole tree must be walked.
    ASSERT_TRUE(saveSettings(Settings{}, L"Software\\Quillmoor Tests\\Store\\Pending"));
    EXPECT_TRUE(deleteSettingsKey(testKey));
    Settings s;
    EXPECT_FALSE(readSettingsKey(s, testKey));
    EXPECT_FALSE(readSettingsKey(s, L"Software\\Quillmoor Tests\\Store\\Pending"));
}

TEST_F(SettingsStoreTest, KeyWithoutReadAccessGivesDefaults) {
    // Creates the key with a value that would show if the read got through.
    setDword(L"Bees", 777);
    // An empty access list grants nobody anything; the owner may still change it.
    ACL emptyAcl;
    ASSERT_TRUE(InitializeAcl(&emptyAcl, sizeof emptyAcl, ACL_REVISION));
    ASSERT_EQ(SetSecurityInfo(key(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &emptyAcl, nullptr),
              ERROR_SUCCESS);
    // Access is checked when a key is opened, so a handle from before the change would keep its
    // rights.
    closeKey();
    HKEY probe;
    // Finds out whether the access list is enforced at all; where it is not, the checks are left
    // out and the test ends as skipped.
    const LSTATUS access = RegOpenKeyExW(HKEY_CURRENT_USER, testKey, 0, KEY_READ, &probe);
    if (access == ERROR_SUCCESS) {
        RegCloseKey(probe);
    } else {
        Settings s = everyFieldChanged();
        EXPECT_FALSE(readSettingsKey(s, testKey));
        EXPECT_EQ(s, Settings{});
        EXPECT_FALSE(saveSettings(everyFieldChanged(), testKey));
    }
    // Give access back so that the key can be removed.
    HKEY owner;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, testKey, 0, WRITE_DAC, &owner), ERROR_SUCCESS);
    // Unlike an empty list, a null one grants full access, so TearDown can delete the key.
    EXPECT_EQ(SetSecurityInfo(owner, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(owner);
    // GTEST_SKIP returns from the test, so it has to come after access is restored.
    if (access == ERROR_SUCCESS) GTEST_SKIP() << "this system does not enforce registry access lists";
}

// The front ends' keys; skipped where real settings exist, so they are never lost.
TEST(SettingsStoreKeys, PendingFallsBackToTheMainKey) {
    HKEY existing;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, mainSettingsKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
        GTEST_SKIP() << "settings of this user exist";
    }
    EXPECT_EQ(loadSettings(true), Settings{}) << "defaults, not validated";
    Settings main;
    main.Bees = 321;
    ASSERT_TRUE(saveSettings(main, mainSettingsKey));
    EXPECT_EQ(loadSettings(true).Bees, 321);
    // From here both keys exist: the pending one wins when it is asked for, and the main one is
    // read otherwise.
    Settings pending;
    pending.Bees = 222;
    ASSERT_TRUE(saveSettings(pending, pendingSettingsKey));
    EXPECT_EQ(loadSettings(true).Bees, 222);
    EXPECT_EQ(loadSettings(false).Bees, 321);
    // Only the main key is deleted, yet the next load must not find the 222, so the pending
    // settings have to go with it.
    EXPECT_TRUE(deleteSettingsKey(mainSettingsKey));
    EXPECT_EQ(loadSettings(true), Settings{}) << "defaults, not validated";
}

}  // namespace
}  // namespace quillmoor
