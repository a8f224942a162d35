// The natural animal population of a world: the spawn settings of the "animal" spawn element, the
// first population, the top-ups off screen over time and the saved spawning state.
#include "Source/Game/creatures/Animal.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/XmlParam.h"

#include <cstdlib>
#include <string>

namespace
{
// The population's frame runs in the update pass with the spawning hooks that always run.
[[maybe_unused]] const bool s_animalHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Always, 20, &Animal::UpdateSpawning), true);
// The population's spawning state has its place in the creature block of every world file.
[[maybe_unused]] const bool s_animalState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateAnimal, 0, &Animal::SaveSpawnState,
                                         &Animal::LoadSpawnState),
     true);

// Places in the upper fifth of the grid are left empty.
constexpr int32_t kTopRowsDivisor = 5;

struct Counted
{
    std::vector<vec2i> cells;
    std::vector<int32_t> perKind;
    int32_t total = 0;
};

// The live animals of the population: not dead or gone, not born in a portal, not caught by a
// farm, and not octopuses; their cells and their numbers per kind of the list.
Counted CountAnimals(const std::vector<Animal::Kind>& kinds)
{
    Counted counted;
    counted.perKind.assign(kinds.size(), 0);
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (!monsters)
        return counted;
    for (const Creature* creature : monsters->GetCreatures())
    {
        if (!creature->IsType(Animal::kTypeAnimal) || creature->IsType(Animal::kTypeOctopus) || creature->IsGone() ||
            creature->IsBornInPortal() || creature->IsCaughtByFarm())
            continue;
        counted.cells.push_back(creature->GetCell());
        ++counted.total;
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k].hash == creature->GetCreatureName())
                ++counted.perKind[k];
    }
    return counted;
}
} // namespace

void Animal::ResetPopulation()
{
    s_spawningStarted = false;
    s_firstPassDone = false;
    s_countdown = 0.0f;
    s_spawnTime = 0.0f;
    s_territory = 0;
    s_spawnCount = 0.0f;
    s_kinds.clear();
    s_populationWorld = nullptr;
}

void Animal::LoadSpawnConfig(const TiXmlElement* spawn)
{
    s_firstPassDone = false;
    s_spawnTime = XmlParam::ReadFloat(spawn, "params/spawn_time", 0.0f);
    s_territory = XmlParam::ReadInt(spawn, "params/territory", 0);
    s_spawnCount = XmlParam::ReadFloat(spawn, "params/spawn_count", 0.0f);
    s_kinds.clear();
    const qoArray<String> entries = XmlParam::ReadStringList(spawn, "params/animals", ',');
    for (const String& entry : entries)
    {
        // "kind" or "kind-weight"; at most five parts are looked at.
        std::vector<std::string> parts;
        std::string text(entry.c_str());
        size_t start = 0;
        while (parts.size() < 5)
        {
            const size_t dash = text.find('-', start);
            parts.push_back(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
            if (dash == std::string::npos)
                break;
            start = dash + 1;
        }
        Kind kind;
        kind.weight = parts.size() >= 2 ? static_cast<int32_t>(std::atoi(parts[1].c_str())) : 1;
        kind.name = String(parts[0].c_str());
        if (const MonstersManager* registry = MonstersManager::InstanceIfExists())
            kind.name = registry->MapKindName(kind.name);
        kind.hash = HashString(kind.name);
        s_kinds.push_back(kind);
    }
    s_spawningStarted = false;
    s_countdown = 0.0f;
    s_populationWorld = CurrentWorld;
}

bool Animal::SaveSpawnState(IByteStream& stream)
{
    bool ok = FileUtils::WriteRaw8(stream, s_spawningStarted ? 1 : 0);
    ok = FileUtils::WriteFloat32(stream, s_countdown) && ok;
    ok = FileUtils::WriteRaw8(stream, s_firstPassDone ? 1 : 0) && ok;
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool Animal::LoadSpawnState(IByteStream& stream)
{
    uint8_t started = 0;
    float countdown = 0.0f;
    uint8_t firstPass = 0;
    int32_t marker = 0;
    if (!FileUtils::ReadRaw8(stream, started) || !FileUtils::ReadFloat32(stream, countdown) ||
        !FileUtils::ReadRaw8(stream, firstPass) || !FileUtils::ReadInt(stream, marker))
        return false;
    s_spawningStarted = started != 0;
    s_countdown = countdown;
    s_firstPassDone = firstPass != 0;
    s_populationWorld = CurrentWorld;
    return true;
}

void Animal::UpdateSpawning(float dt)
{
    // 1. Clients receive their animals from the host.
    if (GameSession::IsNetworkPeerWithoutLobby())
        s_firstPassDone = true;
    // 2. Nothing to place without kinds.
    if (s_kinds.empty())
        return;
    World* world = CurrentWorld;
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (!world || !monsters)
        return;
    // The registry outlives a world: a new world's population starts anew.
    if (world != s_populationWorld)
    {
        s_populationWorld = world;
        s_spawningStarted = false;
        s_countdown = 0.0f;
        s_firstPassDone = GameSession::IsNetworkPeerWithoutLobby();
    }

    // 3. The first population, then one animal per pass. Without a territory the first
    // population would divide by zero; it places nothing then.
    int32_t toPlace = 1;
    if (!s_firstPassDone)
    {
        s_spawningStarted = true;
        s_firstPassDone = true;
        toPlace = s_territory > 0
                      ? (IGameWorld::Of(world)->GetWidth() / s_territory) * static_cast<int32_t>(s_spawnCount) / 100
                      : 0;
        s_countdown = 0.0f;
    }

    // 4. The pass.
    s_countdown -= dt;
    if (s_countdown > 0.0f)
        return;
    Counted counted = CountAnimals(s_kinds);
    s_countdown = (static_cast<float>(counted.total) / 3.0f + 1.0f) * s_spawnTime;
    if (toPlace <= 0)
        return;

    // Off screen: the columns from half a view left of the view to half a view right of it are
    // skipped.
    const IGameWorld* view = IGameWorld::Of(world);
    const float cellSize = view->GetCellSize() > 0 ? static_cast<float>(view->GetCellSize()) : 60.0f;
    const int32_t viewColumns = static_cast<int32_t>(view->GetViewSize().x / cellSize);
    const int32_t leftColumn = static_cast<int32_t>(-view->GetCameraOffset().x / cellSize);
    SurfaceSearchOptions options;
    options.useColumnRange = 1;
    options.excludeColumnRange = 1;
    options.firstColumn = leftColumn - viewColumns / 2;
    options.lastColumn = leftColumn + viewColumns * 3 / 2;
    std::vector<CellPos> avoid;
    avoid.reserve(counted.cells.size());
    for (const vec2i& cell : counted.cells)
        avoid.push_back(CellPos{cell.x, cell.y});
    options.useAvoidPoints = 1;
    options.avoidPoints = &avoid;
    options.avoidRadius = s_territory / 2;
    options.properties = {static_cast<int32_t>(Prop_dirt), static_cast<int32_t>(Prop_snow)};
    std::vector<CellPos> places;
    FindSurfaceCells(world, places, -1, false, toPlace, &options);

    int32_t totalWeight = 0;
    for (Kind& kind : s_kinds)
    {
        kind.enabled = monsters->IsCreatureEnabled(kind.hash);
        if (kind.enabled)
            totalWeight += kind.weight;
    }

    for (const CellPos& place : places)
    {
        if (place.y < view->GetHeight() / kTopRowsDivisor)
            continue;
        // The first enabled kind that has fewer animals than its share of the weight.
        size_t chosen = 0;
        bool found = false;
        for (size_t k = 0; k < s_kinds.size() && totalWeight > 0; ++k)
        {
            if (!s_kinds[k].enabled)
                continue;
            const float share = static_cast<float>(s_kinds[k].weight) / static_cast<float>(totalWeight);
            const float present = counted.total > 0 ? static_cast<float>(counted.perKind[k]) / counted.total : 0.0f;
            if (share > present)
            {
                chosen = k;
                found = true;
                break;
            }
        }
        (void)found;
        ++counted.perKind[chosen];
        ++counted.total;
        monsters->CreateCreature(s_kinds[chosen].name, vec2i(place.x, place.y), true, nullptr);
        s_spawningStarted = false;
    }
}

Creature* Animal::SpawnRandomKind(const vec2i& cell)
{
    if (s_kinds.empty())
        return nullptr;
    MonstersManager* monsters = MonstersManager::Instance();
    const size_t index = static_cast<size_t>(std::rand()) % s_kinds.size();
    return monsters->CreateCreature(s_kinds[index].name, cell, true, nullptr);
}
