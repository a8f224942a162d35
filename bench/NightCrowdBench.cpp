// A crowd by night: 300 creatures made by the factory on the floor and in
// the air of a 480 x 100 headless world, updated by the creature registry's pass with their own
// frames and the species' spawn hooks: 60 beetles around 6 nests, 2 woken hives with 10 children
// each (warriors and flying workers, the hives full so nothing hatches), 20 banshees drifting and
// swooping, 40 cave goblins, 70 frostlings and 10 guards of a hostile folk with its camp stock,
// and 80 elves (archers and spearmen) whose target choice walks the attackable registry and finds
// the others in range, so they fight. Five dwarves are taken to live. The figure is the time of
// one frame of thinking and fighting; the goal is at most 3 ms (the counter shows those alive
// after the warm-up's fights). The allocations counter shows what a frame allocates after the
// warm-up: the fighters' lists (their battle memories, their searches' nodes) growing the first
// time a fight or a walk is larger than any before.
//   build/release/bench/bench_NightCrowdBench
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

#include <memory>
#include <string>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietMix(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kNests = 6;
constexpr int kBeetlesPerNest = 10;
constexpr int kHives = 2;
constexpr int kChildrenPerHive = 10;
constexpr int kBanshees = 20;
constexpr int kGoblins = 40;
constexpr int kFrostlings = 70;
constexpr int kKnights = 10;
constexpr int kElves = 80;
constexpr int kNightPhase = 3;
constexpr float kFrame = 1.0f / 60.0f;
// Frames run before the counted ones: forty seconds of play, by which time every creature's kept
// lists, path nodes and task storage have reached their size, so the counted frames show the
// steady state.
constexpr int kWarmFrames = 2400;

class MixDefinitions : public IXmlDataSource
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

World& MixWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietMix);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="wood"/><resource name="bow_arrow"/>
            </resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="frostling_camp" properties="frostling_camp"/>
            <item name="beetle_egg" properties="beetle_egg"/></items>)";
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
        // Night: the banshees live only in the dark.
        world->SetDayPhase(kNightPhase);
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<MixDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        Monster::SetLivingDwarvesSource([] { return 5; });
        return world;
    }();
    return *s_world;
}

void BM_NightCrowdFrame(benchmark::State& state)
{
    World& world = MixWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(13);
    Beetle::ResetSpecies();
    BeetleHiveRegistry::Reset();
    Frostling::ResetFolk();
    Elfs::ResetSpecies();
    const auto floor = [](int x) { return vec2i(x, kFloorRow - 1); };
    for (int n = 0; n < kNests; ++n)
    {
        BeetleNestRecord nest;
        nest.id = Beetle::MakeNestId();
        nest.cell = floor(30 + n * 75);
        nest.radius = 6.0f;
        nest.living = kBeetlesPerNest;
        nest.total = kBeetlesPerNest;
        Beetle::GetNests().push_back(nest);
        for (int b = 0; b < kBeetlesPerNest; ++b)
            if (auto* beetle = dynamic_cast<Beetle*>(
                    monsters->CreateCreature(String(Beetle::kKind), floor(nest.cell.x - 5 + b), false, nullptr)))
                beetle->SetNestId(nest.id);
    }
    // The woken hives, full so that nothing hatches.
    for (int h = 0; h < kHives; ++h)
    {
        const vec2i cell = floor(120 + h * 240);
        const uint64_t id =
            BeetleHiveRegistry::AddHive(vec2f(static_cast<float>(cell.x), static_cast<float>(cell.y)), false).id;
        for (int c = 0; c < kChildrenPerHive; ++c)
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
    for (int i = 0; i < kBanshees; ++i)
        monsters->CreateCreature(String("banshee"), vec2i(10 + i * 23, 20 + i % 10), false, nullptr);
    for (int g = 0; g < kGoblins; ++g)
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
    for (int f = 0; f < kFrostlings + kKnights; ++f)
        monsters->CreateCreature(String(f < kFrostlings ? "frostling" : "frostling_knight"), floor(camp.x - 40 + f),
                                 false, nullptr);
    for (int e = 0; e < kElves; ++e)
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
    Beetle::ResetSpecies();
    BeetleHiveRegistry::Reset();
    Frostling::ResetFolk();
    Elfs::ResetSpecies();
}
BENCHMARK(BM_NightCrowdFrame)->Unit(benchmark::kMicrosecond);
} // namespace
