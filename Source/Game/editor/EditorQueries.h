// The queries the world editor runs over its records: the text form of a drop entry, the name
// filters, the templates offered for an entity, the orderings of its list boxes, the (label, name)
// selections they show, the grouped resource picker list, and the element and text helpers of its
// readers and writers.
#pragma once

#include "Source/Game/editor/EditorRecords.h"
#include "Source/Game/tools/SimpleResourceData.h"
#include "core/HashString.h"
#include "framework/engXmlNode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace EditorQueries
{
using ResourceGroup = std::pair<std::string, std::vector<Editor::SimpleResourceData>>;
using LabelledName = std::pair<std::string, std::string>;

// The name; then, when the minimum or the maximum is above 1 or the chance is below 100, "-%i"
// with the count when both are equal, else "-%i|%i"; then, when the chance is below 100, "-%.0f"
// with the chance. (stone, 2, 4, 50) gives "stone-2|4-50".
std::string FormatBlockResource(const EditorBlockResource& entry);
// A drop list's text: the entries' texts (FormatBlockResource) joined with ",".
std::string FormatDropList(const std::vector<EditorBlockResource>& drops);
// Appends the entries of a drop list's text, "name[-count[|maximum][-chance]]" separated by ","
// (counts 1 and 1, chance 100 where not given); with replace the list is emptied first. An empty
// text changes nothing.
void ParseDropList(std::vector<EditorBlockResource>& drops, const std::string& text, bool replace);

// Whether a record takes part in the name searches: every record does, except a property value
// that is not set.
template <class Record>
bool IsSearchable(const Record&)
{
    return true;
}
inline bool IsSearchable(const EditorPropertyData& value) { return !value.unset; }
// The name a search compares: a record's first text field.
template <class Record>
const std::string& NameOf(const Record& record)
{
    return record.name;
}
inline const std::string& NameOf(const EditorEquipSkins& skins) { return skins.equipType; }

// The records whose name equals the wanted one, byte for byte, in list order.
template <class Record>
std::vector<const Record*> WhereNamed(const std::vector<Record>& records, std::string_view name)
{
    std::vector<const Record*> out;
    for (const Record& record : records)
        if (NameOf(record) == name && IsSearchable(record))
            out.push_back(&record);
    return out;
}
// The first record of that name; null when there is none.
template <class Record>
Record* FindNamed(std::vector<Record>& records, std::string_view name)
{
    for (Record& record : records)
        if (NameOf(record) == name && IsSearchable(record))
            return &record;
    return nullptr;
}
template <class Record>
const Record* FindNamed(const std::vector<Record>& records, std::string_view name)
{
    return FindNamed(const_cast<std::vector<Record>&>(records), name);
}
// A copy of the first record of that name; an empty record when there is none.
template <class Record>
Record FirstNamed(const std::vector<Record>& records, std::string_view name)
{
    const Record* found = FindNamed(records, name);
    return found ? *found : Record();
}
// Whether any text of the list equals the name.
bool AnyEquals(const std::vector<std::string>& list, std::string_view name);

// The templates offered for an entity: those whose name equals the name of one of its property
// values, in the template list's order.
std::vector<const EditorEntityTemplate*> TemplatesFor(const std::vector<EditorEntityTemplate>& templates,
                                                      const EditorEntityInstance& entity);

// Three-way comparisons (-1, 0, 1), each ascending and descending; texts compare byte-wise.
int CompareByTitle(const Editor::SimpleResourceData& a, const Editor::SimpleResourceData& b);
int CompareByTitleDescending(const Editor::SimpleResourceData& a, const Editor::SimpleResourceData& b);
int CompareGroups(const ResourceGroup& a, const ResourceGroup& b);
int CompareGroupsDescending(const ResourceGroup& a, const ResourceGroup& b);
int CompareHashedPairs(const std::pair<HashString, std::string>& a, const std::pair<HashString, std::string>& b);
int CompareHashedPairsDescending(const std::pair<HashString, std::string>& a,
                                 const std::pair<HashString, std::string>& b);
int CompareStrings(const std::string& a, const std::string& b);
int CompareStringsDescending(const std::string& a, const std::string& b);

// (mod, name) of each record, in list order.
std::vector<LabelledName> ModLabels(const std::vector<EditorAnimationSpine>& records);
std::vector<LabelledName> ModLabels(const std::vector<Editor::SimpleResourceData>& records);
std::vector<LabelledName> ModLabels(const std::vector<EditorSound>& records);
// (label, name) of each sound: the pak, " - " and the mod when the pak is not empty, else the mod.
std::vector<LabelledName> PakLabels(const std::vector<EditorSound>& records);

// The resource picker's list: the entries ordered by English title, grouped by mod (each group
// keeping that order), the groups ordered by their name descending, so that the game's own group
// (the empty name) comes last.
std::vector<ResourceGroup> BuildResourceGroups(const std::vector<Editor::SimpleResourceData>& entries);

// Removes every child element whose name is none of "events", "behaviours" and "childs" (compared
// without regard to case); the kept children stay in order.
void StripElementChildren(engXmlNode element);
// Removes every child element of that name.
void RemoveNamedChildren(engXmlNode element, const char* name);
// Appends the pieces of the text between any of the delimiter characters, in order; an empty
// piece only with keepEmpty. Room for the expected count is reserved first.
void SplitAny(std::string_view text, std::string_view delimiters, std::vector<std::string>& out, size_t expected,
              bool keepEmpty);
} // namespace EditorQueries
