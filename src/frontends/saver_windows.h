#pragma once
// The saver's windows and message loop, over any swarm that behaves like a
// Surface: the product passes surfaces, tests pass scripted swarms.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/command_line.h"
#include "settings/settings.h"

namespace quillmoor {

class Scheduler;

// What the saver needs of the swarm on one window.
class SaverSwarm {
public:
    virtual ~SaverSwarm() = default;  // joins the render thread
    // Throws std::system_error when no thread can be made.
    virtual void start() = 0;
    virtual void requestStop() = 0;
    // The render thread, null when there is none.
    virtual HANDLE threadHandle() const = 0;
    virtual bool failed() const = 0;
};

using SwarmMaker = std::function<std::unique_ptr<SaverSwarm>(HWND window, const Settings& settings, uint32_t seed,
                                                             const Scheduler* scheduler, int32_t index)>;

int runSaverWith(const CommandLine& commandLine, const SwarmMaker& makeSwarm);

}  // namespace quillmoor
