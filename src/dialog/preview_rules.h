#pragma once
// What the settings dialog's preview pane runs and when it starts again: the
// decisions of the pane without a window, so that they can be tested as tables.
#include <cstdint>

#include "settings/settings.h"

namespace quillmoor {

// Typing restarts the pane once the keys have rested this long; a button or
// a list restarts it at once.
inline constexpr uint32_t previewTypingDelayMs = 250;

// The settings the pane's swarm runs with: the validated copy of the edited
// values (an edit that validation would adjust shows adjusted), on the Low
// Power profile, with every field that cannot change the picture (threads,
// kernels, logging, the capture key, the monitor choice) at its default.
Settings previewSettings(const Settings& edited);

// Whether the pane that shows `shown` (a previewSettings result) must start
// again for the edited values.
bool previewNeedsRestart(const Settings& shown, const Settings& edited);

}  // namespace quillmoor
