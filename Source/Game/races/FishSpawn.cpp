// The fish's pond spawner: its spawn parameters, one fish at a time into a pond with room, and the
// culling that keeps each pond within its cells / range fish. One state for all fish, not saved.
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Fish.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engLog.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// The species' hooks: its reader of the "fish" spawn entry, and its frame hook, which runs always,
// after the pets' (10) and the animals' (20).
[[maybe_unused]] const bool s_fishSpawnReader =
    (MonstersManager::RegisterSpawnReader("fish", &Fish::LoadSpawnParams), true);
[[maybe_unused]] const bool s_fishSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Always, 30, &Fish::UpdateSpawning), true);

// Ponds are made of cells full of water (5 fifths).
constexpr int32_t kFullWater = 5;

bool IsOneRowHigh(const BlockWaterPond& pond) { return pond.GetMin().y == pond.GetMax().y; }

bool PondHoldsCell(const BlockWaterPond& pond, const vec2i& cell) { return pond.Contains(CellPos{cell.x, cell.y}); }

// The fish of a spawn look and of a cull, and the cull's marks: kept from look to look.
std::vector<Creature*>& SpawnLookFish()
{
    thread_local std::vector<Creature*> t_fish;
    return t_fish;
}
std::vector<Creature*>& CullFishList()
{
    thread_local std::vector<Creature*> t_fish;
    return t_fish;
}
std::vector<uint8_t>& CullMarks()
{
    thread_local std::vector<uint8_t> t_assigned;
    return t_assigned;
}
BlockWaterPond& CullPond()
{
    thread_local BlockWaterPond t_pond;
    return t_pond;
}
} // namespace

void Fish::KeepStorageFor(size_t creatures)
{
    SpawnLookFish().reserve(creatures);
    CullFishList().reserve(creatures);
    CullMarks().reserve(creatures);
    // A cull floods the whole water body of a fish: room for twice the world's water cells.
    const World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid)
        return;
    size_t wet = 0;
    for (int32_t y = 0; y < grid->GetHeight(); ++y)
        for (int32_t x = 0; x < grid->GetWidth(); ++x)
            wet += Water::HasWater(*world, CellPos{x, y}, 1) ? 1 : 0;
    CullPond().KeepRoomFor(wet * 2);
}

Fish::SpawnerState& Fish::Spawner()
{
    static SpawnerState s_state;
    return s_state;
}

void Fish::LoadSpawnParams(const TiXmlElement* node)
{
    SpawnerState& spawner = Spawner();
    spawner.cullTimer = 0.0f;
    if (node)
    {
        spawner.interval = XmlParam::ReadFloat(node, "params/spawn_time", 0.0f);
        spawner.countdown = spawner.interval;
        spawner.range = XmlParam::ReadInt(node, "params/range", 0);
        // Each pond holds its cells / range fish: without a positive range no pond has a measure,
        // so this entry spawns and culls nothing.
        if (spawner.range <= 0)
            engLog::Instance()->Write(engLogMessage(
                engLogWarning, std::string("fish spawn: \"params/range\" is ") + std::to_string(spawner.range) +
                                   ", it must be positive; no fish are spawned or culled"));
    }
    spawner.kinds.clear();
    for (const CatchKind& kind : LoadCatchTable())
        spawner.kinds.push_back(SpawnKind{kind.name, kind.deep});
}

size_t Fish::FindPonds(int32_t stepX, int32_t stepY, int32_t minimum, std::vector<BlockWaterPond>& ponds)
{
    size_t found = 0;
    const World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid || stepX <= 0 || stepY <= 0)
        return found;
    // The taken marks and the pond being flooded keep their storage from look to look: a spawner
    // looks over the whole world each time, and most ponds it floods are too small to keep. A cell
    // is taken in this look when its mark is the look's.
    thread_local std::vector<uint32_t> t_taken;
    thread_local uint32_t t_look = 0;
    thread_local BlockWaterPond t_pond;
    const size_t cells = static_cast<size_t>(grid->GetWidth()) * static_cast<size_t>(grid->GetHeight());
    if (t_taken.size() < cells)
        t_taken.resize(cells, 0);
    if (++t_look == 0)
    {
        std::fill(t_taken.begin(), t_taken.end(), 0u);
        t_look = 1;
    }
    const uint32_t look = t_look;
    std::vector<uint32_t>& taken = t_taken;
    const auto index = [&](const CellPos& c) {
        return static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(grid->GetWidth());
    };
    for (int32_t y = 0; y < grid->GetHeight(); y += stepY)
        for (int32_t x = 0; x < grid->GetWidth(); x += stepX)
        {
            const CellPos start{x, y};
            if (taken[index(start)] == look || !Water::HasWater(*world, start, kFullWater))
                continue;
            BlockWaterPond& pond = t_pond;
            pond.Build(start, kFullWater);
            for (const CellPos& cell : pond.GetCells())
                taken[index(cell)] = look;
            if (static_cast<int32_t>(pond.GetCells().size()) < minimum)
                continue;
            // A pond already in the list from an earlier look is overwritten in place: its cell
            // list keeps its storage.
            if (found < ponds.size())
                ponds[found] = pond;
            else
                ponds.push_back(pond);
            ++found;
        }
    return found;
}

void Fish::UpdateSpawning(float dt)
{
    SpawnerState& spawner = Spawner();
    if (spawner.kinds.empty() || spawner.range <= 0)
        return;
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    const World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!creatures || !grid)
        return;
    spawner.cullTimer += dt;
    spawner.countdown -= dt;
    if (spawner.cullTimer >= kCullInterval)
    {
        spawner.cullTimer = 0.0f;
        CullFish();
    }
    if (spawner.countdown > 0.0f)
        return;
    spawner.countdown = spawner.interval;
    // The ponds, the fish and the kinds keep their storage from look to look. The ponds not picked
    // yet are listed by their place in the ponds' list, in the order they were found.
    thread_local std::vector<BlockWaterPond> t_ponds;
    thread_local std::vector<size_t> t_left;
    thread_local std::vector<const SpawnKind*> t_candidates;
    const std::vector<BlockWaterPond>& ponds = t_ponds;
    std::vector<size_t>& left = t_left;
    left.clear();
    const size_t found = FindPonds(2, 2, spawner.range, t_ponds);
    for (size_t i = 0; i < found; ++i)
        left.push_back(i);
    std::vector<Creature*>& fish = SpawnLookFish();
    fish.clear();
    creatures->CollectCreaturesOfType(kTypeFish, fish);
    while (!left.empty())
    {
        const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(left.size())));
        const BlockWaterPond& pond = ponds[left[pick]];
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
        if (IsOneRowHigh(pond))
            continue;
        int32_t inside = 0;
        for (const Creature* one : fish)
            inside += PondHoldsCell(pond, one->GetCell()) ? 1 : 0;
        const int32_t capacity = std::min(static_cast<int32_t>(pond.GetCells().size()) / spawner.range, kPondCap);
        if (inside >= capacity)
            continue;
        const bool deep = pond.GetMin().y - grid->GetHorizonRow() > kDeepRows;
        std::vector<const SpawnKind*>& candidates = t_candidates;
        candidates.clear();
        for (const SpawnKind& kind : spawner.kinds)
            if (kind.deep == deep && creatures->IsCreatureEnabled(HashString(kind.name)))
                candidates.push_back(&kind);
        if (candidates.empty())
            continue;
        const SpawnKind* kind = candidates[static_cast<size_t>(std::rand()) % candidates.size()];
        const CellPos cell =
            pond.GetCells()[static_cast<size_t>(Random::Int(static_cast<int>(pond.GetCells().size())))];
        Creature* made = creatures->CreateCreature(kind->name, vec2i(cell.x, cell.y), true, nullptr);
        if (!made)
            return;
        // Somewhere in the cell's height, but never with its body's centre in a blocked cell.
        const float size = static_cast<float>(grid->GetCellSize());
        vec2f at = made->GetPosition();
        at.y += size * Random::Float() * (Random::Int(2) ? 1.0f : -1.0f);
        const float half = static_cast<float>(made->GetHeight()) * 0.5f;
        const int32_t row = static_cast<int32_t>(std::floor((at.y + half) / size));
        if (grid->IsCellBlocked(made->GetCell().x, row, false, false, InvalidCellPosition))
            at.y = static_cast<float>(row) * size - half;
        made->SetPosition(at);
        made->SpawnAppear(1.0f);
        return;
    }
}

void Fish::CullFish()
{
    const SpawnerState& spawner = Spawner();
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures || spawner.range <= 0)
        return;
    // The fish, their marks and the pond keep their storage from cull to cull.
    std::vector<Creature*>& fish = CullFishList();
    fish.clear();
    creatures->CollectCreaturesOfType(kTypeFish, fish);
    std::vector<uint8_t>& assigned = CullMarks();
    assigned.assign(fish.size(), 0);
    for (size_t i = 0; i < fish.size(); ++i)
    {
        if (assigned[i])
            continue;
        assigned[i] = 1;
        BlockWaterPond& pond = CullPond();
        const vec2i first = fish[i]->GetCell();
        pond.Build(CellPos{first.x, first.y}, 1);
        const int32_t capacity = static_cast<int32_t>(pond.GetCells().size()) / spawner.range;
        const bool puddle = IsOneRowHigh(pond);
        int32_t places = 1;
        if (puddle || capacity <= 0)
            fish[i]->Die();
        for (size_t j = i + 1; j < fish.size(); ++j)
        {
            if (assigned[j] || !PondHoldsCell(pond, fish[j]->GetCell()))
                continue;
            assigned[j] = 1;
            ++places;
            if (puddle || places > capacity)
                fish[j]->Die();
        }
    }
}
