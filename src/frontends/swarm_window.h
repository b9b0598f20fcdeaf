#pragma once
// The window class of a window that a render thread draws into.
#include <windows.h>

namespace quillmoor {

// Redraw on resize, double clicks, the program icon (resource 100) in both
// sizes, the arrow cursor and the black stock brush. True when the class is
// registered now or already was.
bool registerSwarmWindowClass(const wchar_t* className, WNDPROC procedure);

}  // namespace quillmoor
