/*
 * Turns a power status into the profile to plan with and into a line of text, keeping no state
 * between calls.
 */
#include "sched/power_plan.h"

namespace quillmoor {

int32_t plannedProfile(int32_t profile, const platform::PowerStatus& power) {
    // An Unknown source alone does not save power: profile 0 then stays 0 unless batterySaver is
    // set.
    const bool savePower = power.source == platform::PowerSource::Battery || power.batterySaver;
    return profile == automaticProfile && savePower ? lowPowerProfile : profile;
}

std::wstring powerSourceText(const platform::PowerStatus& power) {
    std::wstring text = L"Power: ";
    switch (power.source) {
        case platform::PowerSource::Mains:
            text += L"mains";
            break;
        case platform::PowerSource::Battery:
            text += L"battery";
            // Only a negative percentage drops the figure; 0 still prints.
            if (power.batteryPercent >= 0) text += L", " + std::to_wstring(power.batteryPercent) + L" %";
            break;
        case platform::PowerSource::Unknown:
            text += L"unknown";
            break;
    }
    if (power.batterySaver) text += L", battery saver on";
    return text;
}

}  // namespace quillmoor
