#pragma once
// Failures the user must hear of where they started the program: a capture,
// recording or report file that could not be written, a command line that
// could not be understood.
#include <cstdint>
#include <string>

namespace quillmoor {

// One line on standard error: the process's own standard error when it has
// one (a redirection, or under Wine the terminal), else the console of the
// process that started it. Started from Explorer there is neither and
// nothing is shown.
void writeErrorLine(const std::wstring& line);

// "<subsystem>: could not write <path>: <the system's text for code>", in the
// log (when it is on) and on standard error.
void reportFileFailure(const wchar_t* subsystem, const std::wstring& path, uint32_t code);

}  // namespace quillmoor
