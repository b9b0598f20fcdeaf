#pragma once
// The diagnostics report in two halves: what the system answered, gathered
// into a plain record (diagnostics_collect_win.cpp), and the document written
// from that record alone, which the tests feed with made-up machines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "present/monitors.h"
#include "cpu/cpu_features.h"
#include "cpu/cpu_topology.h"
#include "settings/settings.h"

namespace quillmoor {

struct OutputFacts {
    std::wstring deviceName;
    MonitorRect desktop;
};

struct AdapterFacts {
    std::wstring description;
    uint64_t dedicatedVideoMemory = 0;  // bytes
    bool software = false;
    std::vector<OutputFacts> outputs;
};

// What the copy of the program that Windows runs is.
enum class SaverFile { ThisProgram, AnotherFile, Missing };

struct DiagnosticsFacts {
    std::wstring executable;
    std::wstring windowsVersion;
    CpuFeatures features;
    CpuTopology topology;
    Settings settings;  // as every front end loads them, main key only
    std::wstring schedulerDescription;
    int32_t poolWorkers = 0;
    platform::PowerStatus power;
    std::vector<MonitorInfo> monitors;
    std::vector<AdapterFacts> adapters;
    // The screen-saver values of "Control Panel\Desktop"; nothing when unreadable.
    std::optional<std::wstring> screenSaverExe;
    SaverFile screenSaverFile = SaverFile::Missing;  // what SCRNSAVE.EXE names
    std::optional<std::wstring> installLocation;      // the installer's folder, when it left one
    std::optional<std::wstring> screenSaveActive;
    std::optional<std::wstring> screenSaveTimeOut;
    std::optional<std::wstring> screenSaverIsSecure;
    std::wstring logFolder;
};

// The Markdown document, every line ended by a line feed.
std::wstring formatDiagnostics(const DiagnosticsFacts& facts);

// Windows only: queries the system. Starts and stops a scheduler as the saver
// would, and creates the application-data folder when it is missing.
DiagnosticsFacts collectDiagnostics();

}  // namespace quillmoor
