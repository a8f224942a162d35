// The shared list of brush categories.
#include "Source/Game/tools/BrushCategory.h"

namespace Editor
{
std::vector<BrushCategory*>& BrushCategories()
{
    static std::vector<BrushCategory*> s_categories;
    return s_categories;
}

void ClearBrushCategories()
{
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
} // namespace Editor
