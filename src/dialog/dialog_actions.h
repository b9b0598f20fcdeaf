#pragma once
// Windows only: what the dialog's buttons do with the settings and the
// registry: validation, saving, the pending copy for a child, the reset.
#include <string>

#include "dialog/dialog_state.h"

namespace quillmoor {

// Enables Apply unless the program itself is filling controls.
void markEdited(DialogState& state);
// Reads every control, validates a copy, tells the user what was adjusted and
// shows the copy when it differs; returns it.
Settings collectAndValidate(DialogState& state);
// Collects and writes the main key; on failure the error box.
bool saveCurrentSettings(DialogState& state);
// Collects, writes the pending key and starts this program with the arguments;
// a pending key that cannot be written is removed and no child starts.
void writePendingAndLaunch(DialogState& state, const std::wstring& arguments);
// Asks, then deletes every saved setting and shows the defaults.
void resetAllSettings(DialogState& state);
void restoreDefaults(DialogState& state);

}  // namespace quillmoor
