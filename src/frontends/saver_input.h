#pragma once
// Which inputs end the full-screen saver: any key or button at once, mouse
// movement only beyond a small jitter and not right after the windows
// appeared, deactivation and session changes that take the user away.
#include <cstdint>

namespace quillmoor {

struct CursorPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Movement in this time after the windows were built only moves the reference:
// the cursor may still be settling from whatever started the saver.
inline constexpr uint64_t mouseGraceMs = 600;
// Larger Manhattan distances from the reference close the saver.
inline constexpr int32_t mouseJitterPixels = 6;

enum class SaverInput { Key, MouseButton, MouseMove, Deactivation, SessionChange };

struct SaverInputState {
    bool rebuilding = false;      // windows are being replaced after a display change
    uint64_t startTick = 0;       // ms, when the windows were last built
    CursorPoint referenceCursor;  // where movement is measured from
};

struct SaverInputEvent {
    SaverInput kind = SaverInput::Key;
    uint64_t tick = 0;         // ms, same clock as startTick
    CursorPoint cursor;        // for MouseMove
    uint32_t sessionCode = 0;  // for SessionChange, the WTS_* code
};

// The screen point of a mouse message: its lParam holds client coordinates
// as two signed 16-bit halves, negative left of or above the window (on a
// monitor left of the primary, say), and the window's client area starts at
// clientOrigin. The message's own point, not a later cursor query, which may
// still answer with the point before the move.
CursorPoint mouseMessagePoint(uint64_t lParam, CursorPoint clientOrigin);

// The close reason of this input, or null when the saver stays. Movement
// inside the grace period becomes the new reference.
const wchar_t* saverCloseReason(const SaverInputEvent& event, SaverInputState& state);

}  // namespace quillmoor
