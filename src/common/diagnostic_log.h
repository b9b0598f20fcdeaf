#pragma once
// The process-wide diagnostic log: time-stamped lines appended to
// "diagnostic.log" in the program's application-data folder. Off unless the
// caller or the QUILLMOOR_LOG environment switch turns it on.

namespace quillmoor {

// Turns the log on when enable is true or QUILLMOOR_LOG begins with "1";
// the first call that turns it on opens the file, later calls change nothing.
void startLog(bool enable);

// Appends one line when the log is open; callable from any thread. The format
// follows the Microsoft C library's wide printf rules: %s takes a wide string.
void logLine(const wchar_t* format, ...);

}  // namespace quillmoor
