// The brush categories of the rooms editor: named groups of resource entries in one list that the
// editors share. A category may carry a cleanup callback, run before the categories are deleted.
// Stand-in: the brushes window that builds and shows the categories comes with the other editors.
#pragma once

#include "Source/Game/tools/SimpleResourceData.h"

#include <functional>
#include <string>
#include <vector>

namespace Editor
{
struct BrushCategory
{
    std::string name;
    std::vector<SimpleResourceData> resources;
    std::vector<SimpleResourceData> extraResources;
    // Run once with the category just before it is deleted; may be empty.
    std::function<void(BrushCategory&)> cleanup;
};

// The shared list; each category is owned by the list and deleted by ClearBrushCategories.
std::vector<BrushCategory*>& BrushCategories();
// Runs every category's cleanup callback (in list order), then deletes every category and empties
// the list.
void ClearBrushCategories();
} // namespace Editor
