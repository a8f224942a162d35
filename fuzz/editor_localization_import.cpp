// Fuzz target: a translated localisation file as the world editor imports it into a mod's
// language files (the input's first part, up to a zero byte), merged into a keyed "local.csv" and
// the keyless "strings.csv" whose stored texts are the second and third parts. Only known section
// names gather rows; no cell keeps a separator, a line end or the trimmed quotes and blanks at its
// ends; every merged value stays one cell of one line.
// fuzz-link: game
#include "Source/Game/editor/EditorLocalization.h"
#include "Source/Game/tools/KeyTable.h"
#include "fuzz/support/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
std::string NextField(std::string_view& rest)
{
    const size_t end = rest.find('\0');
    const std::string field(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

bool IsOneCell(const std::string& text) { return text.find_first_of(";\r\n") == std::string::npos; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string imported = NextField(rest);
    const std::string strings = NextField(rest);
    const std::string local = NextField(rest);
    const std::vector<std::string> known = {"local.csv", "quests.csv", "strings.csv"};
    const Editor::LocalizationImportFile file = Editor::ParseLocalizationImport(imported, known);
    fuzzsupport::Check(file.columns.size() == 11);
    for (const Editor::LocalizationSection& section : file.sections)
    {
        fuzzsupport::Check(std::find(known.begin(), known.end(), section.name) != known.end());
        for (const std::vector<std::string>& row : section.rows)
            for (const std::string& cell : row)
            {
                fuzzsupport::Check(IsOneCell(cell));
                fuzzsupport::Check(cell.empty() || (cell.front() != ' ' && cell.front() != '"' && cell.back() != ' ' &&
                                                    cell.back() != '"'));
            }
        Editor::KeyTable table = Editor::ParseKeyTable(section.name == "strings.csv" ? strings : local);
        Editor::MergeLocalizationSection(table, section, file.columns, strings);
        for (const Editor::KeyTable::Entry& entry : table.entries)
            for (const std::string& value : entry.values)
                fuzzsupport::Check(value.find_first_of("\r\n") == std::string::npos);
        const std::string saved = Editor::FormatKeyTable(table, section.name == "strings.csv");
        fuzzsupport::Check(saved.empty() || saved.back() == '\n');
    }
    return 0;
}
