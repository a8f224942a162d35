// Fuzz target: a technology-tree file of the world editor, read as the editor reads
// "data/*_techtree.csv" (every resource name known). A tree holds at most four rows, every cell
// lies inside it, its last column links to none, and writing it and reading it back settles on
// the same text.
// fuzz-link: game
#include "Source/Game/editor/EditorTechTrees.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <string>

namespace
{
using fuzzsupport::Check;

const Editor::SimpleResourceData* AnyResource(const std::string& name)
{
    static Editor::SimpleResourceData s_entry;
    s_entry.name = name;
    return &s_entry;
}

std::string Settle(const std::string& text)
{
    EditorTechTreeFile tree;
    EditorTechTrees::ReadTree(text, tree, &AnyResource);
    return EditorTechTrees::FormatTree(tree);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const std::string text(reinterpret_cast<const char*>(data), size);
    EditorTechTreeFile tree;
    EditorTechTrees::ReadTree(text, tree, &AnyResource);
    Check(tree.rows >= 0 && tree.rows <= EditorTechTrees::kMaxRows && tree.columns >= 0);
    for (const EditorTechTreeCell& cell : tree.cells)
    {
        Check(cell.column < tree.columns && cell.row < tree.rows);
        Check(cell.column != tree.columns - 1 || !cell.forward);
    }
    const std::string once = Settle(EditorTechTrees::FormatTree(tree));
    Check(Settle(once) == once);
    // Inserting and deleting a column keeps the cells inside the tree.
    if (tree.columns > 0)
    {
        EditorTechTrees::InsertColumn(tree, tree.columns / 2);
        EditorTechTrees::DeleteColumn(tree, tree.columns - 1);
        for (const EditorTechTreeCell& cell : tree.cells)
            Check(cell.column >= 0 && cell.column < tree.columns);
    }
    return 0;
}
