/*
 * Pins down which input closes the screen saver and how a mouse message becomes a screen point.
 * Events and a state go into saverCloseReason, which returns a text to close or null to stay, and
 * may move the reference cursor in the state. Later movement is measured from that reference, so
 * the order of events matters. Times are in milliseconds on the same scale as the start time in
 * the state.
 */
#include "frontends/saver_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmoor {
namespace {

constexpr uint64_t kStart = 10000;  // when the windows were built, ms
constexpr CursorPoint kReference{500, 400};

// Offsets are relative to kReference and times to kStart, so a case shows directly how far the
// cursor went and whether the grace period still ran.
SaverInputEvent move(uint64_t afterStart, int32_t dx, int32_t dy) {
    return {SaverInput::MouseMove, kStart + afterStart, {kReference.x + dx, kReference.y + dy}, 0};
}
// Placed 5000 ms after the start, well past the 600 ms grace period, so that the period cannot
// influence these cases.
SaverInputEvent input(SaverInput kind, uint32_t sessionCode = 0) { return {kind, kStart + 5000, {}, sessionCode}; }

struct InputCase {
    const char* name;
    SaverInputEvent event;
    // Both the state before the call and the state expected after it, since the call must leave
    // the flag alone.
    bool rebuilding;
    const wchar_t* reason;  // null: the saver stays
    CursorPoint reference;  // afterwards
};

// Once the grace period is over, offsets that add up to 6 stay (3 and 3, -2 and -4) and those that
// add up to 7 close (4 and 3, -7 and 0). While rebuilding, movement and deactivation are ignored
// and the reference stays put even in the grace period, but keys and buttons still close.
TEST(SaverInput, CloseRule) {
    const InputCase cases[] = {
        {"3 right and 3 down is jitter", move(600, 3, 3), false, nullptr, kReference},
        {"4 right and 3 down closes", move(600, 4, 3), false, L"mouse moved", kReference},
        {"distance counts both signs", move(2000, -7, 0), false, L"mouse moved", kReference},
        {"up and left within the jitter", move(2000, -2, -4), false, nullptr, kReference},
        {"inside the grace period the reference moves", move(599, 300, -200), false, nullptr, {800, 200}},
        {"the grace period ends at 600 ms", move(600, 300, -200), false, L"mouse moved", kReference},
        {"rebuilding ignores movement", move(5000, 900, 900), true, nullptr, kReference},
        {"rebuilding ignores movement in the grace period", move(10, 900, 900), true, nullptr, kReference},
        {"a key closes", input(SaverInput::Key), false, L"key", kReference},
        {"a key closes while rebuilding", input(SaverInput::Key), true, L"key", kReference},
        {"a button closes while rebuilding", input(SaverInput::MouseButton), true, L"mouse button", kReference},
        {"a button closes in the grace period", {SaverInput::MouseButton, kStart, {}, 0}, false, L"mouse button",
         kReference},
        {"deactivation closes", input(SaverInput::Deactivation), false, L"another application activated", kReference},
        {"deactivation while rebuilding is ignored", input(SaverInput::Deactivation), true, nullptr, kReference},
        {"console disconnect", input(SaverInput::SessionChange, 2), false, L"session change", kReference},
        {"remote disconnect", input(SaverInput::SessionChange, 4), false, L"session change", kReference},
        {"logoff", input(SaverInput::SessionChange, 6), false, L"session change", kReference},
        {"lock", input(SaverInput::SessionChange, 7), false, L"session change", kReference},
        {"unlock", input(SaverInput::SessionChange, 8), false, nullptr, kReference},
        {"logon", input(SaverInput::SessionChange, 5), false, nullptr, kReference},
        {"console connect", input(SaverInput::SessionChange, 1), false, nullptr, kReference},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, because the call can change the reference cursor.
        SaverInputState state{c.rebuilding, kStart, kReference};
        const wchar_t* reason = saverCloseReason(c.event, state);
        // Null is replaced by a marker because a std::wstring cannot be built from a null pointer.
        // Wrapping both sides also compares the text and not the addresses.
        EXPECT_EQ(std::wstring(reason ? reason : L"(stays)"), std::wstring(c.reason ? c.reason : L"(stays)"));
        EXPECT_EQ(state.referenceCursor.x, c.reference.x);
        EXPECT_EQ(state.referenceCursor.y, c.reference.y);
        EXPECT_EQ(state.rebuilding, c.rebuilding);
    }
}

// A cursor that wanders during the grace period is measured from where it
// was last seen in it, not from where it started.
TEST(SaverInput, JitterCountsFromTheLastPositionOfTheGracePeriod) {
    SaverInputState state{false, kStart, kReference};
    EXPECT_EQ(saverCloseReason(move(100, 50, 0), state), nullptr);
    // The reference is now 100 to the right of the start. The move at 700 ms is only 3 and 3 from
    // there and stays. It does not shift the reference, so the next move counts as 4 and 3 and
    // closes.
    EXPECT_EQ(saverCloseReason(move(590, 100, 0), state), nullptr);
    EXPECT_EQ(saverCloseReason(move(700, 103, 3), state), nullptr);
    EXPECT_NE(saverCloseReason(move(800, 104, 3), state), nullptr);
}


// The message's point on every monitor: the halves are signed, so a window
// left of or above the primary monitor (negative client origin) and a point
// left of or above the client area (captured movement) map correctly.
TEST(SaverInput, MouseMessagePointIsTheMessagesOwn) {
    // The low 16 bits are x and the next 16 are y, both relative to the client origin. In
    // 0x001004FF x is 1279 and y is 16, so an origin of -1280 gives -1 and 16. In 0xFFECFFF6 the
    // halves are -10 and -20, which gives 1910 and -20.
    const struct {
        const char* name;
        uint64_t lParam;
        CursorPoint origin;
        CursorPoint want;
    } cases[] = {
        {"primary monitor", 0x00C80064, {0, 0}, {100, 200}},
        {"a monitor to the right", 0x00C80064, {1920, 0}, {2020, 200}},
        {"a monitor to the left", 0x001004FF, {-1280, 0}, {-1, 16}},
        {"a monitor above", 0x03FF0000, {0, -1024}, {0, -1}},
        {"left of and above the client area", 0xFFECFFF6, {1920, 0}, {1910, -20}},
        {"the largest halves", 0x7FFF7FFF, {0, 0}, {32767, 32767}},
        {"the high 32 bits of lParam are not a coordinate", 0xFFFFFFFF00050006ull, {10, 10}, {16, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CursorPoint p = mouseMessagePoint(c.lParam, c.origin);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
    }
}

}  // namespace
}  // namespace quillmoor
