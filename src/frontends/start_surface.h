#pragma once
// Starting a surface's render thread where the window must live on without it.
#include <cstdint>

namespace quillmoor {

class Surface;

// Starts the render thread; when no thread can be made, logs it and returns
// false, and the window stays black.
bool startSurface(Surface& surface, int32_t index);

}  // namespace quillmoor
