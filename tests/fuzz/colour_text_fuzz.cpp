// Colour and palette text from the registry: parseColour agrees with a plain
// model of its rule, parsePalette keeps at most 64 colours of 24 bits, and
// formatPalette and parsePalette undo each other.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "settings/colour_text.h"
#include "settings/palette_text.h"

namespace quillmoor::fuzz {
namespace {

bool isBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
bool isHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// Blanks around an optional "#" and exactly six hexadecimal digits.
std::optional<uint32_t> colourModel(std::wstring_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == L'#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    for (wchar_t c : text)
        if (!isHexDigit(c)) return std::nullopt;
    return uint32_t(std::stoul(std::string(text.begin(), text.end()), nullptr, 16));
}

std::vector<uint32_t> paletteModel(std::wstring_view text) {
    std::vector<uint32_t> colours;
    for (size_t start = 0; start <= text.size() && colours.size() < 64;) {
        const size_t end = std::min(text.find(L';', start), text.size());
        if (const auto colour = colourModel(text.substr(start, end - start))) colours.push_back(*colour);
        start = end + 1;
    }
    return colours;
}

void checkColour(std::wstring_view text) {
    const std::optional<uint32_t> colour = parseColour(text);
    FUZZ_CHECK(colour == colourModel(text));
    if (colour) FUZZ_CHECK(*colour <= 0xFFFFFFu);
}

void run(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    std::vector<uint32_t> colours(input.take<uint8_t>() % 80);
    for (uint32_t& colour : colours) colour = input.take<uint32_t>();
    const std::wstring text = input.takeRestAsText();

    // Single colours: the whole text and each of its pieces.
    checkColour(text);
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(L';', start), text.size());
        checkColour(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
    }
    for (uint32_t colour : colours) {
        const std::wstring formatted = formatColour(colour);
        FUZZ_CHECK(formatted.size() == 7 && formatted[0] == L'#');
        FUZZ_CHECK(parseColour(formatted) == (colour & 0xFFFFFFu));
    }

    // Palettes: parsed text, and the round trips through the stored form.
    const std::vector<uint32_t> parsed = parsePalette(text);
    FUZZ_CHECK(parsed == paletteModel(text));
    FUZZ_CHECK(parsePalette(formatPalette(parsed)) == parsed);
    std::vector<uint32_t> masked(colours.begin(), colours.begin() + std::min<size_t>(colours.size(), 64));
    for (uint32_t& colour : masked) colour &= 0xFFFFFFu;
    FUZZ_CHECK(parsePalette(formatPalette(colours)) == masked);
}

}  // namespace
}  // namespace quillmoor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillmoor::fuzz::run(data, size);
    return 0;
}
