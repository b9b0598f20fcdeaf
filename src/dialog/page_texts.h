#pragma once
// The fixed texts of the settings pages: drop-down items, notes, the
// historical source of each variant and the attribution.
#include <cstdint>
#include <string>
#include <vector>

namespace quillmoor {

struct HistoricalSizeChoice {
    const wchar_t* label;
    int32_t width;
    int32_t height;
};

// The rows of the historical-resolution list; row 0 is automatic (0 x 0).
const std::vector<HistoricalSizeChoice>& historicalSizeChoices();
// The row holding exactly this size, or 0 when none does.
int32_t historicalSizeIndex(int32_t width, int32_t height);

// The items of a fixed drop-down list by control id; empty for any other id.
const std::vector<std::wstring>& choiceItems(int controlId);
// The drop-down lists with fixed items, in page order.
const std::vector<int>& fixedChoiceLists();

// Where the variant comes from and how it behaves; empty for an unknown variant.
const wchar_t* variantSourceText(int variant);
const wchar_t* animationNote();
const wchar_t* coloursNote();
const wchar_t* attributionText();

}  // namespace quillmoor
