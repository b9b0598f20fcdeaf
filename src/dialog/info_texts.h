#pragma once
// The live texts of the Display and Performance pages: what each monitor will
// show, and the processor with the acceleration it allows.
#include <string>
#include <vector>

#include "common/platform.h"
#include "present/monitors.h"
#include "cpu/cpu_features.h"
#include "cpu/cpu_topology.h"
#include "settings/settings.h"

namespace quillmoor {

std::wstring displayInfoText(const Settings& settings, const std::vector<MonitorInfo>& monitors);
// Ends with a sentence on the power source when it makes Automatic run as Low Power.
std::wstring hardwareInfoText(const Settings& settings, const CpuFeatures& features, const CpuTopology& topology,
                              const platform::PowerStatus& power);

}  // namespace quillmoor
