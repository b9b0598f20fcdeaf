#pragma once
// How the power source bends the performance profile: on battery, or with
// battery saver on, Automatic plans as Low Power does; every other profile
// was chosen by the user and stays.
#include <cstdint>
#include <string>

#include "common/platform.h"

namespace quillmoor {

inline constexpr int32_t automaticProfile = 0;
inline constexpr int32_t lowPowerProfile = 1;

// The profile the scheduler plans with under this power status.
int32_t plannedProfile(int32_t profile, const platform::PowerStatus& power);

// "Power: mains", "Power: battery, 43 %" (without the figure when the system
// has none), "Power: unknown"; ", battery saver on" after it when it is.
std::wstring powerSourceText(const platform::PowerStatus& power);

}  // namespace quillmoor
