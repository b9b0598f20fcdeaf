#pragma once
#include <cstdint>

namespace quillmoor {

// The class of every window that shows a preview swarm: the control panel's
// and the settings dialog's.
inline constexpr wchar_t previewWindowClass[] = L"QuillmoorPreview";

struct PreviewOptions {
    uint64_t parentWindow = 0;  // the control panel's preview window
};

// A live swarm in a child of the control panel's preview window until that
// window goes: 0 then, 1 when the parent is not a window or the child cannot be made.
int runPreview(const PreviewOptions& options);

}  // namespace quillmoor
