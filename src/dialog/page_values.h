#pragma once
// What the settings pages' controls show for a settings record, how their
// contents read back, and which controls are enabled: the decisions of the
// pages without a window, so that they can be tested as tables.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace quillmoor {

struct ControlValue {
    enum class Kind { Text, Selection, Check };
    int id = 0;
    Kind kind = Kind::Text;
    std::wstring text;       // Text
    int32_t selection = -1;  // Selection; -1 selects nothing
    bool checked = false;    // Check
};

// Every control's value for the settings, in the order the pages are filled.
// The palette list is filled apart.
std::vector<ControlValue> controlValues(const Settings& settings, size_t monitorCount);

// What the controls hold now, as the pages read them.
class ControlReader {
public:
    virtual ~ControlReader() = default;
    virtual int32_t selection(int id) const = 0;  // -1 when nothing is selected
    virtual bool checked(int id) const = 0;
    virtual std::wstring text(int id) const = 0;
};

// Reads every control into the settings. A number edit without a digit keeps
// its field (the saturation edit then counts as 100 %); out-of-range numbers
// stay for validation to correct.
void readControlValues(Settings& settings, const ControlReader& controls);

struct ControlEnable {
    int id;
    bool enabled;
};
// The dependent controls' states: the seed and drift controls follow their
// check boxes, the others the settings; Add only while the palette has room.
std::vector<ControlEnable> controlEnables(const Settings& settings, bool randomSeedChecked, bool driftChecked);

// The page buttons that start something or ask first: pressing them is not an edit.
bool startsAnAction(int controlId);

struct NumberRange {
    int edit;
    int upDown;
    int32_t low;
    int32_t high;
};
// The number edits with their up-down ranges; the worker count goes up to the
// machine's logical processors.
std::vector<NumberRange> numberRanges(int32_t logicalProcessors);


// The colours the palette list shows: the bee ramp of the palette the
// settings build, or its wasp colour alone when it has no ramp.
std::vector<uint32_t> paletteEntries(const Settings& settings);

// The box shown when validation adjusted values: the sentence, an empty line
// and one bulleted line per message.
std::wstring adjustmentMessage(const std::vector<std::wstring>& messages);

}  // namespace quillmoor
