/*
 * Holds the watch window's decisions as functions of their arguments, so none of them touches a
 * window. The exception is CaptureNamer, which remembers the last name it gave out and asks its
 * caller's exists function about the disk. Animation names are derived from picture names, so both
 * kinds share one pattern.
 */
#include "frontends/watch_rules.h"

#include <cwchar>

namespace quillmoor {

std::wstring watchTitle(const std::wstring& variantLabel, bool mouseWasp, const WatchTitleNotes& notes) {
    std::wstring title = L"Quillmoor \u2014 " + variantLabel + L"   [F11 full screen \u00B7 Esc exit";
    if (mouseWasp) title += L" \u00B7 click: grab wasp (xswarm -p)";
    title += L"]";
    if (notes.recording) title += recordingTitleSuffix;
    switch (notes.picture) {
        case PictureNote::Saved:
            // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole
            // string is shown.
            title += L" \u2014 saved " + notes.picturePath.substr(notes.picturePath.find_last_of(L"\\/") + 1);
            break;
        case PictureNote::NotSaved:
            title += L" \u2014 picture not saved";
            break;
        case PictureNote::None:
            break;
    }
    return title;
}

PixelRect framedWatchRect(const PixelRect& workArea) {
    // A work area of 1920 x 1040 at (0, 0) gives 1344 x 728 at (288, 156). Adding the area's own
    // left and top keeps the window on monitors that lie at negative coordinates.
    const int32_t width = workArea.width() * 7 / 10, height = workArea.height() * 7 / 10;
    const int32_t left = workArea.left + (workArea.width() - width) / 2;
    const int32_t top = workArea.top + (workArea.height() - height) / 2;
    return {left, top, left + width, top + height};
}

std::optional<size_t> watchMonitorIndex(int32_t commandLineMonitor, const Settings& settings, size_t monitorCount) {
    int64_t index = commandLineMonitor;
    // Only -1 defers to the settings; another negative number ends in nullopt without consulting
    // them.
    if (index == -1) index = settings.MonitorMode == 2 ? settings.SelectedMonitor : -1;
    if (index < 0 || uint64_t(index) >= monitorCount) return std::nullopt;
    return size_t(index);
}

WatchCommand watchKeyCommand(uint32_t virtualKey, int64_t keyFlags, const WatchKeyState& state) {
    switch (virtualKey) {
        case keyF11:
            if (keyRepeated(keyFlags)) return WatchCommand::None;
            return state.inFullScreen ? WatchCommand::LeaveFullScreen : WatchCommand::EnterFullScreen;
        case keyEscape:
            // Held in full screen, the first repeat would close the window just left.
            if (keyRepeated(keyFlags)) return WatchCommand::None;
            // startedFullScreen is not reset by F11, so in a window opened full screen Esc closes
            // it even after leaving and entering again.
            return state.inFullScreen && !state.startedFullScreen ? WatchCommand::LeaveFullScreen
                                                                  : WatchCommand::Close;
        case keyQ:
            return WatchCommand::Close;
        case keyF12:
            if (!state.captureKey || keyRepeated(keyFlags)) return WatchCommand::None;
            return state.shiftDown ? WatchCommand::Record : WatchCommand::Capture;
        default:
            return WatchCommand::None;
    }
}

std::wstring captureFileName(const std::wstring& folder, const CaptureTime& time, int32_t copy) {
    // The usual name takes 28 characters; even with five digits in each field it would be 44, so
    // 80 is enough.
    wchar_t name[80];
    std::swprintf(name, 80, L"\\Quillmoor %04u-%02u-%02u %02u%02u%02u", unsigned(time.year), unsigned(time.month),
                  unsigned(time.day), unsigned(time.hour), unsigned(time.minute), unsigned(time.second));
    std::wstring path = folder + name;
    if (copy > 1) path += L" (" + std::to_wstring(copy) + L")";
    return path + L".png";
}

std::wstring animationFileName(const std::wstring& pictureName) {
    static constexpr std::wstring_view picture = L".png";
    if (!pictureName.ends_with(picture)) return pictureName + L".gif";
    return pictureName.substr(0, pictureName.size() - picture.size()) + L".gif";
}

std::wstring CaptureNamer::next(const std::wstring& folder, const CaptureTime& time,
                                const std::function<bool(const std::wstring&)>& exists) {
    const std::wstring base = captureFileName(folder, time, 1);
    // Two requests within one second give copy 1, then copy 2, even if the first file is not on
    // disk yet. If " (2)" already exists, the loop moves on to " (3)". A new second or another
    // folder changes the base and starts again at 1.
    int32_t copy = base == lastBase_ ? lastCopy_ + 1 : 1;
    std::wstring path = captureFileName(folder, time, copy);
    while (exists(path)) path = captureFileName(folder, time, ++copy);
    lastBase_ = base;
    lastCopy_ = copy;
    return path;
}

}  // namespace quillmoor
