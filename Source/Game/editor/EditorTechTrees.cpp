// The technology-tree files of the world editor.
#include "Source/Game/editor/EditorTechTrees.h"

#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/PathUtils.h"
#include "core/Utf8.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engBaseObject.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <map>
#include <utility>

namespace EditorTechTrees
{
namespace
{
// Removes the first occurrence of c; whether there was one.
bool TakeFirst(std::string& text, char c)
{
    const size_t at = text.find(c);
    if (at == std::string::npos)
        return false;
    text.erase(at, 1);
    return true;
}

// The lines of a text: line feeds end them, carriage returns are dropped, and the piece after the
// last line feed counts only when it holds something.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text)
    {
        // A blank line inside the text counts, so the lines after it keep their index:
        // "a\r\n\r\nb" gives "a", "" and "b".
        if (c == '\n')
            lines.push_back(std::exchange(line, std::string()));
        else if (c != '\r')
            line.push_back(c);
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string ModFolder(const std::string& openMod) { return ModSystem::GetModPath(String(openMod)); }
} // namespace

std::string PlaceholderName(int32_t column, int32_t row)
{
    return "empty_" + std::to_string(column + 1) + "_" + std::to_string(row + 1);
}

EditorTechTreeCell ReadCell(std::string_view text, int32_t column, int32_t row, const ResourceLookup& resources)
{
    // The cell starts as a placeholder and becomes a technology only when a name and at least one
    // more part follow. "<level:3|tech,a,b" sets up, takes 3 as the level and leaves "tech,a,b":
    // the name and two resources to look up.
    EditorTechTreeCell cell;
    cell.column = column;
    cell.row = row;
    cell.name = PlaceholderName(column, row);
    cell.title = cell.name;
    String rest{std::string(text)};
    rest.Trim(' ');
    // The marks are taken out wherever they stand, before the split, or they would end up in the
    // level or the name.
    cell.up = TakeFirst(rest, '<') ? 1 : 0;
    cell.down = TakeFirst(rest, '>') ? 1 : 0;
    if (TakeFirst(rest, '!'))
        cell.forward = 0;
    if (const size_t at = rest.find("level:"); at != std::string::npos)
    {
        // Six is the length of "level:". What then stands before the bar is the number, and the
        // bar goes with it; without a bar the level stays 0.
        rest.erase(at, 6);
        if (const size_t bar = rest.find('|'); bar != std::string::npos)
        {
            cell.level = static_cast<int32_t>(EngStrToInt(rest.substr(0, bar).c_str(), 10));
            rest.erase(0, bar + 1);
        }
    }
    // FormatCell puts a bar before the name even without a level, so "|tech,a" has to lose it
    // here.
    rest.erase(std::remove(rest.begin(), rest.end(), '|'), rest.end());
    std::vector<String> parts;
    rest.Split(',', parts);
    // The cell returned here keeps the name made from its position, along with the marks and the
    // level already read.
    if (parts.size() < 2)
        return cell;
    cell.placeholder = 0;
    cell.name = parts[0];
    // Cleared first, or the placeholder's name would remain wherever TechText writes no title.
    cell.title.clear();
    Reciper::TechText(HashName(cell.name), cell.title);
    // Without a lookup, or for a name it answers with null, no resource is added.
    for (size_t i = 1; i < parts.size(); ++i)
        if (const Editor::SimpleResourceData* entry = resources ? resources(parts[i]) : nullptr)
            cell.resources.push_back(EditorTechTreeItem{entry->icon, entry->name, entry->title});
    return cell;
}

std::string FormatCell(const EditorTechTreeCell& cell)
{
    // The empty text reads back as a placeholder, whose name ReadCell makes from its position.
    if (cell.placeholder)
        return std::string();
    std::string text;
    if (cell.up)
        text += '<';
    if (cell.down)
        text += '>';
    if (!cell.forward)
        text += '!';
    if (cell.level > 0)
        text += "level:" + std::to_string(cell.level);
    text += '|';
    text += cell.name;
    for (const EditorTechTreeItem& item : cell.resources)
        text += "," + item.name;
    return text;
}

void ReadTree(const std::string& text, EditorTechTreeFile& tree, const ResourceLookup& resources)
{
    // Adds to what the tree holds and clears nothing, so ReadTreeFile hands over a fresh one. Each
    // line is a column and each ';' piece a row in it.
    const std::vector<std::string> lines = Lines(text);
    for (size_t c = 0; c < lines.size(); ++c)
    {
        std::vector<String> parts;
        String(lines[c]).Split(';', parts, kMaxRows, true);
        const size_t count = std::min(parts.size(), static_cast<size_t>(kMaxRows));
        for (size_t r = 0; r < count; ++r)
        {
            tree.cells.push_back(ReadCell(parts[r], static_cast<int32_t>(c), static_cast<int32_t>(r), resources));
            tree.columns = std::max(tree.columns, static_cast<int32_t>(c) + 1);
            tree.rows = std::max(tree.rows, static_cast<int32_t>(r) + 1);
        }
    }
    // The number of columns is known only after the last line; the cells of the last column have
    // no next one to link to.
    for (EditorTechTreeCell& cell : tree.cells)
        if (cell.column == tree.columns - 1)
            cell.forward = 0;
}

std::string FormatTree(const EditorTechTreeFile& tree)
{
    // Looked up by position, because InsertColumn appends its cells at the end and the list is
    // then no longer column by column. Of two cells at one position the first is written.
    std::map<std::pair<int32_t, int32_t>, const EditorTechTreeCell*> at;
    for (const EditorTechTreeCell& cell : tree.cells)
        at.emplace(std::make_pair(cell.column, cell.row), &cell);
    std::string text;
    for (int32_t c = 0; c < tree.columns; ++c)
    {
        for (int32_t r = 0; r < tree.rows; ++r)
        {
            // The separator is written even for a missing cell, so the rows below keep their
            // place: cells in rows 0 and 2 alone give the form "A;;C".
            if (r > 0)
                text += ';';
            const auto found = at.find(std::make_pair(c, r));
            if (found != at.end())
                text += FormatCell(*found->second);
        }
        text += "\r\n";
    }
    return text;
}

std::string TreePath(const std::string& openMod, const std::string& fileName)
{
    return ModFolder(openMod) + "data/" + fileName;
}

void ReadTreeFile(EditorTechTreeFile& tree, const std::string& fileName, const std::string& openMod,
                  const ResourceLookup& resources)
{
    // A failure further down leaves a tree without cells that carries the file name. fileName must
    // not refer to tree.file_name, which this line empties.
    tree = EditorTechTreeFile();
    tree.file_name = fileName;
    // The name comes from the engine's file search; anything else is not a file of the folder.
    if (!PathUtils::IsRelativeInside(fileName) || fileName.find('/') != std::string::npos)
        return;
    const std::string path = TreePath(openMod, fileName);
    if (IEngine* engine = engGetEngine())
        tree.on_disk = engine->IsFileExistInFS(Utf8ToWideString(path).c_str()) ? 1 : 0;
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(path, &opened);
    if (!opened)
        return;
    ReadTree(text, tree, resources);
}

bool SaveTrees(std::vector<EditorTechTreeFile>& trees, const std::string& openMod)
{
    bool all = true;
    for (EditorTechTreeFile& tree : trees)
    {
        if (!tree.changed)
            continue;
        if (!PathUtils::IsRelativeInside(tree.file_name) || tree.file_name.find('/') != std::string::npos)
        {
            // A failure is remembered and the other trees are still saved; the failed one keeps
            // its changed mark, so the next call tries it again.
            all = false;
            continue;
        }
        const std::string text = FormatTree(tree);
        // The game's own trees may lie only in its pack: the first one saved needs the folder.
        EditorModPaths::MakeFoldersFor(TreePath(openMod, tree.file_name));
        const auto result =
            engFileSys::Instance()->SaveReplacing(TreePath(openMod, tree.file_name), [&text](engFile& file) {
                int written = 0;
                // A short write counts as a failure too.
                return file.Write(text.data(), static_cast<int>(text.size()), &written) &&
                       written == static_cast<int>(text.size());
            });
        if (result != engFileSys::SaveResult::kSaved)
        {
            all = false;
            continue;
        }
        tree.changed = 0;
        for (EditorTechTreeCell& cell : tree.cells)
            cell.changed = 0;
    }
    return all;
}

void InsertColumn(EditorTechTreeFile& tree, int32_t a)
{
    // The shift comes before the new cells are added, or they would move as well. Inserting at 1
    // into two columns moves column 1 to 2, and column 0 links forward to the new one.
    for (EditorTechTreeCell& cell : tree.cells)
    {
        if (cell.column == a - 1)
            cell.forward = 1;
        if (cell.column >= a)
        {
            ++cell.column;
            // Placeholders are named after their position and take a new name when they move; a
            // technology keeps its own.
            if (cell.placeholder)
                cell.name = cell.title = PlaceholderName(cell.column, cell.row);
        }
    }
    for (int32_t row = 0; row < kMaxRows; ++row)
    {
        EditorTechTreeCell cell;
        cell.changed = 1;
        // Compared with the old count, before it grows: with two columns a new column 1 links on,
        // while a new column 2 is the last and does not.
        cell.forward = a < tree.columns ? 1 : 0;
        cell.column = a;
        cell.row = row;
        cell.name = cell.title = PlaceholderName(a, row);
        tree.cells.push_back(std::move(cell));
    }
    ++tree.columns;
    tree.changed = 1;
}

void DeleteColumn(EditorTechTreeFile& tree, int32_t a)
{
    // Taken before the count shrinks. When the last column goes, the one before it becomes the
    // last and loses its forward links: deleting column 2 of three clears them in column 1.
    const bool last = tree.columns == a + 1;
    std::vector<EditorTechTreeCell> kept;
    kept.reserve(tree.cells.size());
    for (EditorTechTreeCell& cell : tree.cells)
    {
        if (last && cell.column == a - 1)
            cell.forward = 0;
        if (cell.column == a)
            continue;
        if (cell.column > a)
        {
            --cell.column;
            if (cell.placeholder)
                cell.name = cell.title = PlaceholderName(cell.column, cell.row);
        }
        kept.push_back(std::move(cell));
    }
    tree.cells = std::move(kept);
    // Lowered whether or not a cell was removed, so a has to be an existing column.
    --tree.columns;
    tree.changed = 1;
}

std::vector<Editor::KeyValModString> ReadTexts(const std::string& openMod)
{
    std::vector<std::pair<std::string, std::string>> sources = {{std::string(), kTextsFile}};
    const std::pair<std::string, std::string> mod{openMod, ModFolder(openMod) + kTextsFile};
    // When the mod's name and path equal the first source, the file must not be read twice.
    if (std::find(sources.begin(), sources.end(), mod) == sources.end())
        sources.push_back(mod);
    std::vector<Editor::KeyValModString> texts;
    for (const auto& [modName, path] : sources)
    {
        bool opened = false;
        const std::vector<std::string> lines = Lines(FileUtils::ReadWholeFile(path, &opened));
        if (!opened || lines.empty())
            continue;
        std::vector<String> header;
        String(lines[0]).Split(';', header, 4, true);
        const auto english = std::find(header.begin(), header.end(), String("english"));
        if (english == header.end())
            continue;
        const size_t column = static_cast<size_t>(english - header.begin());
        for (size_t i = 1; i < lines.size(); ++i)
        {
            std::vector<String> fields;
            // Fields after the English one are not needed: index 2 asks for three. A line that
            // ends earlier is passed over.
            String(lines[i]).Split(';', fields, column + 1, true);
            if (column < fields.size())
                texts.push_back(Editor::KeyValModString{fields[0], fields[column], modName});
        }
    }
    // Stable, so for a key in both files the first source's text stays ahead of the mod's, and the
    // lines of one file keep their order.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const Editor::KeyValModString& a, const Editor::KeyValModString& b) { return a.key < b.key; });
    return texts;
}

bool HasItemNamed(const std::vector<EditorTechTreeItem>& items, std::string_view name)
{
    return std::any_of(items.begin(), items.end(), [&](const EditorTechTreeItem& item) { return item.name == name; });
}
} // namespace EditorTechTrees
