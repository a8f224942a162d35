// The technology-tree files of the world editor: a tree file is a grid whose text lines are the
// columns, each of up to four cells separated by ";" (the rows from the top). A cell is, in order:
// optional marks "<" (link up), ">" (link down) and "!" (no link to the next column), an optional
// "level:" with a number, a "|", then the technology's name and the names of the resources it
// opens, separated by ",". This file reads trees, writes them back in the same grammar, inserts
// and deletes columns, and reads the English technology texts the editor shows beside them.
#pragma once

#include "Source/Game/editor/EditorRecords.h"
#include "Source/Game/tools/KeyValModString.h"
#include "Source/Game/tools/SimpleResourceData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace EditorTechTrees
{
// The rows a column holds at most.
constexpr int32_t kMaxRows = 4;
// The names of the files a mod's data folder holds trees in.
constexpr const char* kTreePattern = "data/*_techtree.csv";
constexpr const char* kTextsFile = "lang/tech_locale.csv";

// Finds a resource's picker entry by exact name; null when there is none.
using ResourceLookup = std::function<const Editor::SimpleResourceData*(const std::string& name)>;

// "empty_%1_%2" with the column + 1 and the row + 1.
std::string PlaceholderName(int32_t column, int32_t row);
// One cell text of column and row; the title of a technology comes from the game's technology
// texts, the resources from the lookup (unknown names are dropped).
EditorTechTreeCell ReadCell(std::string_view text, int32_t column, int32_t row, const ResourceLookup& resources);
// The cell in the file's grammar; a placeholder is empty.
std::string FormatCell(const EditorTechTreeCell& cell);

// The tree of a file's text: a line per column (the last line counts when it is not empty),
// the first four cells of each line; the last column links to none.
void ReadTree(const std::string& text, EditorTechTreeFile& tree, const ResourceLookup& resources);
// The text of a tree: per column one line of its rows' cells separated by ";", each line ended by
// "\r\n"; a missing cell is written empty.
std::string FormatTree(const EditorTechTreeFile& tree);

// The path of a tree file of the open mod ("data/" and the name for the game's own data).
std::string TreePath(const std::string& openMod, const std::string& fileName);
// Reads one file; an empty tree when it cannot be read.
void ReadTreeFile(EditorTechTreeFile& tree, const std::string& fileName, const std::string& openMod,
                  const ResourceLookup& resources);
// Writes every changed tree into the open mod's data folder (through NAME.tmp, the old file kept
// as NAME.bak) and clears the changed flags of the tree and its cells; a tree that could not be
// written keeps its flags. False when any could not be written.
bool SaveTrees(std::vector<EditorTechTreeFile>& trees, const std::string& openMod);

// An empty column at a: the columns from a on move one right (their placeholders renamed), the
// column before links on, and four new placeholders fill it.
void InsertColumn(EditorTechTreeFile& tree, int32_t a);
// Column a removed: the later columns move one left (their placeholders renamed); when a was the
// last column, the one before it no longer links on.
void DeleteColumn(EditorTechTreeFile& tree, int32_t a);

// The technology texts of the game ("lang/tech_locale.csv") and then of the open mod, each record
// tagged with its source's mod name, sorted by key.
std::vector<Editor::KeyValModString> ReadTexts(const std::string& openMod);

// Whether any item of the list has that name.
bool HasItemNamed(const std::vector<EditorTechTreeItem>& items, std::string_view name);
} // namespace EditorTechTrees
