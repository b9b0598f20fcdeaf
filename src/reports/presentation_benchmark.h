#pragma once
// The presentation half of the benchmark report: the swarm shown on the first
// monitor by each back end in turn, measured into rows (presentation_run_win.cpp)
// and written from them by a portable formatter.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/benchmark_producer.h"

namespace quillmoor {

struct PresentationRow {
    std::wstring backend;  // the presenter actually in use
    int32_t bees = 0;
    bool stress = false;
    // Nothing where no time passed between the readings (the tick count moves in steps).
    std::optional<double> framesPerSecond;
    double presentMs = 0.0;
    double gpuMs = -1.0;  // negative: not measured
    std::optional<double> cpuPercent;
};

// What a row reads from its surface and the process around the measuring time.
struct PresentationReadings {
    std::wstring backend;
    int32_t bees = 0;
    bool stress = false;
    uint64_t framesBefore = 0, framesAfter = 0;
    double cpuSecondsBefore = 0.0, cpuSecondsAfter = 0.0;  // the whole process
    uint64_t millisecondsBefore = 0, millisecondsAfter = 0;
    double presentMs = 0.0;
    double gpuMs = -1.0;
};
// The row's rates: frames per second, and the process's processor time as a
// percentage of one logical processor.
PresentationRow presentationRow(const PresentationReadings& readings);

struct PresentationResults {
    enum class Outcome { NoMonitor, NoWindow, Measured };
    Outcome outcome = Outcome::Measured;
    std::wstring monitor;  // describeMonitor of the first monitor
    int32_t secondsPerRow = 3;
    std::vector<PresentationRow> rows;
    bool aborted = false;  // a click ended the section before its last row
};

std::wstring formatPresentationRow(const PresentationRow& row);
// The section, starting with a line feed.
std::wstring formatPresentation(const PresentationResults& results);

// Windows only: measures on the real display (about 25 s; 9 s in quick mode)
// and adds the section.
void runPresentationBenchmark(bool quick, BenchmarkProgress& progress);

}  // namespace quillmoor
