// The runs of rails and their trolleys.
#include "Source/Game/buildings/RailManager.h"

#include "Source/Game/buildings/TrolleyEntity.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <cstdlib>

RailManager::Rails RailManager::FindAt(const World& world, const vec2i& cell)
{
    Rails rails;
    if (!world.IsInside(cell.x, cell.y) || !world.FrontBlockHasProperty(cell.x, cell.y, Prop_rail))
        return rails;
    rails.row = cell.y;
    rails.left = cell.x;
    rails.right = cell.x;
    while (rails.left > 0 && world.FrontBlockHasProperty(rails.left - 1, cell.y, Prop_rail))
        --rails.left;
    while (rails.right + 1 < world.GetWidth() && world.FrontBlockHasProperty(rails.right + 1, cell.y, Prop_rail))
        ++rails.right;
    return rails;
}

int32_t RailManager::CountTrolleys(const Rails& rails)
{
    int32_t count = 0;
    for (const TrolleyEntity* trolley : TrolleyEntity::GetAll())
        if (rails.Contains(trolley->GetCell()))
            ++count;
    return count;
}

TrolleyEntity* RailManager::FindTrolleyFor(const Rails& rails, const vec2i& cell)
{
    TrolleyEntity* best = nullptr;
    int32_t bestDistance = 0;
    for (TrolleyEntity* trolley : TrolleyEntity::GetAll())
    {
        if (!rails.Contains(trolley->GetCell()))
            continue;
        const int32_t distance = std::abs(trolley->GetCell().x - cell.x);
        if (!best || distance < bestDistance)
        {
            best = trolley;
            bestDistance = distance;
        }
    }
    return best;
}
