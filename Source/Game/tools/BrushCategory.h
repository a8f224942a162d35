// The brush categories of the rooms editor: named groups of block types (and resource entries) in
// one list that the editors share. A category may carry a cleanup callback, run before the
// categories are deleted.
#pragma once

#include "Source/Game/tools/SimpleResourceData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BlockType;

namespace Editor
{
struct BrushCategory
{
    // The text of the blocks' "editor" property.
    std::string name;
    // Every block type of the category, in the order of the world's block table.
    std::vector<BlockType*> blocks;
    // The blocks the brushes window shows; it refills the list every frame by its filter.
    std::vector<BlockType*> shown;
    std::vector<SimpleResourceData> resources;
    std::vector<SimpleResourceData> extraResources;
    // Run once with the category just before it is deleted; may be empty.
    std::function<void(BrushCategory&)> cleanup;
};

// The shared list; each category is owned by the list and deleted by ClearBrushCategories.
std::vector<BrushCategory*>& BrushCategories();
// Runs every category's cleanup callback (in list order), then deletes every category and empties
// the list; the blocks count as not loaded again.
void ClearBrushCategories();
// Whether the brushes window loaded the editor's blocks into the shared list since it was last
// cleared: blocks without the property "editor" leave the list empty, and loading them again
// every frame (with the water made anew for the block table) would find nothing more.
bool& BrushBlocksLoaded();
// The world's block table after the editor's blocks were loaded into it (the caller's part: the
// item templates and block table replaced with the blocks that have the property "editor", and
// what looks block types up by index made anew).
using BrushBlockLoader = std::function<const std::vector<std::shared_ptr<BlockType>>&()>;
// Nothing when the list holds categories: the loader is not called. Otherwise the loader runs and
// every block of the table with the property "editor" goes into the category named by its value,
// the categories made in the order of their first block and their names compared exactly.
void BuildBrushCategories(std::vector<BrushCategory*>& categories, const BrushBlockLoader& load);
} // namespace Editor
