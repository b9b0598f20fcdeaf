#pragma once
// The palette editor's decisions without a window: turning a preset into the
// custom palette it shows, and the five list operations on that palette.
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/settings.h"

namespace quillmoor {

inline constexpr size_t maxEditedColours = 64;

enum class PaletteOperation { Add, Edit, Remove, MoveUp, MoveDown };

// The preset's colours, background, wasp and cycling become the custom
// palette, exactly as shown; a custom palette is left as it is. The reverse
// order and the RGB hold stay.
Settings convertToCustom(const Settings& settings);
// The historical colours, with every colour field at its default.
Settings restoreHistoricalColours(const Settings& settings);
// Whether Add has room: the palette shown, once custom, holds fewer than
// the editor's maximum.
bool canAddColour(const Settings& settings);

// The colour the chooser opens at for the operation on entry `selection`
// (-1: none), or nothing when the operation opens no chooser.
std::optional<uint32_t> chooserStart(PaletteOperation operation, const std::vector<uint32_t>& palette,
                                     int32_t selection);

struct PaletteEditResult {
    std::vector<uint32_t> palette;
    int32_t selection;
};
// Carries the operation out; Add and Edit need the chosen colour and change
// nothing without one. An operation whose condition fails changes nothing.
PaletteEditResult applyPaletteOperation(PaletteOperation operation, std::vector<uint32_t> palette,
                                        int32_t selection, std::optional<uint32_t> chosen = std::nullopt);

// Colours travel as 0x00RRGGBB; the system's colour values are 0x00BBGGRR.
constexpr uint32_t toSystemColour(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
constexpr uint32_t fromSystemColour(uint32_t bgr) { return toSystemColour(bgr); }

}  // namespace quillmoor
