#pragma once
// The watch window's decisions that need no window: its title, where it opens,
// what a key does, and the names of its pictures.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "settings/settings.h"

namespace quillmoor {

struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

// What became of the last picture F12 asked for, shown for a while.
enum class PictureNote { None, Saved, NotSaved };

// What the title tells beside the swarm: a recording under way, and for two
// seconds after F12 the picture's fate. picturePath is the picture's full
// path; the title names only its file.
struct WatchTitleNotes {
    bool recording = false;
    PictureNote picture = PictureNote::None;
    std::wstring picturePath;
};

// How long a picture's note stays in the title.
inline constexpr uint32_t pictureNoteMs = 2000;

// "Quillmoor — <label>   [F11 full screen · Esc exit · click: grab wasp (xswarm -p)]",
// then " — recording" while recording, then " — saved <file name>" or
// " — picture not saved".
std::wstring watchTitle(const std::wstring& variantLabel, bool mouseWasp, const WatchTitleNotes& notes = {});

// 7/10 of the work area in each direction, centred in it.
PixelRect framedWatchRect(const PixelRect& workArea);

// The monitor to open on: the command line's number, else the selected monitor
// when the settings pick one; nothing (the monitor under the pointer) when that
// number is missing or beyond the list.
std::optional<size_t> watchMonitorIndex(int32_t commandLineMonitor, const Settings& settings, size_t monitorCount);

// Virtual-key codes of the keys the window acts on.
inline constexpr uint32_t keyEscape = 0x1B, keyQ = 0x51, keyF11 = 0x7A, keyF12 = 0x7B;

enum class WatchCommand { None, EnterFullScreen, LeaveFullScreen, Close, Capture, Record };

struct WatchKeyState {
    bool inFullScreen = false;
    bool startedFullScreen = false;
    bool captureKey = true;
    bool shiftDown = false;
};

// Bit 30 of a key-down's lParam: the key was already down (auto-repeat).
constexpr bool keyRepeated(int64_t keyFlags) { return (keyFlags >> 30) & 1; }
// A held F11, F12 or Esc acts once; Esc leaves full screen unless the window opened
// in it; F12 takes a picture, Shift+F12 starts or ends a recording.
WatchCommand watchKeyCommand(uint32_t virtualKey, int64_t keyFlags, const WatchKeyState& state);

struct CaptureTime {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// folder + "\Quillmoor 2026-12-31 094512.png"; copies from 2 on add " (2)", " (3)" ... before ".png".
std::wstring captureFileName(const std::wstring& folder, const CaptureTime& time, int32_t copy);

// Hands out capture names that neither exist nor were handed out before in the
// same second, so a second F12 never overwrites the first picture, even while
// the first is still being written.
// The animation's name for a picture's name: ".gif" in place of ".png".
std::wstring animationFileName(const std::wstring& pictureName);

// What the title ends with while the window records.
inline constexpr wchar_t recordingTitleSuffix[] = L" \u2014 recording";

class CaptureNamer {
public:
    std::wstring next(const std::wstring& folder, const CaptureTime& time,
                      const std::function<bool(const std::wstring&)>& exists);

private:
    std::wstring lastBase_;
    int32_t lastCopy_ = 0;
};

}  // namespace quillmoor
