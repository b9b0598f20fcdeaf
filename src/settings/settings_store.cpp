/*
 * Moves a settings record to and from a key under HKEY_CURRENT_USER, one registry value per field.
 * forEachField holds the single list of names and encodings, and is run with a FieldReader to load
 * or a FieldWriter to save, so both directions agree. Validation comes after reading and before
 * writing, which keeps out-of-range numbers from passing either way. Loading starts from the
 * defaults, so values that cannot be read simply leave them in place.
 */
#include "settings/settings_store.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/win_owners.h"
#include "settings/palette_text.h"
#include "settings/registry_text.h"

namespace quillmoor {

namespace {

// Every stored field in the stored order, with its encoding; the codec either
// reads or writes.
template <typename Codec>
void forEachField(Codec& c, Settings& s) {
    // Both codecs must offer the same method names. The type of the field picks the overload of
    // number, which matters for Seed, the one unsigned field that uses it.
    c.byte(L"Variant", s.Variant);
    c.number(L"Bees", s.Bees);
    c.number(L"BeeAcceleration", s.BeeAcceleration);
    c.number(L"BeeVelocity", s.BeeVelocity);
    c.number(L"WaspAcceleration", s.WaspAcceleration);
    c.number(L"WaspVelocity", s.WaspVelocity);
    c.number(L"Border", s.Border);
    c.number(L"TickRateHz", s.TickRateHz);
    c.flag(L"RandomSeed", s.RandomSeed);
    c.number(L"Seed", s.Seed);
    c.number(L"Trail", s.Trail);
    c.flag(L"XorDraw", s.XorDraw);
    c.flag(L"MouseWasp", s.MouseWasp);
    c.flag(L"Drift", s.Drift);
    c.number(L"DriftEverySeconds", s.DriftEverySeconds);
    c.number(L"DriftPercent", s.DriftPercent);
    c.number(L"DriftSeconds", s.DriftSeconds);
    c.number(L"ColorPreset", s.ColorPreset);
    c.perMille(L"SaturationPerMille", s.SaturationPerMille);
    c.palette(L"CustomPalette", s.CustomPalette);
    c.colour(L"BackgroundColor", s.BackgroundColor);
    c.colour(L"WaspColor", s.WaspColor);
    c.flag(L"PaletteCycle", s.PaletteCycle);
    c.number(L"TicksPerColorStep", s.TicksPerColorStep);
    c.flag(L"PaletteReverse", s.PaletteReverse);
    c.number(L"RgbHoldTicks", s.RgbHoldTicks);
    c.number(L"DisplayMode", s.DisplayMode);
    c.number(L"HistoricalWidth", s.HistoricalWidth);
    c.number(L"HistoricalHeight", s.HistoricalHeight);
    c.number(L"PixelScale", s.PixelScale);
    c.number(L"MonitorMode", s.MonitorMode);
    c.number(L"SelectedMonitor", s.SelectedMonitor);
    c.number(L"Density", s.Density);
    c.flag(L"VSync", s.VSync);
    c.number(L"Backend", s.Backend);
    c.number(L"PerformanceProfile", s.PerformanceProfile);
    c.number(L"ManualWorkers", s.ManualWorkers);
    c.number(L"BeeKernel", s.BeeKernel);
    c.number(L"ExpandKernel", s.ExpandKernel);
    c.flag(L"DiagnosticLogging", s.DiagnosticLogging);
    c.flag(L"CaptureKey", s.CaptureKey);
}

// Succeeds only for a REG_DWORD of full size. Callers leave value uninitialised and may look at it
// only after a true result.
bool readDword(HKEY key, const wchar_t* name, DWORD& value) {
    DWORD size = sizeof value;
    return RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
           size == sizeof value;
}

// A value that is missing, of another type or unreadable keeps the field's default.
class FieldReader {
public:
    explicit FieldReader(HKEY key) : key_(key) {}

    void byte(const wchar_t* name, uint8_t& field) {
        DWORD value;
        if (readDword(key_, name, value)) field = uint8_t(value & 0xFF);
    }
    void number(const wchar_t* name, int32_t& field) {
        DWORD value;
        // Negative numbers survive the round trip: -1 is written as 0xFFFFFFFF and converts back
        // to -1 here.
        if (readDword(key_, name, value)) field = int32_t(value);
    }
    void number(const wchar_t* name, uint32_t& field) {
        DWORD value;
        if (readDword(key_, name, value)) field = value;
    }
    void flag(const wchar_t* name, bool& field) {
        DWORD value;
        if (readDword(key_, name, value)) field = value != 0;
    }
    void perMille(const wchar_t* name, float& field) {
        DWORD value;
        // Capped before the division, so the fraction cannot exceed 1: a stored 350 gives 0.35 and
        // 5000 gives 1.
        if (readDword(key_, name, value)) field = float(std::min<DWORD>(value, 1000)) / 1000.0f;
    }
    void colour(const wchar_t* name, uint32_t& field) {
        DWORD value;
        if (readDword(key_, name, value)) field = value & 0xFFFFFF;
    }
    void palette(const wchar_t* name, std::vector<uint32_t>& field) {
        std::wstring text;
        // Text without one valid colour empties the field rather than keeping it; validateSettings
        // then supplies the standard ramp.
        if (readStringValue(key_, name, text)) field = parsePalette(text);
    }

private:
    HKEY key_;
};

// Attempts every write, remembering whether all of them succeeded.
class FieldWriter {
public:
    explicit FieldWriter(HKEY key) : key_(key) {}

    void dword(const wchar_t* name, DWORD value) { set(name, REG_DWORD, &value, sizeof value); }
    void byte(const wchar_t* name, uint8_t field) { dword(name, field); }
    void number(const wchar_t* name, int32_t field) { dword(name, DWORD(field)); }
    void number(const wchar_t* name, uint32_t field) { dword(name, field); }
    void flag(const wchar_t* name, bool field) { dword(name, field ? 1 : 0); }
    // The added half rounds to the nearest whole number. The float nearest 0.35 lies slightly
    // below it and would otherwise be cut to 349 instead of 350. The field must be in 0..1, which
    // validation before saving ensures.
    void perMille(const wchar_t* name, float field) { dword(name, DWORD(double(field) * 1000.0 + 0.5)); }
    void colour(const wchar_t* name, uint32_t field) { dword(name, field); }
    void palette(const wchar_t* name, const std::vector<uint32_t>& field) {
        const std::wstring text = formatPalette(field);
        // The stored size includes the terminating zero.
        set(name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    }

    bool allWritten() const { return allWritten_; }

private:
    // A failure clears the flag for good but does not stop later writes, so one refused value does
    // not hold back the rest.
    void set(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        if (RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), bytes) != ERROR_SUCCESS)
            allWritten_ = false;
    }

    HKEY key_;
    bool allWritten_ = true;
};

}  // namespace

// Whatever out held before is discarded, even when the key cannot be opened and the result is
// false. Correction messages from validation are dropped here.
bool readSettingsKey(Settings& out, const wchar_t* path) {
    out = Settings{};
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    const UniqueRegKey key(opened);
    FieldReader reader(key.get());
    forEachField(reader, out);
    validateSettings(out);
    return true;
}

// With pending set, the pending key is tried first and the main key serves as fallback. If neither
// opens, the plain defaults are returned without validation, so CustomPalette is then empty.
Settings loadSettings(bool pending) {
    Settings settings;
    if (pending && readSettingsKey(settings, pendingSettingsKey)) return settings;
    readSettingsKey(settings, mainSettingsKey);
    return settings;
}

// Validates a copy, so the caller's record keeps its own values even where the stored ones were
// corrected. A false result after the key was opened can leave some values written and others not.
bool saveSettings(const Settings& settings, const wchar_t* path) {
    Settings copy = settings;
    validateSettings(copy);
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                        &created, nullptr) != ERROR_SUCCESS)
        return false;
    const UniqueRegKey key(created);
    FieldWriter writer(key.get());
    // A version written by another release of the program is kept.
    DWORD schemaVersion = 0;
    // A missing, unreadable or zero version becomes 1; any other number is written back unchanged.
    if (!readDword(key.get(), L"SchemaVersion", schemaVersion) || schemaVersion == 0) schemaVersion = 1;
    writer.dword(L"SchemaVersion", schemaVersion);
    forEachField(writer, copy);
    return writer.allWritten();
}

// A key that does not exist counts as deleted, so calling this twice still gives true.
bool deleteSettingsKey(const wchar_t* path) {
    const LSTATUS result = RegDeleteTreeW(HKEY_CURRENT_USER, path);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return false;
    // The outcome of this call is not examined; the result rests on the tree deletion alone.
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
    return true;
}

}  // namespace quillmoor
