// The queries the world editor runs over its records.
#include "Source/Game/editor/EditorQueries.h"

#include "Tarnex/portable/Portable.h"
#include "core/BaseString.h"
#include "core/Linq.h"

#include <cstdio>
#include <string_view>

namespace EditorQueries
{
namespace
{
// Uses nothing but operator<, so two values are equal when neither is less. The result is exactly
// -1, 0 or 1, which lets the descending comparisons negate it.
template <class T>
int ThreeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class Record>
std::vector<LabelledName> ModAndName(const std::vector<Record>& records)
{
    std::vector<LabelledName> out;
    out.reserve(records.size());
    for (const Record& record : records)
        out.emplace_back(record.mod, record.name);
    return out;
}
} // namespace

namespace
{
// Calls visit with every piece of the text between the separators that is not empty, in order.
template <class Visit>
void VisitDropPieces(std::string_view text, char separator, Visit&& visit)
{
    size_t start = 0;
    // Each step leaves start one past a separator, or past the end after the last piece, which
    // ends the loop. With ',' the text "a,,b," visits "a" and "b"; the gap and the end give empty
    // pieces.
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            visit(text.substr(start, end - start));
        start = end + 1;
    }
}

void AppendBlockResource(std::string& text, const EditorBlockResource& entry)
{
    text += entry.name;
    char number[64];
    // A chance below 100 brings the counts along even when both are 1, because ParseDropList knows
    // the parts by their position. (stone, 1, 1, 50) has to give "stone-1-50"; "stone-50" would be
    // read as a count of 50.
    if (entry.minCount > 1 || entry.maxCount > 1 || entry.chance < 100.0f)
    {
        if (entry.minCount == entry.maxCount)
            std::snprintf(number, sizeof number, "-%i", entry.minCount);
        else
            std::snprintf(number, sizeof number, "-%i|%i", entry.minCount, entry.maxCount);
        text += number;
    }
    if (entry.chance < 100.0f)
    {
        // Written as a whole percent, so 33.3 gives "-33" and is read back as 33.
        std::snprintf(number, sizeof number, "-%.0f", static_cast<double>(entry.chance));
        text += number;
    }
}
} // namespace

std::string FormatBlockResource(const EditorBlockResource& entry)
{
    std::string text;
    AppendBlockResource(text, entry);
    return text;
}

std::string FormatDropList(const std::vector<EditorBlockResource>& drops)
{
    // Room for every name and its numbers, so that the text is allocated once.
    size_t size = 0;
    for (const EditorBlockResource& entry : drops)
        size += entry.name.size() + 32;
    std::string text;
    text.reserve(size);
    for (const EditorBlockResource& entry : drops)
    {
        if (!text.empty())
            text += ',';
        AppendBlockResource(text, entry);
    }
    return text;
}

void ParseDropList(std::vector<EditorBlockResource>& drops, const std::string& text, bool replace)
{
    // This comes before the clear, so an empty text with replace keeps the old entries, while a
    // text of only "," empties the list and adds nothing.
    if (text.empty())
        return;
    if (replace)
        drops.clear();
    // The pieces are views of the text; a number is read from a terminated copy.
    std::string number;
    // The buffer is shared, so the returned pointer holds only until the next call; each number is
    // converted before another is read.
    const auto read = [&number](std::string_view piece) {
        number.assign(piece);
        return number.c_str();
    };
    // For "stone-2|4-50,wood" the first item splits into "stone", "2|4" and "50", giving counts 2
    // to 4 and chance 50; the second has only its name and keeps the defaults 1, 1 and 100.
    VisitDropPieces(text, ',', [&](std::string_view item) {
        // The name, the counts and the chance; further parts are not read.
        std::string_view parts[3];
        size_t count = 0;
        VisitDropPieces(item, '-', [&](std::string_view part) {
            // count runs on past 3 while only three parts are stored, so a longer item cannot
            // write beyond the array.
            if (count < 3)
                parts[count] = part;
            ++count;
        });
        if (count == 0)
            return;
        EditorBlockResource entry;
        entry.name.assign(parts[0]);
        if (count > 1)
        {
            std::string_view counts[2];
            size_t numbers = 0;
            VisitDropPieces(parts[1], '|', [&](std::string_view piece) {
                if (numbers < 2)
                    counts[numbers] = piece;
                ++numbers;
            });
            // A count part with no number in it, such as "|", gives 1; a single number serves as
            // both ends of the range, which is why equal counts are written once.
            entry.minCount = numbers == 0 ? 1 : static_cast<int32_t>(EngStrToInt(read(counts[0]), 10));
            entry.maxCount = numbers > 1 ? static_cast<int32_t>(EngStrToInt(read(counts[1]), 10)) : entry.minCount;
        }
        if (count > 2)
            entry.chance = EngStrToFloat(read(parts[2]));
        drops.push_back(std::move(entry));
    });
}

bool AnyEquals(const std::vector<std::string>& list, std::string_view name)
{
    for (const std::string& text : list)
        if (text == name)
            return true;
    return false;
}

std::vector<const EditorEntityTemplate*> TemplatesFor(const std::vector<EditorEntityTemplate>& templates,
                                                      const EditorEntityInstance& entity)
{
    // The results point into templates and hold only while that vector is neither changed nor
    // destroyed. Unset values match too, since IsSearchable is not asked.
    std::vector<const EditorEntityTemplate*> out;
    for (const EditorEntityTemplate& candidate : templates)
        for (const EditorPropertyData& value : entity.entityProperties)
            if (value.name == candidate.name)
            {
                out.push_back(&candidate);
                // One match is enough; going on would list the template again for a second value
                // of the same name.
                break;
            }
    return out;
}

int CompareByTitle(const Editor::SimpleResourceData& a, const Editor::SimpleResourceData& b)
{
    return ThreeWay(a.title, b.title);
}
int CompareByTitleDescending(const Editor::SimpleResourceData& a, const Editor::SimpleResourceData& b)
{
    return -CompareByTitle(a, b);
}
int CompareGroups(const ResourceGroup& a, const ResourceGroup& b) { return ThreeWay(a.first, b.first); }
int CompareGroupsDescending(const ResourceGroup& a, const ResourceGroup& b) { return -CompareGroups(a, b); }
int CompareHashedPairs(const std::pair<HashString, std::string>& a, const std::pair<HashString, std::string>& b)
{
    // The text decides; the hash plays no part in the order.
    return ThreeWay(a.second, b.second);
}
int CompareHashedPairsDescending(const std::pair<HashString, std::string>& a,
                                 const std::pair<HashString, std::string>& b)
{
    return -CompareHashedPairs(a, b);
}
int CompareStrings(const std::string& a, const std::string& b) { return ThreeWay(a, b); }
int CompareStringsDescending(const std::string& a, const std::string& b) { return -CompareStrings(a, b); }

std::vector<LabelledName> ModLabels(const std::vector<EditorAnimationSpine>& records) { return ModAndName(records); }
std::vector<LabelledName> ModLabels(const std::vector<Editor::SimpleResourceData>& records)
{
    return ModAndName(records);
}
std::vector<LabelledName> ModLabels(const std::vector<EditorSound>& records) { return ModAndName(records); }

std::vector<LabelledName> PakLabels(const std::vector<EditorSound>& records)
{
    std::vector<LabelledName> out;
    out.reserve(records.size());
    for (const EditorSound& sound : records)
        out.emplace_back(sound.pak.empty() ? sound.mod : sound.pak + " - " + sound.mod, sound.name);
    return out;
}

std::vector<ResourceGroup> BuildResourceGroups(const std::vector<Editor::SimpleResourceData>& entries)
{
    using Entry = Editor::SimpleResourceData;
    // The titles are sorted before the grouping so that each group takes its entries over in that
    // order. Coal of mod "", Bow and Axe of mod "m" give "m" with Axe and Bow, then "" with Coal.
    return Linq::From(entries)
        .OrderBy([](const Entry& e) { return e.title; })
        .GroupBy([](const Entry& e) { return e.mod; })
        .Select(
            [](const std::pair<const std::string, std::vector<Entry>>& g) { return ResourceGroup(g.first, g.second); })
        .OrderByDescending([](const ResourceGroup& g) { return g.first; })
        .ToVector();
}

void StripElementChildren(engXmlNode element)
{
    // The children are collected first, so that removing one does not disturb the walk over them.
    std::vector<engXmlNode> children;
    element.GetChildren(children);
    for (const engXmlNode& child : children)
    {
        // A child without a name counts as "" and, matching none of the three, is removed.
        const std::string_view name = child.GetName() ? child.GetName() : "";
        if (!EqualsIgnoringCase<char>(name, "events") && !EqualsIgnoringCase<char>(name, "behaviours") &&
            !EqualsIgnoringCase<char>(name, "childs"))
            element.RemoveChild(child);
    }
}

void RemoveNamedChildren(engXmlNode element, const char* name)
{
    if (!name)
        return;
    std::vector<engXmlNode> children;
    element.GetChildren(children);
    // Case matters here, unlike in StripElementChildren, and a child without a name stays.
    for (const engXmlNode& child : children)
        if (child.GetName() && std::string_view(child.GetName()) == name)
            element.RemoveChild(child);
}

void SplitAny(std::string_view text, std::string_view delimiters, std::vector<std::string>& out, size_t expected,
              bool keepEmpty)
{
    out.reserve(out.size() + expected);
    size_t start = 0;
    for (;;)
    {
        // start is at most the text's length, where substr still gives an empty piece. With
        // delimiters ",;" the text "a,b;" gives "a", "b" and, with keepEmpty, a last "".
        const size_t end = text.find_first_of(delimiters, start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (keepEmpty || !piece.empty())
            out.emplace_back(piece);
        // Checked after the piece is added, or the text behind the last delimiter would be lost.
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}
} // namespace EditorQueries
