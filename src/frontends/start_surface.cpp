#include "frontends/start_surface.h"

#include <system_error>

#include "common/diagnostic_log.h"
#include "common/text_files.h"
#include "present/surface.h"

namespace quillmoor {

bool startSurface(Surface& surface, int32_t index) {
    try {
        surface.start();
        return true;
    } catch (const std::system_error& error) {
        logLine(L"surface %d: the render thread could not be started: %s", index, utf8ToWide(error.what()).c_str());
        return false;
    }
}

}  // namespace quillmoor
