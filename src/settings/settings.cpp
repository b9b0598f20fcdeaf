/*
 * Brings a settings record into its allowed ranges, fills in the historical starting values and
 * turns settings into text. validateSettings passes the fields through one Validator, which
 * corrects them in place and gathers a message for the user at each correction it reports. Rules
 * that join several fields run only after the fields they depend on have been corrected.
 */
#include "settings/settings.h"

#include <algorithm>
#include <sstream>

#include "settings/hsb_ramp.h"

namespace quillmoor {

namespace {

// Holds a reference to the caller's list, so the list must outlive it. A value already in range is
// left alone and adds no message.
class Validator {
public:
    explicit Validator(std::vector<std::wstring>& messages) : messages_(messages) {}

    // Unrecognised enumeration values go back to 0.
    void enumeration(int32_t& value, int32_t count, const wchar_t* label) {
        if (value >= 0 && value < count) return;
        value = 0;
        messages_.push_back(std::wstring(label) + L" had an unknown value; reset to default.");
    }

    // T is deduced from the value and both limits together, so a float field needs float limits
    // such as 0.0f.
    template <typename T>
    void range(T& value, T low, T high, const wchar_t* label) {
        if (value >= low && value <= high) return;
        // A NaN fails both comparisons above and is not below low, so it ends up as high.
        const T clamped = value < low ? low : high;
        std::wostringstream text;
        // The message is built before the assignment because it quotes the rejected value.
        text << label << L' ' << value << L" is out of range; using " << clamped << L'.';
        messages_.push_back(text.str());
        value = clamped;
    }

    void note(const wchar_t* message) { messages_.push_back(message); }

private:
    std::vector<std::wstring>& messages_;
};

}  // namespace

// Each bee takes trail + 2 cells, hence the - 2: with 1000000 bees the quotient is 8 and the
// longest trail 6. A count of zero or less is treated as one bee, which also avoids dividing by
// zero.
int32_t trailWithinMemory(int64_t bees, int32_t trail) {
    const int64_t limit = 8000000 / std::max<int64_t>(bees, 1) - 2;
    if (trail <= limit) return trail;
    return limit > 1 ? int32_t(limit) : 1;
}

// Corrects the record in place. A second run on the result changes nothing and returns no
// messages.
std::vector<std::wstring> validateSettings(Settings& s) {
    std::vector<std::wstring> messages;
    Validator v(messages);

    // Variant is a uint8_t and cannot bind to the int32_t reference that enumeration takes, so the
    // same reset is written out here.
    if (s.Variant >= 3) {
        s.Variant = 0;
        v.note(L"Implementation had an unknown value; reset to default.");
    }

    v.range(s.Bees, 1, 1000000, L"Number of bees");
    v.range(s.BeeAcceleration, 0, 100, L"Bee acceleration");
    v.range(s.BeeVelocity, 1, 100, L"Bee maximum velocity");
    v.range(s.WaspAcceleration, 1, 100, L"Wasp acceleration");
    v.range(s.WaspVelocity, 1, 100, L"Wasp maximum velocity");
    v.range(s.Border, 0, 1000, L"Wasp border");
    v.range(s.TickRateHz, 1, 1000, L"Animation speed (ticks/s)");
    v.range(s.Trail, 1, 64, L"Trail length");
    v.range(s.DriftEverySeconds, 2, 600, L"Drift interval");
    v.range(s.DriftPercent, 1, 100, L"Drift share");
    v.range(s.DriftSeconds, 1, 60, L"Drift duration");

    // Must follow the range checks of Bees and Trail, since the limit is worked out from the
    // corrected numbers. With 200000 bees a trail of 64 becomes 38.
    if (const int32_t trail = trailWithinMemory(s.Bees, s.Trail); trail != s.Trail) {
        s.Trail = trail;
        v.note(L"Trail length reduced so bees x trail stays within memory limits.");
    }

    v.enumeration(s.ColorPreset, 4, L"Colour preset");
    v.range(s.SaturationPerMille, 0.0f, 1.0f, L"Saturation");
    v.range(s.TicksPerColorStep, 1, 10000, L"Ticks per colour step");
    v.range(s.RgbHoldTicks, 1, 10000, L"RGB hold ticks");

    if (s.CustomPalette.size() > 64) {
        s.CustomPalette.resize(64);
        v.note(L"Custom palette truncated to 64 entries.");
    }
    // Bits above the 24 colour bits are dropped without a message, here and for the two single
    // colours below.
    for (uint32_t& colour : s.CustomPalette) colour &= 0xFFFFFFu;
    // An empty palette is filled silently with eight fully saturated hues, so CustomPalette has at
    // least one entry after validation.
    if (s.CustomPalette.empty()) s.CustomPalette = hsbRamp(1.0f, 8);
    s.BackgroundColor &= 0xFFFFFFu;
    s.WaspColor &= 0xFFFFFFu;

    v.enumeration(s.DisplayMode, 2, L"Display mode");
    // Zero for both sizes is a permitted setting and stays. Once either is set both are checked,
    // so 0 x 900 becomes 320 x 900.
    if (s.HistoricalWidth != 0 || s.HistoricalHeight != 0) {
        v.range(s.HistoricalWidth, 320, 16384, L"Logical width");
        v.range(s.HistoricalHeight, 320, 16384, L"Logical height");
    }
    v.range(s.PixelScale, 0, 16, L"Pixel scale");
    v.enumeration(s.MonitorMode, 4, L"Monitor selection");
    v.range(s.SelectedMonitor, 0, 63, L"Selected monitor");
    v.enumeration(s.Density, 2, L"Density");
    v.enumeration(s.Backend, 3, L"Rendering backend");
    v.enumeration(s.PerformanceProfile, 5, L"Performance profile");
    v.range(s.ManualWorkers, 1, 1024, L"Manual worker count");
    v.enumeration(s.BeeKernel, 5, L"Bee kernel");
    v.enumeration(s.ExpandKernel, 5, L"Expansion kernel");

    // Relies on Variant having been corrected at the top: an unknown variant has become 0 by now
    // and loses XOR drawing too.
    if (s.Variant == 0 && s.XorDraw) {
        s.XorDraw = false;
        v.note(L"XOR drawing exists only in xswarm; disabled for xlock.");
    }
    return messages;
}

// Overwrites only the fields listed here; colours, display, seed and performance choices keep
// their values. Any variant other than 0 gets the 20 bees and 25 ticks per second.
void applyHistoricalDefaults(Settings& s, uint8_t variant) {
    const bool xlock = variant == 0;
    s.Variant = variant;
    s.Bees = xlock ? 100 : 20;
    s.BeeAcceleration = 3;
    s.BeeVelocity = 11;
    s.WaspAcceleration = 5;
    s.WaspVelocity = 12;
    s.Border = 50;
    s.TickRateHz = xlock ? 60 : 25;
    s.Trail = 1;
    s.XorDraw = false;
    s.Drift = false;
}

// Builds a single line of name=value pairs from the main fields, without validating them.
// Enumerations other than the variant and the display mode appear as plain numbers.
std::wstring describeSettings(const Settings& s) {
    std::wostringstream line;
    line << L"variant=" << variantIdentifier(s.Variant) << L" bees=" << s.Bees << L" beeAcc=" << s.BeeAcceleration
         << L" beeVel=" << s.BeeVelocity << L" waspAcc=" << s.WaspAcceleration << L" waspVel=" << s.WaspVelocity
         << L" border=" << s.Border << L" tickHz=" << s.TickRateHz << L" seed=";
    // The stored seed is left out when it is not in use, so the line does not suggest a repeatable
    // run.
    if (s.RandomSeed)
        line << L"random";
    else
        line << s.Seed;
    line << L" trail=" << s.Trail << L" xor=" << (s.XorDraw ? 1 : 0) << L" drift=";
    if (s.Drift)
        line << s.DriftEverySeconds << L"s/" << s.DriftPercent << L"%/" << s.DriftSeconds << L's';
    else
        line << L"off";
    line << L" preset=" << s.ColorPreset << L" display=" << (s.DisplayMode == 0 ? L"adaptive" : L"historical")
         << L" scale=" << s.PixelScale << L" backend=" << s.Backend << L" profile=" << s.PerformanceProfile;
    return line.str();
}

// Returns string literals, so the pointer stays valid and must not be freed; the same holds for
// the two functions below.
const char* variantIdentifier(int variant) {
    switch (variant) {
        case 0: return "xlock1991";
        case 1: return "xswarm1990";
        case 2: return "xswarm23";
        default: return "?";
    }
}

const wchar_t* variantLabel(int variant) {
    // The historical programs credited by name and date, short enough for a
    // window title; the Historical page and the attribution say how this
    // implementation relates to them.
    switch (variant) {
        case 0:
            return L"xlock -mode swarm (national laboratory, 1991)";
        case 1:
            return L"xswarm 1.0 (Aug 1990)";
        case 2:
            return L"xswarm 2.3 (Aug 1992)";
        default:
            return L"?";
    }
}

const char* profileName(int profile) {
    switch (profile) {
        case 0: return "Automatic";
        case 1: return "Low Power";
        case 2: return "Balanced";
        case 3: return "Maximum Performance";
        case 4: return "Manual";
        default: return "?";
    }
}

}  // namespace quillmoor
