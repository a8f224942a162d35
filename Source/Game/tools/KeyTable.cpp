// The editors' key tables.
#include "Source/Game/tools/KeyTable.h"

#include "core/BaseString.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

namespace Editor
{
namespace
{
// Stored without a terminating zero in its size, so ParseKeyTable can compare exactly this many
// leading bytes and remove them.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    for (const String& cell : Tokenize(line, ';'))
        cells.emplace_back(cell.c_str(), cell.size());
    return cells;
}

// Only the space character is trimmed; tabs stay. "  a b " has its first other character at 2 and
// its last at 4, so 3 characters are kept: "a b".
std::string TrimSpaces(const std::string& line)
{
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// Replaces all values of the key, so the defaults that Values copies into a new entry do not
// survive here, and a repeated key keeps its first position.
void SetEntry(KeyTable& table, const std::string& key, std::vector<std::string>::const_iterator from,
              std::vector<std::string>::const_iterator to)
{
    std::vector<std::string>& values = table.Values(key);
    values.assign(from, to);
}
} // namespace

const std::vector<std::string>* KeyTable::Find(std::string_view key) const
{
    for (const Entry& entry : entries)
        if (entry.key == key)
            return &entry.values;
    return nullptr;
}

std::vector<std::string>& KeyTable::Values(std::string_view key)
{
    for (Entry& entry : entries)
        if (entry.key == key)
            return entry.values;
    // Appending can move the whole vector, so a reference returned by an earlier call must not be
    // used after a new key was added.
    entries.push_back(Entry{std::string(key), defaults});
    return entries.back().values;
}

KeyTable ParseKeyTable(std::string_view text)
{
    KeyTable table;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    bool first = true;
    bool keyed = true;
    int32_t number = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then lands past the
        // size and ends the loop.
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        line.reserve(end - start);
        for (size_t i = start; i < end; ++i)
            if (text[i] != '\r')
                line.push_back(text[i]);
        start = end + 1;
        if (first)
        {
            // Cleared before the empty check, so a header without cells still uses up the header's
            // turn and the table stays keyed.
            first = false;
            const std::vector<std::string> cells = Cells(line);
            if (cells.empty())
                continue;
            keyed = cells[0] == "key";
            // The header becomes an ordinary entry named "key": "key;a;b" stores a and b, while
            // the keyless "a;b" stores both cells and numbers the later lines.
            SetEntry(table, "key", cells.begin() + (keyed ? 1 : 0), cells.end());
            continue;
        }
        line = TrimSpaces(line);
        if (line.empty())
            continue;
        const std::vector<std::string> cells = Cells(line);
        // A line that yields no cells gets the empty key and no values; the offset of 0 keeps the
        // iterator inside the empty vector.
        if (keyed)
            SetEntry(table, cells.empty() ? std::string() : cells[0], cells.begin() + (cells.empty() ? 0 : 1),
                     cells.end());
        else
            SetEntry(table, std::to_string(++number), cells.begin(), cells.end());
    }
    return table;
}

std::string FormatKeyTable(const KeyTable& table, bool valuesOnly)
{
    std::string text;
    for (const KeyTable::Entry& entry : table.entries)
    {
        // An entry without values still gets its separator, as "name;".
        if (!valuesOnly)
            text += entry.key + ";";
        for (size_t i = 0; i < entry.values.size(); ++i)
        {
            if (i > 0)
                text += ';';
            text += entry.values[i];
        }
        text += "\r\n";
    }
    return text;
}

KeyTable LoadKeyTable(const std::string& path)
{
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(path, &opened);
    return opened ? ParseKeyTable(text) : KeyTable();
}

void SaveKeyTable(const std::string& path, const KeyTable& table, bool valuesOnly)
{
    const std::string text = FormatKeyTable(table, valuesOnly);
    engFileSys::Instance()->SaveReplacing(path, [&text](engFile& file) {
        int written = 0;
        // A short write counts as a failure, not only an error from Write.
        return file.Write(text.data(), static_cast<int>(text.size()), &written) &&
               written == static_cast<int>(text.size());
    });
}
} // namespace Editor
