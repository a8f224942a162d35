// The furniture-upgrade pastime: an idle dwarf takes a job to turn a bed or a table of the colony
// into the next better kind, at most twice between two world starts for the whole colony.
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/HashString.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace
{
// The upgrade orders, worst first.
constexpr std::array<const char*, 4> kFurnitureBedOrder{"bed_leaves", "bed", "bed_02", "bed_chic"};
constexpr std::array<const char*, 3> kFurnitureTableOrder{"table_wooden", "table_expensive", "table_normal_01"};

template <size_t N>
const BlockType* FurnitureNextInOrder(const World& world, const BlockType& type,
                                      const std::array<const char*, N>& order)
{
    size_t at = N;
    for (size_t i = 0; i < N; ++i)
        if (HashString(order[i]) == type.name)
            at = i;
    for (size_t i = at + 1; i < N; ++i)
    {
        const int32_t index = world.FindBlockTypeIndex(HashString(order[i]));
        const BlockType* better = index >= 0 ? world.GetBlockType(index) : nullptr;
        if (!better)
            continue;
        // The block's item resource: the first resource that builds it.
        const Recipe* recipe = nullptr;
        for (const VoduvResource& item : world.GetResources())
            if (item.blockIndex == index)
            {
                recipe = item.GetRecipe();
                break;
            }
        if (!recipe || !recipe->allowed)
            continue;
        return recipe->IsAvailable() ? better : nullptr;
    }
    return nullptr;
}

// The next better bed or table of the block type that can be built; null when there is none.
const BlockType* FurnitureBetterKind(const World& world, const BlockType* type)
{
    if (!type)
        return nullptr;
    if (type->HasProperty(Prop_table))
        return FurnitureNextInOrder(world, *type, kFurnitureTableOrder);
    if (type->HasProperty(Prop_bed))
        return FurnitureNextInOrder(world, *type, kFurnitureBedOrder);
    return nullptr;
}
} // namespace

// Pastime kind 5: an upgrade job (0x1000) at a random bed or
// table the dwarf may act at, on a shown cell, that has a better kind that can be built; at
// most twice for the whole colony between two world starts.
void Worker::StartFurnitureUpgrade()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    if (s_furnitureUpgrades >= 2 || !world || !blocks)
        return;
    std::vector<CellPos> cells;
    blocks->CollectCellsWithProperty(Prop_table, cells);
    blocks->CollectCellsWithProperty(Prop_bed, cells);
    std::vector<CellPos> kept;
    for (const CellPos& cell : cells)
    {
        const bool mayAct =
            GameSession::ActsAtAnyCell() || GameSession::CanActAtCellOf(world->GetCellPlayer(cell.x, cell.y));
        if (mayAct && world->IsInside(cell) && !world->IsCellHidden(cell) &&
            FurnitureBetterKind(*world, world->GetFrontBlock(cell.x, cell.y)))
            kept.push_back(cell);
    }
    for (size_t n = kept.size(); n >= 2; --n)
        std::swap(kept[n - 1], kept[static_cast<size_t>(std::rand()) % n]);
    if (kept.empty())
        return;
    ++s_furnitureUpgrades;
    const CellPos cell = kept[static_cast<size_t>(std::rand()) % kept.size()];
    AIManager::Candidate candidate;
    candidate.worker = this;
    candidate.task = Ref<CharTask>(new CharTask(cell.x, cell.y, CharTask::kInstanceWork));
    candidate.goal = cell;
    candidate.hasResources = true;
    TakeTask(candidate);
}
