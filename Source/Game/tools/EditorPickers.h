// The editors' pickers: choice boxes over grouped, keyed and plain lists, a check list of several
// strings in a modal popup, and value fields. Each edits the caller's value in place and returns
// true on the frame the user changed it; none keeps state of its own between frames.
#pragma once

#include "Source/Game/tools/KeyValModString.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class engRequestParam;

namespace Editor
{
// (group, name) pairs.
using GroupedList = std::vector<std::pair<std::string, std::string>>;

// The groups in the order the grouped boxes show them (descending byte-wise, so the empty group
// comes last), each with the positions of its entries in list order.
std::vector<std::pair<std::string, std::vector<size_t>>> GroupsInShownOrder(const std::vector<std::string>& groups);
// Where the check list's column groups start for that many options in that many columns (at
// least 1): at the first option and after every count / columns options, or at every option when
// that is 0.
std::vector<size_t> CheckListGroupStarts(size_t count, int32_t columns);

// Valid when empty or equal to a name of the list; an invalid value shows on a red frame.
bool GroupedCombo(const GroupedList& list, const char* label, int32_t width, std::string& value);
// Grouped by mod (the base game's entries last, without a header); valid when the current key is
// empty or one of the entries'. The empty entry clears key and value and keeps the mod.
bool KeyValModCombo(const std::vector<KeyValModString>& list, const char* label, int32_t width,
                    KeyValModString& current);
// Valid only when the value is one of the strings (the empty value too).
bool StringCombo(const std::vector<std::string>& list, const char* label, int32_t width, std::string& value);
// The selection joined by "," with an "edit" button that opens a modal popup of checkboxes in
// column groups; "Close" or Escape closes it.
bool CheckListPopup(const char* id, const std::vector<std::string>& options, std::vector<std::string>& selected,
                    int32_t columns);
bool InputVec2(const char* label, vec2f& value, const char* format);
bool InputFloat(const char* label, float& value, const char* format);
// At most 1023 bytes are edited: a longer text is cut there once the user changes it.
bool InputString(const char* label, std::string& value, bool readOnly);
} // namespace Editor

// The integer of the named request value (integers as they are, floats rounded, texts in base
// 10); false when the name is missing or the value does not convert.
bool GetNamedInt(const std::map<uint32_t, engRequestParam>& values, const char* name, int32_t& out);
