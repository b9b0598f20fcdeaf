#pragma once
// Starting a surface's render thread where the window must live on without it.
#include <cstdint>
#include <functional>

namespace quillmoor {

class Surface;

// Runs start; when it throws std::system_error (no thread could be made),
// logs that and returns false: the window then stays black.
bool startRenderThread(const std::function<void()>& start, int32_t index);
bool startSurface(Surface& surface, int32_t index);

}  // namespace quillmoor
