// The shared list of brush categories.
#include "Source/Game/tools/BrushCategory.h"

#include "Source/Game/world/BlockType.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <memory>

namespace Editor
{
// Keeps one list of categories for the whole program and groups blocks by the text of their
// Prop_editor property. BuildBrushCategories allocates the categories, and ClearBrushCategories
// deletes those in the shared list and resets the loaded flag. Blocks are held as plain pointers,
// so their owner must outlive the categories.
std::vector<BrushCategory*>& BrushCategories()
{
    static std::vector<BrushCategory*> s_categories;
    return s_categories;
}

bool& BrushBlocksLoaded()
{
    static bool s_loaded = false;
    return s_loaded;
}

void ClearBrushCategories()
{
    BrushBlocksLoaded() = false;
    std::vector<BrushCategory*>& categories = BrushCategories();
    // Every callback runs before any category goes, so that a callback may still look at the
    // others.
    for (BrushCategory* category : categories)
        if (category && category->cleanup)
            category->cleanup(*category);
    for (BrushCategory* category : categories)
        delete category;
    categories.clear();
}

// Fills only an empty list, so a second call adds no duplicates. Categories stand in the order in
// which their names first appear among the blocks.
void BuildBrushCategories(std::vector<BrushCategory*>& categories, const BrushBlockLoader& load)
{
    if (!categories.empty() || !load)
        return;
    for (const std::shared_ptr<BlockType>& block : load())
    {
        if (!block || !block->HasProperty(Prop_editor))
            continue;
        const std::string name(block->properties.GetString(Prop_editor).c_str());
        auto found = std::find_if(categories.begin(), categories.end(),
                                  [&name](const BrushCategory* category) { return category->name == name; });
        if (found == categories.end())
        {
            // The push_back may move the vector's storage and invalidate found, so it is set again
            // to the new last element.
            auto* category = new BrushCategory();
            category->name = name;
            categories.push_back(category);
            found = categories.end() - 1;
        }
        (*found)->blocks.push_back(block.get());
    }
}
} // namespace Editor
