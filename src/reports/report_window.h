#pragma once
// Windows only: the resizable window in which a report is produced on a
// worker thread and then shown, copied to the clipboard or saved.
#include <windows.h>

#include <string>

#include "reports/report_producer.h"

namespace quillmoor {

// What the worker posts; the last parameter is a heap string that the window
// takes over and frees.
inline constexpr UINT reportProgressMessage = WM_APP + 10;
inline constexpr UINT reportFinishedMessage = WM_APP + 11;  // wParam 1: the producer failed
inline constexpr UINT reportSoFarMessage = WM_APP + 12;     // the sections finished so far

// The finished text of a producer that ended with an exception.
std::wstring reportFailureText(const std::wstring& reason);

// Modal; returns once the user closed the window after the report was
// finished and the worker has been joined.
void runReportWindow(HWND owner, const std::wstring& title, ReportProducer producer,
                     const std::wstring& defaultFileName);

}  // namespace quillmoor
