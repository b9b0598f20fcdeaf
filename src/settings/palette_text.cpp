/*
 * Converts between a list of colours and one line of text, leaving each entry to parseColour and
 * formatColour. Bad pieces cost only themselves.
 */
#include "settings/palette_text.h"

#include "settings/colour_text.h"

namespace quillmoor {

namespace {

constexpr size_t maximumColours = 64;

}  // namespace

std::vector<uint32_t> parsePalette(std::wstring_view text) {
    std::vector<uint32_t> colours;
    // The limit counts accepted colours, not pieces, so skipped ones use up no room.
    while (!text.empty() && colours.size() < maximumColours) {
        const size_t end = text.find(L';');
        // Without a separator, end is npos and substr takes the whole rest, so the last entry
        // needs no ";" after it.
        if (const auto colour = parseColour(text.substr(0, end))) colours.push_back(*colour);
        text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
    }
    return colours;
}

std::wstring formatPalette(const std::vector<uint32_t>& colours) {
    std::wstring text;
    for (const uint32_t colour : colours) {
        if (!text.empty()) text += L';';
        text += formatColour(colour);
    }
    return text;
}

}  // namespace quillmoor
