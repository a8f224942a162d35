// The black fluffies' spawner: the search for dark, supported wall cells, the spawn when a dwarf
// stands at the spawn distance, and the spawner's saved state in the creature block.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/races/BlackFluffy.h"
#include "Source/Game/render/StaticLightsTree.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <string>

namespace
{
// The species' hooks, at the places of the creature registry's fixed orders.
[[maybe_unused]] const bool s_fluffySpawnReader =
    (MonstersManager::RegisterSpawnReader(BlackFluffy::kKind, &BlackFluffy::LoadSpawnParams), true);
// The frame hook runs while spawning is on, the first of its group.
[[maybe_unused]] const bool s_fluffySpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 10, &BlackFluffy::UpdateSpawning), true);
// Every file reaches the hook; the hook itself reads the versions that carry the state.
[[maybe_unused]] const bool s_fluffySpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateBlackFluffy, 0, &BlackFluffy::SaveSpawnState,
                                         &BlackFluffy::LoadSpawnState),
     true);

// Serves two different tests: the crowding check asks for less than a squared radius, the dwarf
// trigger for exact equality. Whole numbers make that equality reliable.
int64_t SpawnSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The spawner's line with "%1" as the kind.
void TellSpawner(const char* line, int32_t category)
{
    // A copy is needed because ReplaceArg changes the text in place; the spawn line becomes
    // "black_fluffy spawn."
    std::string text = line;
    ReplaceArg(text, BlackFluffy::kKind);
    DwarfNotices::AddMessage(String(text.c_str()), -1, category);
}

// Something below holds a fluffy up: a "stayon" front block, a blocked cell, or a "stayon" entity.
bool IsSupported(World& world, const vec2i& cell)
{
    // Rows grow downwards, so the support is looked for one row further on. A cell in the bottom
    // row has none.
    const int32_t below = cell.y + 1;
    if (!world.IsInside(cell.x, below))
        return false;
    if (const BlockType* block = world.GetFrontBlock(cell.x, below); block && block->stayon)
        return true;
    // The cell itself is passed as the origin, so the block is judged for something coming from
    // above.
    if (world.IsCellBlocked(cell.x, below, false, false, CellPos{cell.x, cell.y}))
        return true;
    const ItemEntity* entity = world.FindItemEntityAt(CellPos{cell.x, below}, Prop_stayon);
    return entity != nullptr;
}

// The search's candidates, kept so that steady frames allocate nothing.
std::vector<vec2i> s_fluffyCells;
} // namespace

void BlackFluffy::LoadSpawnParams(const TiXmlElement* element)
{
    if (element)
    {
        s_spawner.spawnTime = XmlParam::ReadFloat(element, "params/spawn_time", 0.0f);
        s_spawner.spawnPlace = XmlParam::ReadInt(element, "params/spawn_place", 0);
        s_spawner.spawnRadius = XmlParam::ReadInt(element, "params/spawn_radius", 0);
        s_spawner.maxCount = XmlParam::ReadInt(element, "params/max_count", 0);
        s_spawner.spawnRadius1 = XmlParam::ReadInt(element, "params/spawn_radius1", 0);
    }
    // Outside the null check, so a call without an element restarts the countdown as well. A saved
    // timer survives only if LoadSpawnState runs after this.
    s_spawner.timer = s_spawner.spawnTime;
}

// ---- The spawn state ----

bool BlackFluffy::SaveSpawnState(IByteStream& stream)
{
    // Each write stands before "&& ok", so the later ones are still made after a failure and only
    // the result remembers it. The order must match LoadSpawnState. The five parameters are not
    // saved; they come from the definition.
    bool ok = FileUtils::WriteInt(stream, s_spawner.position.x);
    ok = FileUtils::WriteInt(stream, s_spawner.position.y) && ok;
    ok = FileUtils::WriteRaw8(stream, s_spawner.pending ? 1 : 0) && ok;
    ok = FileUtils::WriteFloat32(stream, s_spawner.timer) && ok;
    ok = FileUtils::WriteInt(stream, kPlaceholder) && ok;
    return ok;
}

bool BlackFluffy::LoadSpawnState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The project's own files written before the species hold none: the fresh state stays.
    if (version >= SaveVersion::kNightSpawnStatesMissing && version < SaveVersion::kNightSpawnStates)
        return true;
    // Read into locals first, so a stream that ends early leaves the spawner as it was instead of
    // half replaced.
    vec2i position;
    uint8_t pending = 0;
    float timer = 0.0f;
    int32_t placeholder = 0;
    // The placeholder is read although its value is dropped: skipping it would leave the stream
    // short of the data that follows the record.
    if (!FileUtils::ReadInt(stream, position.x) || !FileUtils::ReadInt(stream, position.y) ||
        !FileUtils::ReadRaw8(stream, pending) || !FileUtils::ReadFloat32(stream, timer) ||
        !FileUtils::ReadInt(stream, placeholder))
        return false;
    s_spawner.position = position;
    s_spawner.pending = pending != 0;
    s_spawner.timer = timer;
    return true;
}

// ---- The frame ----

bool BlackFluffy::IsCellUnlit(const vec2i& cell)
{
    // Without a world the cell counts as lit, which keeps anything from being spawned there.
    World* world = CurrentWorld;
    if (!world)
        return false;
    const float size = static_cast<float>(world->GetCellSize());
    // Half a cell is added to reach the middle: with cells of 64 units, column 3 gives 224.
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    const Color3i dynamic = world->GetDynamicLightColor(centre);
    const Color3i fixed = world->GetStaticLightsTree().ColorAt(*world, centre);
    const auto channel = [](int32_t a, int32_t b) { return std::clamp(a + b, 0, 255); };
    // Each channel is the clamped sum of both kinds of light, and all three must be 0. A value of
    // 1 in a single channel already makes the cell lit; a negative sum counts as dark.
    return channel(dynamic.r, fixed.r) == 0 && channel(dynamic.g, fixed.g) == 0 && channel(dynamic.b, fixed.b) == 0;
}

void BlackFluffy::FindSpawnCells(std::vector<vec2i>& out)
{
    // Emptied before the world check, so that a caller reusing its list never sees cells from an
    // earlier search.
    out.clear();
    World* world = CurrentWorld;
    if (!world)
        return;
    const Houses* houses = world->GetHouses();
    const MonstersManager* registry = MonstersManager::InstanceIfExists();
    // The comparison below is strict, so a creature exactly at this distance is far enough: with a
    // radius of 4, a squared distance of 16 passes and 15 does not. A radius of 0 excludes
    // nothing.
    const int64_t apartSq = static_cast<int64_t>(s_spawner.spawnRadius1) * s_spawner.spawnRadius1;
    // The search starts spawn_place rows above the horizon: horizon row 40 and 10 give row 30. The
    // clamp keeps the first row inside the world when the value exceeds the horizon row.
    const int32_t firstRow = std::max(0, world->GetHorizonRow() - s_spawner.spawnPlace);
    // The bottom row is left out, since IsSupported needs a row below the cell.
    for (int32_t y = firstRow; y < world->GetHeight() - 1; ++y)
        for (int32_t x = 0; x < world->GetWidth(); ++x)
        {
            // Only cells with nothing but a back wall qualify, and hidden ones are passed over.
            if (!world->HasBackOnly(x, y) || world->TestCellFlags(x, y, CellFlags::kHidden))
                continue;
            if (houses && houses->FindRoomAt(CellPos{x, y}))
                continue;
            const vec2i cell(x, y);
            if (!IsCellUnlit(cell))
                continue;
            if (Water::GetWaterLevel(*world, CellPos{x, y}) > kMaxSpawnWater || !IsSupported(*world, cell))
                continue;
            bool crowded = false;
            // Creatures of any kind count here, not just fluffies. Without a registry no cell is
            // crowded.
            if (registry)
                for (const Creature* creature : registry->GetCreatures())
                    if (creature && SpawnSquaredCells(creature->GetCell(), cell) < apartSq)
                    {
                        crowded = true;
                        break;
                    }
            if (!crowded)
                out.push_back(cell);
        }
}

void BlackFluffy::UpdateSpawning(float dt)
{
    // On a remote client neither the timer nor the pending position moves, so it makes no fluffies
    // of its own.
    if (NetworkHelper::IsRemoteClient())
        return;
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    // While the kind is disabled everything stands still: the countdown pauses and a pending
    // position waits.
    if (!registry || !registry->IsCreatureEnabled(HashString(kKind)))
        return;
    // The timer keeps falling below zero while the maximum is reached, so the next search comes in
    // the first frame after the count drops, not a full spawn time later.
    s_spawner.timer -= dt;
    if (s_spawner.timer <= 0.0f && registry->CountCreaturesOfType(kTypeBlackFluffy) < s_spawner.maxCount)
    {
        // Restarted before the result is known, so a search that finds nothing also waits a whole
        // spawn time. This keeps the scan of the whole map from running every frame.
        s_spawner.timer = s_spawner.spawnTime;
        FindSpawnCells(s_fluffyCells);
        if (s_fluffyCells.empty())
            TellSpawner(kNoPositionLine, kNoPositionCategory);
        else
        {
            const auto pick = Random::Int(static_cast<int32_t>(s_fluffyCells.size()));
            // A newly picked cell replaces one that is still waiting for a dwarf; only one
            // position is ever pending.
            s_spawner.position = s_fluffyCells[static_cast<size_t>(pick)];
            s_spawner.pending = true;
            TellSpawner(kPositionLine, kPositionCategory);
        }
    }
    // Separate from the timer: a picked position stays pending over many frames, and through
    // saving, until a dwarf triggers it or a new pick replaces it.
    if (!s_spawner.pending)
        return;
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return;
    // With a radius of 5 the trigger is 25, met by a dwarf 5 cells straight away or 3 and 4 cells
    // off, but not by one at 4 and 4 (32).
    const int64_t triggerSq = static_cast<int64_t>(s_spawner.spawnRadius) * s_spawner.spawnRadius;
    for (const Worker* dwarf : dwarves->GetWorkers())
    {
        // The dwarf must stand exactly at the spawn distance (squared distances equal).
        if (!dwarf || SpawnSquaredCells(dwarf->GetCell(), s_spawner.position) != triggerSq)
            continue;
        // The cell is tested again because a creature or a light may have arrived since it was
        // picked. The tests run left to right, so the fluffy is made only in a free, dark cell and
        // the line is shown only when it was made.
        if (!registry->FindCreatureAt(s_spawner.position, nullptr) && IsCellUnlit(s_spawner.position) &&
            registry->CreateCreature(String(kKind), s_spawner.position, true, nullptr))
            TellSpawner(kSpawnLine, kPositionCategory);
        // Cleared even when no fluffy was made, so a spoiled position is given up and the next one
        // comes from a new search. Returning here keeps a second dwarf at the same distance from
        // triggering another spawn.
        s_spawner.pending = false;
        return;
    }
}
