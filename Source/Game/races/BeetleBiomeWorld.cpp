// The beetle biome's world operations.
#include "Source/Game/races/BeetleBiomeWorld.h"

#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

void BeetleBiomeWorld::BreakBlock(World* world, const vec2i& cell)
{
    if (world && world->IsInside(cell.x, cell.y))
        world->CrashBlock(cell.x, cell.y, -1, 0, 0, false, true);
}

void BeetleBiomeWorld::ClearFrontBlock(World* world, const vec2i& cell, bool masks)
{
    if (!world || !world->IsInside(cell.x, cell.y))
        return;
    // Index -1 stands for an empty front cell, so the back block is left as it was.
    world->SetFrontBlock(cell.x, cell.y, -1, false);
    if (masks)
        world->UpdateNeighbourMasks(cell.x, cell.y);
}

BeetleEgg* BeetleBiomeWorld::CreateEgg(World* world, const vec2i& cell)
{
    // Without a world the item stays null, so the next statement never reaches through a null
    // world.
    Item* item = world ? world->FindItemWithProperty(Prop_beetle_egg) : nullptr;
    // The cast gives null both when no entity is made and when the one made is of another class.
    return item ? dynamic_cast<BeetleEgg*>(world->CreateItemEntity(item, CellPos{cell.x, cell.y}, nullptr, -1))
                : nullptr;
}

ItemEntity* BeetleBiomeWorld::CreateLooseEntity(World* world, Item* item)
{
    return world && item ? world->CreateItemEntity(item, InvalidCellPosition, nullptr, -1) : nullptr;
}

bool BeetleBiomeWorld::HasEntityAt(const World* world, const vec2i& cell)
{
    return world && world->FindItemEntityAt(CellPos{cell.x, cell.y}, 0) != nullptr;
}

int32_t BeetleBiomeWorld::PlacementAt(const World* world, const vec2i& cell)
{
    return world ? world->CheckPlacement(CellPos{cell.x, cell.y}, false, false) : 0;
}

const BlockType* BeetleBiomeWorld::BlockAt(const World* world, const vec2i& cell)
{
    if (!world || !world->IsInside(cell.x, cell.y))
        return nullptr;
    const BlockType* block = world->GetFrontBlock(cell.x, cell.y);
    // The result is still null when the cell has neither block, so callers must test it.
    return block ? block : world->GetBackBlock(cell.x, cell.y);
}

void BeetleBiomeWorld::RevealAround(World* world, const vec2i& cell, int32_t radius)
{
    if (world)
        world->RevealCells(CellPos{cell.x, cell.y}, radius);
}

vec2i BeetleBiomeWorld::StartPointOf(const World* world, int32_t player)
{
    // With two start points, players 0 and 1 pass, while -1 and 2 get (0, 0). A caller cannot tell
    // that answer from a real start at (0, 0) and has StartPointCount to ask first.
    if (!world || player < 0 || static_cast<size_t>(player) >= world->GetStartPoints().size())
        return vec2i(0, 0);
    const CellPos& start = world->GetStartPoints()[static_cast<size_t>(player)];
    return vec2i(start.x, start.y);
}

size_t BeetleBiomeWorld::StartPointCount(const World* world) { return world ? world->GetStartPoints().size() : 0; }

const std::vector<WorldArea>& BeetleBiomeWorld::Areas(World* world)
{
    // The function returns a reference, so the empty list has to outlive the call; a local one
    // would dangle.
    static const std::vector<WorldArea> s_none;
    return world ? world->GetAreas() : s_none;
}
