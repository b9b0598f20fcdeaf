/*
 * Turns a surface start that throws std::system_error into a log line and a false result, so the
 * caller's window can live on without a render thread.
 */
#include "frontends/start_surface.h"

#include <system_error>

#include "common/diagnostic_log.h"
#include "common/text_files.h"
#include "present/surface.h"

namespace quillmoor {

bool startRenderThread(const std::function<void()>& start, int32_t index) {
    try {
        // Other exception types are not caught here and reach the caller.
        start();
        return true;
    } catch (const std::system_error& error) {
        logLine(L"surface %d: the render thread could not be started: %s; its window stays black", index,
                utf8ToWide(error.what()).c_str());
        return false;
    }
}

bool startSurface(Surface& surface, int32_t index) {
    return startRenderThread([&surface] { surface.start(); }, index);
}

}  // namespace quillmoor
