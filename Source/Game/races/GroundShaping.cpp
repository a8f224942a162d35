// The world edits and questions of the creatures that shape the ground, over the whole world.
#include "Source/Game/races/GroundShaping.h"

#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/StaticLightsTree.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"

#include <algorithm>
#include <vector>

namespace GroundShaping
{
namespace
{
// The flag of a cell whose block is about to break.
constexpr uint16_t kCellPendingFlag = 0x4;
} // namespace

// The index passed is -1, so the caller names no block; CrashFrontAndBack passes concrete indices
// instead.
void CrashBlock(World& world, const vec2i& cell, bool drop) { world.CrashBlock(cell.x, cell.y, -1, 0, 0, false, drop); }

void CrashFrontAndBack(World& world, const vec2i& cell)
{
    // Both indices are read before the first crash. Breaking the front block can change the cell,
    // and the second crash has to name the block that stood at the back beforehand.
    const int32_t front = world.GetFrontBlockIndex(cell.x, cell.y);
    const int32_t back = world.GetBackBlockIndex(cell.x, cell.y);
    world.CrashBlock(cell.x, cell.y, front, 0, 0, false, true);
    world.CrashBlock(cell.x, cell.y, back, 0, 0, false, true);
}

void SetFrontBlock(World& world, const vec2i& cell, int32_t blockIndex)
{
    world.SetFrontBlock(cell.x, cell.y, blockIndex, true);
}

void SetBackBlock(World& world, const vec2i& cell, int32_t blockIndex)
{
    world.SetBackBlock(cell.x, cell.y, blockIndex);
}

bool BlockHasAnyProperty(const World& world, const vec2i& cell, std::initializer_list<int32_t> properties)
{
    return world.BlockHasAnyProperty(cell.x, cell.y, true, properties);
}

int32_t CheckPlacementHiddenOrWater(const World& world, const vec2i& cell)
{
    return world.CheckPlacement(CellPos{cell.x, cell.y}, true, true);
}

bool IsPlacementReady(int32_t answer) { return answer == World::kJobReady; }

bool FrontBlockHasProperty(const World& world, const vec2i& cell, int32_t property)
{
    return world.FrontBlockHasPropertyAt(CellPos{cell.x, cell.y}, property);
}

const std::vector<DynamicEntity*>& DropResource(World& world, int32_t resourceIndex, const vec2f& point)
{
    // The drop list is the world's to fill; nothing here keeps the entities.
    static std::vector<DynamicEntity*> s_dropped;
    // The list is static and still holds the pointers of the previous call. Emptying it first
    // keeps the result to this drop alone.
    s_dropped.clear();
    return world.DropResources(s_dropped, resourceIndex, 1, point.x, point.y, 0);
}

void AddQuake(World& world, const vec2i& cell)
{
    world.GetBlockEffects().AddEffect(CellPos{cell.x, cell.y}, Ref<BlocksAniEffect>(new BAEQuake(0)));
}

const std::vector<WorldDigRecord>& DigHistory(const World& world) { return world.GetDigHistory(); }

void MarkPendingCell(World& world, const vec2i& cell)
{
    // A cell outside the grid is skipped, so callers may pass the neighbours of an edge cell. The
    // mark and the flag are set as a pair, and CompleteCellMark takes both back.
    if (!world.IsInside(cell.x, cell.y))
        return;
    world.MarkCell(CellPos{cell.x, cell.y}, 0);
    world.SetCellFlags(cell.x, cell.y, kCellPendingFlag);
}

void CompleteCellMark(World& world, const vec2i& cell)
{
    // The same grid test as in MarkPendingCell, so a cell that was never marked there is not
    // touched here either.
    if (!world.IsInside(cell.x, cell.y))
        return;
    world.CompleteCellMark(CellPos{cell.x, cell.y}, 0);
    world.ClearCellFlags(cell.x, cell.y, kCellPendingFlag);
}

void DropOwnBlockResources(World& world, const vec2i& cell)
{
    if (!world.IsInside(cell.x, cell.y))
        return;
    static std::vector<DynamicEntity*> s_ownDrops;
    s_ownDrops.clear();
    // The front block's index is read at the moment of the call, so this has to run while the
    // block still stands; once the cell is emptied, its drops can't be told any more.
    world.DropBlockAtCell(s_ownDrops, cell.x, cell.y, world.GetFrontBlockIndex(cell.x, cell.y), false);
}

void ClearCellFlags(World& world, const vec2i& cell, uint16_t bits)
{
    if (world.IsInside(cell.x, cell.y))
        world.ClearCellFlags(cell.x, cell.y, bits);
}

void RevealCells(World& world, const vec2i& centre, int32_t radius)
{
    world.RevealCells(CellPos{centre.x, centre.y}, radius);
}

void DropResourceAtCell(World& world, const vec2i& cell, int32_t resourceIndex)
{
    if (!world.IsInside(cell.x, cell.y))
        return;
    // The list only takes the world's output. Nothing is handed back, so a caller that needs the
    // entities must use DropResource or DropResourcesAt.
    static std::vector<DynamicEntity*> s_cellDrops;
    s_cellDrops.clear();
    world.DropResourceAtCell(s_cellDrops, cell.x, cell.y, resourceIndex);
}

const std::vector<DynamicEntity*>& DropResourcesAt(World& world, int32_t resourceIndex, int32_t variant, int32_t count,
                                                   const vec2f& point, int32_t restState)
{
    static std::vector<DynamicEntity*> s_pointDrops;
    s_pointDrops.clear();
    return world.DropResourcesAt(s_pointDrops, resourceIndex, variant, count, point.x, point.y, restState);
}

Item* FindItemWithProperty(const World& world, int32_t property) { return world.FindItemWithProperty(property); }

Recipe* FindRecipe(World& world, const std::string& name) { return world.FindRecipe(HashString(name)); }

// The pointer leads to the world's own table, not to a copy: a change made through it changes the
// recipes for the whole game.
std::vector<Recipe>* Recipes(World* world) { return world ? &world->GetRecipes() : nullptr; }

// This too is the world's own list, so adding or erasing a cell here lasts beyond the call.
std::vector<CellPos>& PortalAreas(World& world) { return world.GetLairs(); }

void ForgetBlockInstance(const vec2i& cell)
{
    // Without a manager there are no instances to forget, and asking this way does not need one to
    // exist.
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->OnBlockRemoved(CellPos{cell.x, cell.y}, true);
}

int32_t FindBlockTypeIndex(const World& world, const char* name) { return world.FindBlockTypeIndex(HashString(name)); }

float TimeInDayPhase(const World& world) { return world.GetDayNight().GetClock().phaseTimer; }

int32_t DayPhase(const World& world) { return world.GetDayNight().GetPhase(); }

void FillSiteFloor(World& world, const vec2i& cell)
{
    if (world.IsCellBlockedAt(cell.x, cell.y))
        return;
    world.PlaceBlock(cell.x, cell.y, 0, true);
    Water::SetCellWater(world, CellPos{cell.x, cell.y}, 0);
    world.StampCellTime(world.CellToIndex(cell.x, cell.y), WorldClock);
    // Rows count downward, so y + 1 is the cell below. Both flags go in one call with the combined
    // mask 0x210.
    world.ClearCellFlags(cell.x, cell.y + 1, 0x10 | 0x200);
}

void BuildCreatureBlock(World& world, const vec2i& cell, int32_t blockIndex)
{
    world.BuildBlock(cell.x, cell.y, blockIndex, false, true);
}

std::pair<int32_t, int32_t> LandRowRange(const World& world, int32_t row)
{
    const LevelPrism* prism = LevelPrism::InstanceIfExists();
    // Without an outline, or with an empty one, the whole row counts as land. Both ends are
    // inclusive: a world 100 cells wide gives 0 and 99.
    if (!prism || prism->GetRows() == 0)
        return {0, world.GetWidth() - 1};
    return prism->GetRowRange(row);
}

int32_t ThirdBlockIndex(const World& world, const vec2i& cell) { return world.GetThirdBlockIndex(cell.x, cell.y); }

void CollectHouseCells(const World& world, std::vector<vec2i>& out)
{
    // The cells are appended and the list is not emptied first. Two houses whose centres lead to
    // the same standable cell both add it, so the result can hold duplicates.
    const Houses* houses = world.GetHouses();
    if (!houses)
        return;
    for (const Ref<House>& room : houses->GetRooms())
    {
        if (!room || !room->built)
            continue;
        const CellPos cell = FindNearestStandableCell(&world, room->GetCentreOrStart());
        out.emplace_back(cell.x, cell.y);
    }
}

void CollectBlockCells(const World& world, int32_t property, std::vector<vec2i>& out)
{
    // Every cell of the grid is visited, so the cost grows with the world: 200 by 100 cells means
    // 20000 lookups. Matches are appended to what the list already holds.
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
        {
            const BlockType* front = world.GetFrontBlock(x, y);
            if (front && front->HasPropertyOrBase(property))
                out.emplace_back(x, y);
        }
}

void RemoveTreeAt(World& world, const vec2i& cell)
{
    Trees* trees = world.GetTrees();
    const TreeRec* found = trees ? trees->FindTreeAt(CellPos{cell.x, cell.y}) : nullptr;
    if (!found)
        return;
    // A copy, because the found pointer leads into the registry's data, while the block edits and
    // RemoveTree below still need the position and the height.
    const TreeRec tree = *found;
    // The trunk rises from the root row towards smaller y. A tree rooted in row 50 with height 3
    // empties rows 50, 49 and 48.
    for (int32_t i = 0; i < tree.height; ++i)
        world.SetFrontBlock(tree.x, tree.y - i, -1, true);
    trees->RemoveTree(tree);
}

void PlantTree(World& world, const vec2i& ground, int32_t height)
{
    if (Trees* trees = world.GetTrees())
        trees->PlantTree(CellPos{ground.x, ground.y}, height);
}

// ---- The cave crawlers' questions ----

bool HasBackOnly(const World& world, const vec2i& cell) { return world.HasBackOnly(cell.x, cell.y); }

bool IsOpenSky(World& world, const vec2i& cell)
{
    if (!world.IsInside(cell.x, cell.y))
        return true;
    const WorldCell* at = world.GetCell(cell.x, cell.y);
    // A third-layer block closes the sky whatever the background says, so it is tested first.
    if (at && at->third != -1)
        return false;
    const BackgroundCell* background = world.GetBackgroundCell(cell.x, cell.y);
    // A cell without a background record counts as open, just like one whose record is marked
    // open.
    return !background || background->open != 0;
}

bool IsInsideEntity(const World& world, const vec2i& cell)
{
    return world.FindItemEntityAt(CellPos{cell.x, cell.y}, 0) != nullptr;
}

bool IsCompletelyDark(World& world, const vec2i& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    // The light is sampled at the middle of the cell in world units. With a cell size of 16, cell
    // (2, 3) gives the point (40, 56).
    const vec2f centre(static_cast<float>(cell.x) * size + size / 2.0f,
                       static_cast<float>(cell.y) * size + size / 2.0f);
    const Color3i dynamic = world.GetDynamicLightColor(centre);
    const Color3i fixed = world.GetStaticLightsTree().ColorAt(world, centre);
    const auto channel = [](int32_t a, int32_t b) { return std::clamp(a + b, 0, 255); };
    // Each channel is judged on its own, so a faint light in a single channel is enough to make
    // the cell not dark. A negative sum is held to 0 and counts as dark.
    return channel(dynamic.r, fixed.r) == 0 && channel(dynamic.g, fixed.g) == 0 && channel(dynamic.b, fixed.b) == 0;
}

bool IsHouseCell(const World& world, const vec2i& cell)
{
    const Houses* houses = world.GetHouses();
    if (!houses)
        return false;
    const CellPos at{cell.x, cell.y};
    // Rooms that are not built are passed over, so a cell inside an unfinished room is not a house
    // cell. The search ends at the first house that holds the cell.
    for (const Ref<House>& room : houses->GetRooms())
        if (room && room->built && House::Holds(room->cells, at))
            return true;
    return false;
}

float WorldClockNow() { return WorldClock; }

void PlaceBlockInstance(const vec2i& cell, int32_t blockIndex)
{
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->OnBlockPlaced(CellPos{cell.x, cell.y}, blockIndex, false);
}
} // namespace GroundShaping
