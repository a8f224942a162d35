// The package's resource texts file: the English column read into the records and written back.
#include "Source/Game/editor/EditorResourceTexts.h"

#include "Source/Game/editor/EditorDataLoaders.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/tools/KeyTable.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engLog.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace EditorResourceTexts
{
namespace
{
// The cells of a line: an empty cell between two separators counts, a separator at the end adds
// none.
std::vector<std::string_view> Cells(std::string_view line)
{
    std::vector<std::string_view> cells;
    size_t start = 0;
    while (start < line.size())
    {
        const size_t end = std::min(line.find(';', start), line.size());
        cells.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return cells;
}

} // namespace

void ReadTexts(const std::string& path, std::vector<EditorResourceData>& records)
{
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(path, &opened);
    if (opened)
        ApplyTexts(text, records);
}

void ApplyTexts(const std::string& text, std::vector<EditorResourceData>& records)
{
    const std::vector<std::string> lines = EditorDataLoaders::SplitLines(text);
    if (lines.empty())
        return;
    const std::vector<std::string_view> header = Cells(lines[0]);
    const auto english = std::find(header.begin(), header.end(), std::string_view("english"));
    if (english == header.end())
        return;
    const size_t column = static_cast<size_t>(english - header.begin());
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::vector<std::string_view> cells = Cells(lines[i]);
        if (column >= cells.size())
            continue;
        const std::string_view key = cells[0];
        for (EditorResourceData& record : records)
        {
            if (record.titleKey == key)
                record.title = std::string(cells[column]);
            else if (record.descKey == key)
                record.description = std::string(cells[column]);
        }
    }
}

void WriteTexts(const std::string& path, const std::vector<EditorResourceData>& records)
{
    Editor::KeyTable table = Editor::LoadKeyTable(path);
    // The reader drops the empty cell after a row's last separator, which the writer puts there
    // for a row ending in an empty cell: it is given back, so that a save without a change
    // writes the same bytes.
    for (Editor::KeyTable::Entry& entry : table.entries)
        if (!entry.values.empty() && entry.values.back().empty())
            entry.values.emplace_back();
    if (table.entries.empty())
        table.Values("key").assign(std::begin(kLanguages), std::end(kLanguages));
    size_t english = 0;
    bool hasEnglish = false;
    if (const std::vector<std::string>* languages = table.Find("key"))
        if (const auto found = std::find(languages->begin(), languages->end(), "english"); found != languages->end())
        {
            english = static_cast<size_t>(found - languages->begin());
            hasEnglish = true;
        }
    // Without an English column the texts would land in another language's cells: the file is
    // left as it is.
    if (!hasEnglish)
    {
        engLog::Instance()->Write(engLogMessage(
            engLogWarning, "Items editor: '" + path + "' has no \"english\" column; its texts are not saved"));
        return;
    }
    const auto put = [&](const std::string& key, const std::string& text) {
        std::vector<std::string>& cells = table.Values(key);
        if (cells.size() <= english)
            cells.resize(std::max(std::size(kLanguages), english + 1));
        cells[english] = text;
    };
    for (const EditorResourceData& record : records)
    {
        put(record.titleKey, record.title);
        put(record.descKey, record.description);
    }
    const auto named = [&](const std::string& key) {
        return std::any_of(records.begin(), records.end(), [&](const EditorResourceData& record) {
            return record.titleKey == key || record.descKey == key;
        });
    };
    std::vector<Editor::KeyTable::Entry> kept;
    for (size_t i = 0; i < table.entries.size(); ++i)
        if (i == 0 || table.entries[i].key == "key" || named(table.entries[i].key))
            kept.push_back(std::move(table.entries[i]));
    table.entries = std::move(kept);
    EditorModPaths::MakeFoldersFor(path);
    Editor::SaveKeyTable(path, table, false);
}
} // namespace EditorResourceTexts
