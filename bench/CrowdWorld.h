// The crowd benchmarks' shared world and frame: a 480 x 100 headless world of rock and air (a floor
// at row 60 and the two side columns), the creature definitions of the crowd's species, and a step
// that makes a crowd of the given counts on the floor (and in the air), runs forty seconds of play
// and then measures one frame of the creature registry's pass with its spawn hooks. Five dwarves
// are taken to live. Each benchmark program builds its world once, with its own item templates and
// time of day.
#pragma once

#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Beetle.h"
#include "Source/Game/races/BeetleChild.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/Elfs.h"
#include "Source/Game/races/Frostling.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "bench/AllocationTrace.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/IXmlDataSource.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace benchcrowd
{
constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr float kFrame = 1.0f / 60.0f;
// Frames run before the counted ones: forty seconds of play, by which time every creature's kept
// lists, path nodes and task storage have reached their size, so the counted frames show the
// steady state.
constexpr int kWarmFrames = 2400;
// The world's day phase at night (the banshees live only in the dark).
constexpr int kNightPhase = 3;

// The crowd of one benchmark, made in this order: beetles around their nests, woken hives with
// their children, banshees, cave goblins, the hostile frost folk around its camp, elves.
struct CrowdCounts
{
    int nests = 0;
    int nestSpacing = 55; // columns between nests, the first at column 30
    int beetlesPerNest = 10;
    int hives = 0;
    int childrenPerHive = 10;
    int banshees = 0;
    int goblins = 0;
    int frostlings = 0;
    int knights = 0;
    int frostlingsFrom = 45; // the first frostling stands this many columns left of the camp
    int elves = 0;
    uint32_t seed = 0;
};

inline void QuietCrowd(int, std::string_view) {}

class CrowdDefinitions : public IXmlDataSource
{
public:
    bool LoadFile(const String& path, TiXmlDocument& doc) override
    {
        (void)path;
        (void)doc;
        return false;
    }
    void LoadMerged(int kind, TiXmlDocument& doc) override
    {
        if (kind == kCreatures)
            doc.Parse(R"(<creatures><creature name="beetle"><params><ai value="beetle"/>
                <height value="28"/><width value="36"/><healt value="300"/><walk_speed value="55"/>
                <radius value="5"/><brood_radius value="12"/></params></creature>
                <creature name="beetle_warrior"><params><ai value="beetle_child"/><height value="28"/><width value="36"/>
                <healt value="300"/><walk_speed value="60"/><radius value="6"/></params></creature>
                <creature name="beetle_worker"><params><ai value="beetle_child"/><specialization value="worker"/>
                <height value="24"/><width value="30"/><healt value="300"/><walk_speed value="80"/><radius value="5"/>
                </params></creature>
                <creature name="banshee"><params><ai value="banshee"/><height value="44"/><width value="40"/>
                <healt value="300"/><walk_speed value="110"/><attack_radius value="4"/></params></creature>
                <creature name="cave_goblin"><params><ai value="cave_goblin"/><healt value="300"/><height value="34"/>
                <width value="30"/><radius value="7"/></params></creature>
                <creature name="frostling"><params><ai value="frostling"/><healt value="300"/><height value="34"/>
                <width value="28"/><radius value="8"/><tour_distance value="4-10"/><camp_fight_radius value="25"/>
                </params></creature>
                <creature name="frostling_knight"><params><ai value="frostling"/><healt value="300"/>
                <enable_hunting value="false"/><enable_missile value="false"/></params></creature>
                <creature name="elf_archer"><params><ai value="elf"/><healt value="300"/><height value="44"/>
                <width value="30"/><radius value="8"/><specialization value="archer"/></params></creature>
                <creature name="elf_spearman"><params><ai value="elf"/><healt value="300"/><height value="44"/>
                <width value="30"/><radius value="8"/></params></creature>
                </creatures>)");
    }
};

// The program's world, built on the first call with the item templates' text and, when night is
// set, at night; later calls return it as it is.
inline World& CrowdWorld(const char* items, bool night)
{
    static World* s_world = [items, night] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietCrowd);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="wood"/><resource name="bow_arrow"/>
            </resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = items;
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(kWidth, kHeight);
        const auto rock = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("rock")));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                c.front = static_cast<int16_t>(y >= kFloorRow || x == 0 || x == kWidth - 1 ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        if (night)
            world->SetDayPhase(kNightPhase);
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<CrowdDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        Monster::SetLivingDwarvesSource([] { return 5; });
        return world;
    }();
    return *s_world;
}

inline void ResetSpecies()
{
    Beetle::ResetSpecies();
    BeetleHiveRegistry::Reset();
    Frostling::ResetFolk();
    Elfs::ResetSpecies();
}

// Makes the crowd in the world, runs the warm-up and measures the state's frames. The counters:
// the allocations of a counted frame, the mean number of creatures attacking, the creatures alive
// at the end.
inline void CrowdStep(benchmark::State& state, World& world, const CrowdCounts& counts)
{
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(counts.seed);
    ResetSpecies();
    const auto floor = [](int x) { return vec2i(x, kFloorRow - 1); };
    for (int n = 0; n < counts.nests; ++n)
    {
        BeetleNestRecord nest;
        nest.id = Beetle::MakeNestId();
        nest.cell = floor(30 + n * counts.nestSpacing);
        nest.radius = 6.0f;
        nest.living = counts.beetlesPerNest;
        nest.total = counts.beetlesPerNest;
        Beetle::GetNests().push_back(nest);
        for (int b = 0; b < counts.beetlesPerNest; ++b)
            if (auto* beetle = dynamic_cast<Beetle*>(
                    monsters->CreateCreature(String(Beetle::kKind), floor(nest.cell.x - 5 + b), false, nullptr)))
                beetle->SetNestId(nest.id);
    }
    // The woken hives, full so that nothing hatches.
    for (int h = 0; h < counts.hives; ++h)
    {
        const vec2i cell = floor(120 + h * 240);
        const uint64_t id =
            BeetleHiveRegistry::AddHive(vec2f(static_cast<float>(cell.x), static_cast<float>(cell.y)), false).id;
        for (int c = 0; c < counts.childrenPerHive; ++c)
            if (auto* child = dynamic_cast<BeetleChild*>(
                    monsters->CreateCreature(String(c % 2 == 0 ? "beetle_warrior" : "beetle_worker"),
                                             vec2i(cell.x - 5 + c, kFloorRow - 1 - c % 2 * 3), false, nullptr)))
            {
                child->SetHiveId(id);
                BeetleHiveRegistry::FindHive(id)->children.push_back(child);
            }
        BeetleHive& hive = *BeetleHiveRegistry::FindHive(id);
        hive.active = true;
        hive.livingChildren = hive.eggLimit;
    }
    for (int i = 0; i < counts.banshees; ++i)
        monsters->CreateCreature(String("banshee"), vec2i(10 + i * 23, 20 + i % 10), false, nullptr);
    for (int g = 0; g < counts.goblins; ++g)
        monsters->CreateCreature(String("cave_goblin"), floor(10 + g * 11), false, nullptr);

    // The folk's camp in the middle, hostile, with a full stock.
    const vec2i camp = floor(kWidth / 2);
    world.CreateItemEntity(world.FindItem(HashString(Frostling::kCampTemplate)), CellPos{camp.x, camp.y}, nullptr, -1);
    Frostling::LoadSpawnParams(nullptr);
    FrostlingFolk& folk = Frostling::Folk();
    folk.campCell = camp;
    folk.respawnTimer = 1.0e9f;
    folk.hostile = true;
    folk.hostilityTimer = 1.0e9f;
    folk.campStock.assign(Frostling::kCampStockLimit, 0);
    for (int f = 0; f < counts.frostlings + counts.knights; ++f)
        monsters->CreateCreature(String(f < counts.frostlings ? "frostling" : "frostling_knight"),
                                 floor(camp.x - counts.frostlingsFrom + f), false, nullptr);
    for (int e = 0; e < counts.elves; ++e)
        monsters->CreateCreature(String(e % 2 == 0 ? "elf_archer" : "elf_spearman"), floor(15 + e * 5), false, nullptr);
    objects->FlushPending();
    for (int frame = 0; frame < kWarmFrames; ++frame)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
    }
    int64_t attacking = 0;
    int64_t frames = 0;
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
    {
        PathSearchBudget::Reset();
        monsters->Update(kFrame);
        ++frames;
        for (const Creature* creature : monsters->GetCreatures())
            attacking += creature->GetActivity() == AI::kActivityAttack ? 1 : 0;
    }
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["attacking"] = frames ? static_cast<double>(attacking) / static_cast<double>(frames) : 0.0;
    state.counters["creatures"] = static_cast<double>(monsters->GetCreatures().size());
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
    ResetSpecies();
}
} // namespace benchcrowd
