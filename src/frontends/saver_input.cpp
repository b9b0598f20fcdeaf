#include "frontends/saver_input.h"

#include <cstdlib>

namespace quillmoor {

namespace {

// Console and remote disconnect, logoff and lock; logon and unlock keep the saver.
bool sessionChangeCloses(uint32_t code) { return code == 2 || code == 4 || code == 6 || code == 7; }

}  // namespace

CursorPoint mouseMessagePoint(uint64_t lParam, CursorPoint clientOrigin) {
    const auto x = int16_t(uint16_t(lParam & 0xFFFF));
    const auto y = int16_t(uint16_t((lParam >> 16) & 0xFFFF));
    return {clientOrigin.x + x, clientOrigin.y + y};
}

const wchar_t* saverCloseReason(const SaverInputEvent& event, SaverInputState& state) {
    switch (event.kind) {
        case SaverInput::Key:
            return L"key";
        case SaverInput::MouseButton:
            return L"mouse button";
        case SaverInput::Deactivation:
            // Replacing the windows hands activation around inside this process.
            return state.rebuilding ? nullptr : L"another application activated";
        case SaverInput::SessionChange:
            return sessionChangeCloses(event.sessionCode) ? L"session change" : nullptr;
        case SaverInput::MouseMove:
            break;
    }
    if (state.rebuilding) return nullptr;  // windows moving under the cursor send movement
    if (event.tick < state.startTick + mouseGraceMs) {
        state.referenceCursor = event.cursor;
        return nullptr;
    }
    const int64_t distance = std::llabs(int64_t(event.cursor.x) - state.referenceCursor.x) +
                             std::llabs(int64_t(event.cursor.y) - state.referenceCursor.y);
    return distance > mouseJitterPixels ? L"mouse moved" : nullptr;
}

}  // namespace quillmoor
