// The reader of an element's "properties" attribute into the property values of an editor record.
#include "Source/Game/editor/WorldEditor.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Splits the attribute at commas, then each item at "=", and appends one record per new name to
// the caller's list. The schema fills in a missing value and the keep flag; a name without a
// schema row is still added.
std::string TrimSpaces(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::string();
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The pieces of a text between the separators, empty ones dropped.
std::vector<std::string_view> NonEmptyPieces(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}
} // namespace

void WorldEditor::ReadPropertyList(std::vector<PropertyData>& values, const engXmlNode& element,
                                   const std::vector<PropertySet>& schema)
{
    std::string attribute;
    element.GetAttribute("properties", attribute);
    size_t start = 0;
    // The "<=" lets the piece after the last comma be read; start then becomes size + 1 and ends
    // the loop.
    while (start <= attribute.size())
    {
        const size_t end = std::min(attribute.find(',', start), attribute.size());
        // The pieces below are views into this string, so it has to live until the end of the
        // pass.
        const std::string item = TrimSpaces(std::string_view(attribute).substr(start, end - start));
        start = end + 1;
        const std::vector<std::string_view> pieces = NonEmptyPieces(item, '=');
        if (pieces.empty())
            continue;
        PropertyData value;
        value.name = TrimSpaces(pieces[0]);
        // "speed = 5" gives the name "speed" and the value "5"; "speed" or "speed=" leaves the
        // value empty for the schema default.
        if (pieces.size() > 1)
            value.value = TrimSpaces(pieces[1]);
        // Changed in this frame: the panels show a value just read as one just set.
        value.secondFlag = true;
        // The first record of a name wins, including one already in the list when the call began.
        if (std::any_of(values.begin(), values.end(), [&](const PropertyData& v) { return v.name == value.name; }))
            continue;
        const auto row =
            std::find_if(schema.begin(), schema.end(), [&](const PropertySet& r) { return r.key == value.name; });
        if (row != schema.end())
        {
            if (value.value.empty())
                value.value = row->default_value;
            value.keep = row->block_copy != 0;
        }
        values.push_back(std::move(value));
    }
}
