// The mod localisation tools: the export and the import of a mod's texts.
#include "Source/Game/editor/EditorLocalization.h"

#include "Source/Game/ai/FormatString.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/KeyTable.h"
#include "core/BaseString.h"
#include "core/TextFields.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <imgui.h>

#include <algorithm>
#include <map>
#include <string_view>

namespace Editor
{
namespace
{
// A pattern with "%s" stands for the file without a number and the nine numbered ones.
constexpr const char* kFilePatterns[] = {"voduv_resources%s.csv", "tech_locale.csv",     "local%s.csv",
                                         "beastiary_locale.csv",  "tutorial_locale.csv", "quests.csv",
                                         kKeylessLanguageFile};
constexpr const char* kNumberSuffixes[] = {"", "_1", "_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9"};
// What the import trims from every line and cell: what a spreadsheet adds around them.
constexpr std::string_view kImportTrim = "; \"";

std::string LanguageFolder(const std::string& modName)
{
    return std::string(ModSystem::GetModPath(String(modName)).c_str()) + "lang";
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(path, &opened);
    if (!opened)
        return false;
    lines = SplitTextLines(text);
    return true;
}

std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    for (const String& cell : Tokenize(line, ';'))
        cells.emplace_back(cell.c_str(), cell.size());
    return cells;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return engFileSys::Instance()->SaveReplacing(path, [&text](engFile& file) {
        int written = 0;
        return file.Write(text.data(), static_cast<int>(text.size()), &written) &&
               written == static_cast<int>(text.size());
    }) == engFileSys::SaveResult::kSaved;
}

// Where the rows of "strings.csv" land: the export numbers every line after the header while the
// key table numbers only the lines that are not empty, so an exported number is turned into the
// table's before it is looked up, and a row exported from an empty line is put back in that place.
class KeylessRowPlaces
{
public:
    explicit KeylessRowPlaces(const std::string& text)
    {
        const std::vector<std::string> lines = SplitTextLines(text);
        if (lines.empty())
            return;
        int32_t number = 0;
        for (size_t i = 1; i < lines.size(); ++i)
        {
            const bool empty = TrimSpaces(lines[i]).empty();
            if (!empty)
                ++number;
            m_lines.push_back(empty ? -number - 1 : number);
        }
        m_count = number;
    }

    // The values of the table's entry for the exported number (a key that is not a number is used
    // as it stands); created where the line stood when it was empty. Null when the row brings no
    // text for an empty line, which stays out of the table as the table reads it.
    std::vector<std::string>* Values(KeyTable& table, const std::string& exported, bool hasText) const
    {
        char* end = nullptr;
        const long line = std::strtol(exported.c_str(), &end, 10);
        if (exported.empty() || *end != '\0' || line < 1 || line > 1000000)
            return &table.Values(exported);
        if (static_cast<size_t>(line) > m_lines.size())
            return &table.Values(std::to_string(m_count + (line - static_cast<long>(m_lines.size()))));
        const int32_t place = m_lines[static_cast<size_t>(line - 1)];
        if (place > 0)
            return &table.Values(std::to_string(place));
        // An empty line: its entry goes before the next line that has text, so that it is saved
        // where it was exported from. Its key is never written (the file is saved values-only).
        const std::string key = "line " + exported;
        for (KeyTable::Entry& entry : table.entries)
            if (entry.key == key)
                return &entry.values;
        if (!hasText)
            return nullptr;
        const std::string next = std::to_string(-place);
        const auto at = std::find_if(table.entries.begin(), table.entries.end(),
                                     [&next](const KeyTable::Entry& entry) { return entry.key == next; });
        return &table.entries.insert(at, KeyTable::Entry{key, {}})->values;
    }

private:
    // Per line after the header: its table number, or for an empty line minus the number of the
    // next line with text.
    std::vector<int32_t> m_lines;
    int32_t m_count = 0;
};

void MergeRow(std::vector<std::string>& values, const std::vector<std::string>& row, const std::vector<int>& columns)
{
    for (size_t p = 0; p < columns.size(); ++p)
    {
        const int column = columns[p];
        if (column < 0 || static_cast<size_t>(column) >= row.size() || row[static_cast<size_t>(column)].empty())
            continue;
        // A value past the entry's last one lands in its own language's column.
        if (values.size() <= p)
            values.resize(p + 1);
        values[p] = row[static_cast<size_t>(column)];
    }
}

bool RowHasText(const std::vector<std::string>& row, const std::vector<int>& columns)
{
    for (const int column : columns)
        if (column >= 0 && static_cast<size_t>(column) < row.size() && !row[static_cast<size_t>(column)].empty())
            return true;
    return false;
}
} // namespace

std::vector<std::string> ListLocalizationFiles(const std::string& modName)
{
    const std::string folder = LanguageFolder(modName);
    std::vector<std::string> names;
    for (const char* pattern : kFilePatterns)
    {
        if (std::string_view(pattern).find('%') == std::string_view::npos)
        {
            names.emplace_back(pattern);
            continue;
        }
        for (const char* suffix : kNumberSuffixes)
        {
            const std::string name = FormatString(pattern, suffix);
            if (engFileSys::Instance()->IsFileExist(folder + "/" + name))
                names.push_back(name);
        }
    }
    return names;
}

void ReadLocalizationRows(const std::string& folder, const std::string& fileName, std::vector<std::string>& rows)
{
    const std::string path = folder + "/" + fileName;
    const bool keyless = fileName == kKeylessLanguageFile;
    if (!keyless)
    {
        const size_t dot = fileName.rfind('.');
        if (dot == std::string::npos || fileName.substr(dot + 1) != "csv")
            return;
    }
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        if (keyless)
        {
            rows.push_back(std::to_string(i) + ";" + lines[i]);
            continue;
        }
        std::string row = TrimSpaces(lines[i]);
        if (!row.empty())
            rows.push_back(std::move(row));
    }
}

bool LooksUnlocalized(const std::string& row)
{
    std::vector<std::string> cells = Cells(row);
    for (std::string& cell : cells)
        cell = TrimSpaces(cell);
    if (cells.size() >= 3 && cells[2] == "service_item")
        return false;
    if (cells.size() >= 5 && cells[4] != cells[2])
        return false;
    if (cells.size() >= 9 && cells[8] != cells[2])
        return false;
    return std::any_of(cells.begin() + (cells.empty() ? 0 : 1), cells.end(),
                       [](const std::string& cell) { return !cell.empty(); });
}

bool ExportLocalization(const std::string& outputPath, const std::vector<std::string>& fileNames, bool onlyUnlocalized)
{
    const std::string& modName = WorldEditor::GetOpenMod();
    const std::string folder = LanguageFolder(modName);
    std::vector<std::string> lines;
    std::string header = "key";
    for (const char* language : ModSystem::Languages)
        header += std::string(";") + language;
    lines.push_back(header);
    lines.push_back("mod: " + modName);
    for (const std::string& name : fileNames)
    {
        lines.push_back(name);
        std::vector<std::string> rows;
        ReadLocalizationRows(folder, name, rows);
        for (std::string& row : rows)
            if (!onlyUnlocalized || LooksUnlocalized(row))
                lines.push_back(std::move(row));
    }
    return WriteLines(outputPath, lines);
}

LocalizationImportFile ParseLocalizationImport(const std::string& text, const std::vector<std::string>& known)
{
    const std::vector<std::string> lines = SplitTextLines(text);
    LocalizationImportFile file;
    const std::vector<std::string> header = lines.empty() ? std::vector<std::string>() : Cells(lines[0]);
    for (const char* language : ModSystem::Languages)
    {
        const auto found = std::find(header.begin(), header.end(), language);
        file.columns.push_back(found == header.end() ? -1 : static_cast<int>(found - header.begin()));
    }

    std::string& named = file.modName;
    named = lines.size() > 1 ? lines[1] : std::string();
    for (size_t at = named.find("mod:"); at != std::string::npos; at = named.find("mod:"))
        named.erase(at, 4);
    named.erase(std::remove_if(named.begin(), named.end(), [](char c) { return c == ';' || c == '"'; }), named.end());
    TrimChars(named, "; ");

    // Indexes, not pointers: the list grows while rows come.
    int current = -1;
    for (size_t i = 2; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        TrimChars(line, kImportTrim);
        if (line.empty())
            continue;
        if (std::find(known.begin(), known.end(), line) != known.end())
        {
            const auto found =
                std::find_if(file.sections.begin(), file.sections.end(),
                             [&line](const LocalizationSection& section) { return section.name == line; });
            current = static_cast<int>(found - file.sections.begin());
            if (found == file.sections.end())
                file.sections.push_back(LocalizationSection{line, {}});
            continue;
        }
        if (current < 0)
            continue;
        std::vector<String> pieces;
        String(line).Split(';', pieces, 0, true);
        std::vector<std::string> row;
        row.reserve(pieces.size());
        for (const String& piece : pieces)
        {
            std::string cell(piece.c_str(), piece.size());
            TrimChars(cell, kImportTrim);
            row.push_back(std::move(cell));
        }
        file.sections[static_cast<size_t>(current)].rows.push_back(std::move(row));
    }
    return file;
}

void MergeLocalizationSection(KeyTable& table, const LocalizationSection& section, const std::vector<int>& columns,
                              const std::string& keylessText)
{
    const bool keyless = section.name == kKeylessLanguageFile;
    const KeylessRowPlaces places(keyless ? keylessText : std::string());
    for (const std::vector<std::string>& row : section.rows)
    {
        const std::string key = row.empty() ? std::string() : row[0];
        std::vector<std::string>* values =
            keyless ? places.Values(table, key, RowHasText(row, columns)) : &table.Values(key);
        if (values)
            MergeRow(*values, row, columns);
    }
}

ImportResult ImportLocalization(const std::string& path)
{
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(path, &opened);
    if (!opened)
        return ImportResult::kNotOpened;
    const std::string& modName = WorldEditor::GetOpenMod();
    const LocalizationImportFile file = ParseLocalizationImport(text, ListLocalizationFiles(modName));
    if (file.modName != modName)
    {
        if (ImGui::GetCurrentContext())
            ImGui::OpenPopup(kModNameMismatchPopup);
        return ImportResult::kOtherMod;
    }
    const std::string folder = LanguageFolder(modName);
    for (const LocalizationSection& section : file.sections)
    {
        const std::string target = folder + "/" + section.name;
        const bool keyless = section.name == kKeylessLanguageFile;
        KeyTable table = LoadKeyTable(target);
        MergeLocalizationSection(table, section, file.columns,
                                 keyless ? FileUtils::ReadWholeFile(target) : std::string());
        EditorModPaths::MakeFoldersFor(target);
        SaveKeyTable(target, table, keyless);
    }
    return ImportResult::kImported;
}
} // namespace Editor
