// The editors' key tables: the in-memory form of the ";"-separated text tables of the language
// files. The first line is the header: "key" and the column names in a keyed file, where every
// further line is a key and its cells; any other first cell makes the file keyless, its lines
// numbered from 1 (empty lines take no number). Cells have no quoting; lines end at a line feed
// with every carriage return dropped, and are written with CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Editor
{
struct KeyTable
{
    struct Entry
    {
        std::string key;
        std::vector<std::string> values;
    };
    // In table order; keys are unique and compared exactly.
    std::vector<Entry> entries;
    // Copied into every entry made by Values; empty in tables read from files.
    std::vector<std::string> defaults;

    // The values of the first entry with that key, or null.
    const std::vector<std::string>* Find(std::string_view key) const;
    // The values of the entry with that key; a missing key is appended with a copy of defaults.
    std::vector<std::string>& Values(std::string_view key);
};

// The table of a file's text. A byte-order mark at the very start is skipped, so that a keyed
// file saved by a spreadsheet still starts with "key". Data lines lose their leading and trailing
// spaces; a line ending in ";" has no empty last cell; a key met again replaces the earlier
// entry's values in its place.
KeyTable ParseKeyTable(std::string_view text);
// One line per entry: the key, ";" and the values joined by ";" (only the values with valuesOnly,
// as keyless files are written), each ended by CR LF.
std::string FormatKeyTable(const KeyTable& table, bool valuesOnly);
// The table of the file (UTF-8 path through the engine's file layer); empty when it cannot be
// opened.
KeyTable LoadKeyTable(const std::string& path);
// Replaces the file through path + ".tmp", so that a failed write leaves the old file; failures
// are not reported.
void SaveKeyTable(const std::string& path, const KeyTable& table, bool valuesOnly);
} // namespace Editor
