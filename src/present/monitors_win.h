#pragma once
// The monitors as the system describes them, in the order of monitors.h.
#include <string>
#include <vector>

#include "present/monitors.h"

namespace quillmoor {

// Every monitor that could be described, sorted; may be empty.
std::vector<MonitorInfo> enumerateMonitors();
// The monitor name the active display paths give the GDI device name; empty when none matches.
std::wstring friendlyMonitorName(const std::wstring& deviceName);

}  // namespace quillmoor
