// The vampire guards' placement: the pending flag the spawn tables set and the creature block
// saves, the guards of a new world at the level portal and the portal areas (single play) or with
// the shard numbers (second network layer), the spawn-cell search over pasted cells, and the
// repair of the recipe assignment after a load.
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CellFloodSearch.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/VampireGuard.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Each constant here exists for its side effect: the registration call runs during static
// initialisation and the comma expression then yields true. Together they form the path of a
// request: the reader sets the pending flag, the hook turns the flag into guards, the state pair
// carries it through a save, and the reset clears it.
[[maybe_unused]] const bool s_guardSpawnReader =
    (MonstersManager::RegisterSpawnReader(VampireGuard::kKind, &VampireGuard::RequestSpawn), true);
[[maybe_unused]] const bool s_guardSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::NotOnBiome, 92, &VampireGuard::UpdateSpawn), true);
[[maybe_unused]] const bool s_guardSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateVampireGuard,
                                         SaveVersion::kVampireGuardSpawnStateAbove, &VampireGuard::SaveSpawnState,
                                         &VampireGuard::LoadSpawnState),
     true);
// The flag is static and so outlives a world. Without this reset a request left over from one game
// would place guards in the next.
[[maybe_unused]] const bool s_guardNewGame =
    (MonstersManager::RegisterNewGameReset([] { VampireGuard::SetSpawnPending(false); }), true);

// Both ends are checked, the upper one exclusive: a width of 100 accepts x from 0 to 99. The flood
// search asks this before a cell is queued, so no flag is tested outside the grid.
bool InGrid(const IGameWorld& cells, const vec2i& cell)
{
    return cell.x >= 0 && cell.y >= 0 && cell.x < cells.GetWidth() && cell.y < cells.GetHeight();
}

// The squared distance is enough for ordering, so no root is taken. A cell at (13, 6) with home at
// (10, 2) gives 9 + 16 = 25.
int64_t SquaredToHome(const IGameWorld& cells, const CellPos& cell)
{
    const CellPos home = cells.GetHomeCell();
    const int64_t dx = cell.x - home.x;
    const int64_t dy = cell.y - home.y;
    return dx * dx + dy * dy;
}

// The free box of 3 x 2 cells standing on the ground around the cell.
bool IsSpawnCell(const World* world, const IGameWorld& cells, const vec2i& cell)
{
    // Only the middle column has to offer a standing place; the two side columns need free space
    // but no ground of their own.
    if (!IsStandableCell(world, CellPos{cell.x, cell.y}))
        return false;
    for (int32_t dx = -1; dx <= 1; ++dx)
    {
        const int32_t x = cell.x + dx;
        // Row y and the row above it are tested in each column. For cell (10, 20) that is columns
        // 9 to 11 in rows 19 and 20, six cells in all.
        if (cells.IsCellBlockedAt(x, cell.y) || cells.IsCellBlocked(x, cell.y - 1, false, false, CellPos{x, cell.y}))
            return false;
    }
    return true;
}

// The breadth-first walk over pasted cells from the start; with spawnTest the first spawn cell
// ends it, without it every pasted cell reached is listed.
bool FloodPasted(const World* world, const vec2i& start, bool spawnTest, vec2i* found, std::vector<vec2i>* visited)
{
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!cells || !InGrid(*cells, start))
        return false;
    // The loop below keeps no visited marks of its own, so its end rests on the search not handing
    // out the same cell twice.
    CellFloodSearch search(cells->GetWidth());
    search.Push(start);
    while (!search.IsEmpty())
    {
        const vec2i cell = search.Pop();
        // The flag is tested when a cell is taken out, not when it is queued. A cell that was not
        // pasted is dropped without adding neighbours, which confines the walk to the patch around
        // the start; a start that is not pasted reaches nothing.
        if (!cells->TestCellFlags(cell.x, cell.y, VampireGuard::kCellPasted))
            continue;
        if (visited)
            visited->push_back(cell);
        if (spawnTest && IsSpawnCell(world, *cells, cell))
        {
            if (found)
                *found = cell;
            return true;
        }
        // All eight neighbours are queued, so two pasted patches that touch only at a corner count
        // as one.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const vec2i n(cell.x + dx, cell.y + dy);
                if ((dx != 0 || dy != 0) && InGrid(*cells, n))
                    search.Push(n);
            }
    }
    // Without spawnTest this is the normal end, so a caller that wants the list must read visited
    // and not the result.
    return false;
}

// The pointers lead into the world's own recipe list and hold only while that list is not resized.
// A world without a list gives an empty result.
std::vector<Recipe*> PortalBlockRecipes(World& world)
{
    std::vector<Recipe*> out;
    if (std::vector<Recipe>* recipes = GroundShaping::Recipes(&world))
        for (Recipe& recipe : *recipes)
        {
            std::string group(recipe.searchGroup.Text().c_str());
            // Only A to Z are folded, independent of the locale, so "Portal_Block" in the data
            // matches the lower-case group name.
            std::transform(group.begin(), group.end(), group.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            if (group == VampireGuard::kPortalBlockGroup)
                out.push_back(&recipe);
        }
    return out;
}

// A level with a room schema gets no recipe guards: both SpawnGuards and RepairAssignment stop on
// this.
bool HasRoomSchema()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level && !level->GetText("params/rooms_generator/schema").empty();
}

VampireGuard* MakeGuard(const vec2i& cell)
{
    Creature* made = MonstersManager::Instance()->CreateCreature(String(VampireGuard::kKind), cell, true, nullptr);
    // The cast gives null both when nothing was created and when the kind produced another class,
    // so callers have to test the result.
    return dynamic_cast<VampireGuard*>(made);
}

vec2i CellOfEntity(const ItemEntity& entity)
{
    const GameObject& object = entity;
    const vec2i cell = object.GetTransform()->GetCell();
    return cell;
}
} // namespace

void VampireGuard::RequestSpawn(const TiXmlElement* spawn)
{
    (void)spawn;
    // The entry's content is not read, and several entries still lead to a single placement
    // because they set the same flag.
    s_spawnPending = true;
}

void VampireGuard::UpdateSpawn(float dt)
{
    (void)dt;
    if (!s_spawnPending)
        return;
    // Cleared before the placing, so a world where no cell is found is not searched again on every
    // update. Of the two calls below at most one does anything, since they test the network role
    // in opposite ways.
    s_spawnPending = false;
    SpawnGuards();
    SpawnGuardsHlk();
}

bool VampireGuard::SaveSpawnState(IByteStream& stream) { return FileUtils::WriteRaw8(stream, s_spawnPending ? 1 : 0); }

bool VampireGuard::LoadSpawnState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // Versions from kVampireGuardRecordsMissing up to, but not including, kVampireGuardRecords
    // have no byte here. Reading one anyway would take it from whatever follows and shift the rest
    // of the load.
    if (version < SaveVersion::kVampireGuardRecordsMissing || version >= SaveVersion::kVampireGuardRecords)
    {
        uint8_t pending = 0;
        if (!FileUtils::ReadRaw8(stream, pending))
        {
            s_spawnPending = false;
            return false;
        }
        s_spawnPending = pending != 0;
    }
    // The repair counts the guards the manager already holds, so the creatures must be loaded by
    // now; otherwise every recipe not yet obtained would look unguarded.
    RepairAssignment();
    return true;
}

bool VampireGuard::FindSpawnCell(const World* world, const vec2i& start, vec2i& out)
{
    return FloodPasted(world, start, true, &out, nullptr);
}

void VampireGuard::SpawnGuards()
{
    World* world = CurrentWorld;
    IGameWorld* cells = IGameWorld::OfMutable(world);
    if (!world || !cells || NetworkHelper::IsHLKClient() || HasRoomSchema())
        return;
    const std::vector<Recipe*> recipes = PortalBlockRecipes(*world);
    const size_t n = recipes.size();
    std::vector<CellPos> areas = GroundShaping::PortalAreas(*world);
    std::vector<vec2i> found;
    if (n >= 1)
    {
        const std::vector<ItemEntity*> portals = cells->CollectItemEntities(Prop_level_portal);
        if (!portals.empty() && portals.front())
        {
            const vec2i at = CellOfEntity(*portals.front());
            // The portal's own cell goes in first and without a spawn-cell test, so the first
            // recipe's guard stands at the portal.
            found.push_back(at);
            if (!areas.empty())
            {
                std::vector<vec2i> visited;
                // Areas in the same pasted patch as the portal are removed, as the guard at the
                // portal already covers that patch.
                FloodPasted(world, at, false, nullptr, &visited);
                areas.erase(std::remove_if(areas.begin(), areas.end(),
                                           [&visited](const CellPos& c) {
                                               return std::find(visited.begin(), visited.end(), vec2i(c.x, c.y)) !=
                                                      visited.end();
                                           }),
                            areas.end());
            }
        }
    }
    // The shuffle has to come before the stable sort: areas equally far from home then keep a
    // random order among themselves.
    ShuffleList(areas);
    std::stable_sort(areas.begin(), areas.end(), [cells](const CellPos& a, const CellPos& b) {
        return SquaredToHome(*cells, a) < SquaredToHome(*cells, b);
    });
    // The list ascends and is taken from the back, so the farthest area comes first: of squared
    // distances 4, 25 and 100 the one with 100 is used first. An area without a spawn cell is
    // dropped and the next nearer one tried.
    while (!areas.empty() && found.size() < n)
    {
        const CellPos from = areas.back();
        areas.pop_back();
        vec2i cell;
        if (FindSpawnCell(world, vec2i(from.x, from.y), cell))
            found.push_back(cell);
    }
    if (found.empty())
        return;
    VampireGuard* last = nullptr;
    // Recipes beyond the number of cells go to the guard made last. With five recipes and three
    // cells, the first two guards carry one recipe each and the third carries three.
    for (size_t i = 0; i < n; ++i)
    {
        VampireGuard* guard = nullptr;
        if (i < found.size())
        {
            guard = MakeGuard(found[i]);
            if (guard)
                last = guard;
        }
        else
            guard = last;
        if (!guard)
            continue;
        guard->m_guardedRecipes.emplace_back(recipes[i]->name.Text().c_str());
        guard->AddTag(HashString(kGuardianTag));
    }
}

void VampireGuard::SpawnGuardsHlk()
{
    World* world = CurrentWorld;
    IGameWorld* cells = IGameWorld::OfMutable(world);
    if (!world || !cells || !NetworkHelper::IsHLKClient())
        return;
    std::vector<CellPos> areas = GroundShaping::PortalAreas(*world);
    // The order is the reverse of the one in SpawnGuards: descending, so taking from the back
    // gives the area nearest to home first.
    std::stable_sort(areas.begin(), areas.end(), [cells](const CellPos& a, const CellPos& b) {
        return SquaredToHome(*cells, a) > SquaredToHome(*cells, b);
    });
    std::vector<vec2i> found;
    while (!areas.empty() && found.size() < static_cast<size_t>(kHlkGuards))
    {
        const CellPos from = areas.back();
        areas.pop_back();
        vec2i cell;
        if (FindSpawnCell(world, vec2i(from.x, from.y), cell))
            found.push_back(cell);
    }
    if (found.empty())
        return;
    VampireGuard* last = nullptr;
    // All ten numbers are handed out however few cells were found. With four cells the guards
    // carry 1, 2 and 3, and the fourth carries 4 to 10. Numbers start at 1 and cells at 0, hence
    // the k - 1.
    for (int32_t k = 1; k <= kHlkGuards; ++k)
    {
        VampireGuard* guard = nullptr;
        if (static_cast<size_t>(k) <= found.size())
        {
            guard = MakeGuard(found[static_cast<size_t>(k - 1)]);
            if (guard)
                last = guard;
        }
        else
            guard = last;
        if (guard)
            guard->m_lootSkins.push_back(k);
    }
}

void VampireGuard::RepairAssignment()
{
    World* world = CurrentWorld;
    if (!world || NetworkHelper::IsHLKClient() || HasRoomSchema())
        return;
    std::vector<VampireGuard*> unassigned;
    std::vector<VampireGuard*> assigned;
    // Guards that are gone are left out, so a recipe carried only by such a guard counts as
    // missing below.
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* guard = dynamic_cast<VampireGuard*>(creature); guard && !guard->IsGone())
            (guard->m_guardedRecipes.empty() ? unassigned : assigned).push_back(guard);
    // The portal level is restored before the recipes are dealt out, because the fallback further
    // down needs a portal to place a guard at.
    if (!GameSession::IsBiome() && !LevelPortal::Find(world))
    {
        CoreServices::Log(CoreServices::kWarning, kMissingPortalWarning);
        if (s_portalLevelLoader)
            s_portalLevelLoader(*world);
    }
    std::vector<std::string> missing;
    // A recipe needs a guard only while it is neither available nor ever crafted; those already
    // carried by a living guard are struck off next.
    for (const Recipe* recipe : PortalBlockRecipes(*world))
        if (!recipe->IsAvailable() && recipe->craftedCount == 0)
            missing.emplace_back(recipe->name.Text().c_str());
    for (const VampireGuard* guard : assigned)
        for (const std::string& name : guard->m_guardedRecipes)
            missing.erase(std::remove(missing.begin(), missing.end(), name), missing.end());
    if (missing.empty())
        return;
    if (!unassigned.empty())
    {
        // Guards with empty hands are served first, in turn: with five missing recipes and two
        // such guards, one gets the first, third and fifth and the other the second and fourth.
        for (size_t i = 0; i < missing.size(); ++i)
            unassigned[i % unassigned.size()]->m_guardedRecipes.push_back(missing[i]);
        return;
    }
    // With no guard left at all, a single new one at the portal takes everything that is missing.
    if (assigned.empty())
        if (const LevelPortal* portal = LevelPortal::Find(world))
            if (VampireGuard* guard = MakeGuard(portal->GetTransform()->GetCell()))
                assigned.push_back(guard);
    if (assigned.empty())
        return;
    // Here the recipes are added to what the guards already carry, again in turn.
    for (size_t i = 0; i < missing.size(); ++i)
    {
        VampireGuard* guard = assigned[i % assigned.size()];
        guard->m_guardedRecipes.push_back(missing[i]);
        guard->AddTag(HashString(kGuardianTag));
    }
}
