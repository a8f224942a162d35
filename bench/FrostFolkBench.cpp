// A mixed crowd's frame: 300 creatures of the species built so far made by the factory on the floor
// of a 480 x 100 headless world and updated by the creature registry's pass with their own frames
// and the species' spawn hooks: 80 beetles around 8 nests, 40 cave goblins, 90 frostlings of a
// hostile folk with its camp stock and dawn hunt (80 archers and 10 guards), and 90 elves (45
// archers and 45 spearmen) whose target choice walks the attackable registry and finds the beetles
// and goblins in range, so they fight. Five dwarves are taken to live. The figure is the time of
// one frame; the goal is at most 3 ms for the 300 creatures (the counter shows those alive after
// the warm-up's fights). The allocations counter shows what a frame allocates after the warm-up:
// the fighters' lists (their battle memories, their searches' nodes) growing the first time a
// fight or a walk is larger than any before.
//   build/release/bench/bench_FrostFolkBench
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Beetle.h"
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
void QuietFolk(int, std::string_view) {}

constexpr int kWidth = 480;
constexpr int kHeight = 100;
constexpr int kFloorRow = 60;
constexpr int kNests = 8;
constexpr int kBeetlesPerNest = 10;
constexpr int kGoblins = 40;
constexpr int kFrostlings = 80;
constexpr int kKnights = 10;
constexpr int kElves = 90;
constexpr float kFrame = 1.0f / 60.0f;
// Frames run before the counted ones: forty seconds of play, by which time every creature's kept
// lists, path nodes and task storage have reached their size, so the counted frames show the
// steady state.
constexpr int kWarmFrames = 2400;

class FolkDefinitions : public IXmlDataSource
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

World& FolkWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietFolk);
        Config* config = Config::Instance();
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="wood"/><resource name="bow_arrow"/>
            </resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] =
            R"(<items><item name="frostling_camp" properties="frostling_camp"/></items>)";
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
        CurrentWorld = world;
        IXmlDataSource::Install(std::make_shared<FolkDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        Monster::SetLivingDwarvesSource([] { return 5; });
        return world;
    }();
    return *s_world;
}

void BM_MixedCrowdFrame(benchmark::State& state)
{
    World& world = FolkWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    Random::Seed(11);
    Beetle::ResetSpecies();
    Frostling::ResetFolk();
    Elfs::ResetSpecies();
    const auto floor = [](int x) { return vec2i(x, kFloorRow - 1); };
    for (int n = 0; n < kNests; ++n)
    {
        BeetleNestRecord nest;
        nest.id = Beetle::MakeNestId();
        nest.cell = floor(30 + n * 55);
        nest.radius = 6.0f;
        nest.living = kBeetlesPerNest;
        nest.total = kBeetlesPerNest;
        Beetle::GetNests().push_back(nest);
        for (int b = 0; b < kBeetlesPerNest; ++b)
            if (auto* beetle = dynamic_cast<Beetle*>(
                    monsters->CreateCreature(String(Beetle::kKind), floor(nest.cell.x - 5 + b), false, nullptr)))
                beetle->SetNestId(nest.id);
    }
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
        monsters->CreateCreature(String(f < kFrostlings ? "frostling" : "frostling_knight"), floor(camp.x - 45 + f),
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
    Frostling::ResetFolk();
    Elfs::ResetSpecies();
}
BENCHMARK(BM_MixedCrowdFrame)->Unit(benchmark::kMicrosecond);
} // namespace
