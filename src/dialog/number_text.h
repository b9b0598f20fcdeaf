#pragma once
// The number edits of the settings pages: what a typed text reads as. Only
// the first 31 characters count; blanks and a sign may lead; results beyond
// the type's range saturate. Out-of-range values are left for validation.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmoor {

// Nothing when no digit follows the blanks and the sign.
std::optional<int32_t> parseSignedNumber(std::wstring_view text);
// As above for an unsigned field; a minus sign before digits gives 0.
std::optional<uint32_t> parseUnsignedNumber(std::wstring_view text);

// An up-down arrow on a number edit: the typed value moved by the step and
// brought into the range, so that text beyond the range comes back to it. An
// edit without a digit starts from the low end.
int32_t steppedNumber(std::wstring_view text, int32_t step, int32_t low, int32_t high);

}  // namespace quillmoor
