#pragma once
// The live texts of the Display and Performance pages: what each monitor will
// show, and the processor with the acceleration it allows.
#include <string>
#include <vector>

#include "present/monitors.h"
#include "cpu/cpu_features.h"
#include "cpu/cpu_topology.h"
#include "settings/settings.h"

namespace quillmoor {

std::wstring displayInfoText(const Settings& settings, const std::vector<MonitorInfo>& monitors);
std::wstring hardwareInfoText(const Settings& settings, const CpuFeatures& features, const CpuTopology& topology);

}  // namespace quillmoor
