/*
 * Works out palette edits on plain values: each function takes settings or a colour list and
 * returns a new result, leaving the caller's own copy untouched. The list operations run in two
 * steps, chooserStart for the colour a chooser should open at and then applyPaletteOperation with
 * the colour picked. Both work on a colour list, which for a preset comes from convertToCustom.
 */
#include "dialog/palette_edit.h"

#include <algorithm>
#include <utility>

#include "dialog/page_values.h"
#include "raster/palette.h"

namespace quillmoor {

Settings convertToCustom(const Settings& settings) {
    if (settings.ColorPreset == 3) return settings;
    const Palette shown = buildPalette(settings, settings.Variant != 0);
    Settings custom = settings;
    custom.CustomPalette = paletteEntries(settings);
    custom.BackgroundColor = shown.colours[0];
    custom.WaspColor = shown.colours[1];
    custom.PaletteCycle = shown.cycle;
    custom.TicksPerColorStep = shown.ticksPerStep;
    custom.ColorPreset = 3;
    return custom;
}

Settings restoreHistoricalColours(const Settings& settings) {
    Settings restored = settings;
    const Settings defaults;
    restored.ColorPreset = 0;
    restored.SaturationPerMille = 1.0f;
    restored.CustomPalette.clear();
    restored.BackgroundColor = defaults.BackgroundColor;
    restored.WaspColor = defaults.WaspColor;
    restored.PaletteCycle = true;
    restored.TicksPerColorStep = 1;
    restored.PaletteReverse = false;
    restored.RgbHoldTicks = 21;
    return restored;
}

bool canAddColour(const Settings& settings) {
    // Counts after conversion because the stored CustomPalette may differ from the ramp a preset
    // shows. 63 colours still leave room, 64 do not.
    return convertToCustom(settings).CustomPalette.size() < maxEditedColours;
}

namespace {

bool isEntry(int32_t selection, size_t count) { return selection >= 0 && size_t(selection) < count; }

}  // namespace

std::optional<uint32_t> chooserStart(PaletteOperation operation, const std::vector<uint32_t>& palette,
                                     int32_t selection) {
    switch (operation) {
        case PaletteOperation::Add:
            if (palette.size() >= maxEditedColours) return std::nullopt;
            // Add starts from the selected entry's colour, or from pure red when no valid entry is
            // selected.
            return isEntry(selection, palette.size()) ? palette[size_t(selection)] : 0xFF0000u;
        case PaletteOperation::Edit:
            if (!isEntry(selection, palette.size())) return std::nullopt;
            return palette[size_t(selection)];
        default:
            return std::nullopt;
    }
}

PaletteEditResult applyPaletteOperation(PaletteOperation operation, std::vector<uint32_t> palette,
                                        int32_t selection, std::optional<uint32_t> chosen) {
    const size_t n = palette.size();
    const int32_t s = selection;
    switch (operation) {
        case PaletteOperation::Add:
            if (n >= maxEditedColours || !chosen) break;
            // After the selected entry only when there is one: the list can
            // show the wasp colour over an empty palette.
            if (isEntry(s, n)) {
                palette.insert(palette.begin() + s + 1, *chosen);
                return {std::move(palette), s + 1};
            }
            palette.push_back(*chosen);
            return {std::move(palette), int32_t(n)};
        case PaletteOperation::Edit:
            if (isEntry(s, n) && chosen) palette[size_t(s)] = *chosen;
            break;
        case PaletteOperation::Remove:
            if (!isEntry(s, n) || n < 2) break;
            palette.erase(palette.begin() + s);
            // The selection stays at the same position, or moves to the new last entry: removing
            // index 2 of 3 gives min(2, 1) = 1. The n < 2 test above keeps at least one colour.
            return {std::move(palette), std::min(s, int32_t(n) - 2)};
        case PaletteOperation::MoveUp:
            if (s < 1 || !isEntry(s, n)) break;
            std::swap(palette[size_t(s) - 1], palette[size_t(s)]);
            return {std::move(palette), s - 1};
        case PaletteOperation::MoveDown:
            // The sign is tested first: for -1, size_t(s) + 1 wraps to 0 and would pass as a
            // position.
            if (s < 0 || size_t(s) + 1 >= n) break;
            std::swap(palette[size_t(s)], palette[size_t(s) + 1]);
            return {std::move(palette), s + 1};
    }
    // Reached by Edit, changed or not, and by the operations whose condition failed; the selection
    // stays as it came in.
    return {std::move(palette), s};
}

}  // namespace quillmoor
