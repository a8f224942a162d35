// Imps and pets of a colony: 40 imps on a 200 x 40 headless world fetch dropped items lying on
// the floor into a warehouse, offered their items by the job pass every frame (a taken item lies
// down again elsewhere so that work never runs out), and 10 pets stroll and think around their
// houses. The figure is the time of one frame; the allocations counter shows what a frame
// allocates in the steady state: a new flight's request (its path container and search) and a
// pet's newly queued tasks are made anew, while frames between two plans allocate nothing.
//   build/release/bench/bench_ImpsAndPetsBench
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Imp.h"
#include "Source/Game/races/Pet.h"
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
void QuietImps(int, std::string_view) {}

// World size in cells. Rows count downwards, so with the floor at row 30 the rows 30 to 39 are
// solid rock and row 29 is the one where items, houses and the warehouse stand.
constexpr int kWidth = 200;
constexpr int kHeight = 40;
constexpr int kFloorRow = 30;
constexpr int kImps = 40;
constexpr int kPets = 10;
constexpr int kDrops = 40;
constexpr float kFrame = 1.0f / 60.0f;

// Serves the creature definitions from memory, so that the imp and the cat can be created without
// a definitions file on disk.
class ImpDefinitions : public IXmlDataSource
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
        // Any other kind leaves the document as it came, with nothing added.
        if (kind == kCreatures)
            doc.Parse(R"(<creatures><creature name="imp"><params><ai value="imp"/><healt value="10"/>
                <height value="20"/><width value="20"/><walk_speed value="90"/><empty_speed value="120"/>
                <cargo_speed value="100"/></params></creature>
                <creature name="pet_cat"><params><ai value="pet"/><healt value="20"/><height value="30"/>
                <width value="30"/><walk_speed value="60"/><radius value="3"/><booth_radius value="8"/>
                <habits_of_cats value="1"/></params></creature></creatures>)");
    }
};

World& ImpWorld()
{
    // Built on the first call and kept for the whole process. The benchmark library may run the
    // function below several times, and each run gets this same world, with whatever stock earlier
    // runs left in it.
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietImps);
        Config* config = Config::Instance();
        // Must agree with the 60.0f used wherever a cell is turned into a position below.
        config->blocksize = 60;
        config->doagaintime = 2.0f;
        config->workerruntotaltimelimit = 20;
        config->workerrunperpointtimelimit = 2;
        // The in-memory files have to be in place before the Load calls below ask for them by the
        // same paths.
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="wood"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] =
            R"(<items><item name="warehouse" properties="warehouse"/><item name="pet_house" properties="pet_house"/></items>)";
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
                // Rock fills the floor rows and the two outer columns, and -1 leaves a cell open:
                // (50, 29) is open, while (50, 30), (0, 5) and (199, 5) are rock.
                c.front = static_cast<int16_t>(y >= kFloorRow || x == 0 || x == kWidth - 1 ? rock : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        world->InitServices();
        CurrentWorld = world;
        // The source is installed before the loader is dropped and made again, so that the new
        // loader is created with these definitions already in place.
        IXmlDataSource::Install(std::make_shared<ImpDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        Creature::SetDwarfNearSource([](const vec2i&, int64_t) { return true; });
        return world;
    }();
    return *s_world;
}

// Lays one item in the open row just above the floor. Cell and position are set separately and
// must describe the same place: x = 5 gives cell (5, 29) and its centre, (330, 1770).
void Drop(World& world, int32_t resource, int x)
{
    // This reference ends with the function; the world's list of dropped entities holds its own.
    Ref<DynamicEntity> item(new DynamicEntity(resource));
    item->SetCell(vec2i(x, kFloorRow - 1));
    item->GetTransform()->SetPosition(vec2f((static_cast<float>(x) + 0.5f) * 60.0f, (kFloorRow - 0.5f) * 60.0f));
    item->SetLanded(true);
    item->SetReady(true);
    world.AddDroppedEntity(item.Get());
}

void BM_ImpsAndPetsFrame(benchmark::State& state)
{
    World& world = ImpWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    AIManager* jobs = AIManager::Instance();
    // A fixed seed gives every run the same starting point for the random columns drawn below.
    Random::Seed(17);
    const int32_t wood = world.FindResourceIndex(HashString("wood"));
    world.CreateItemEntity(world.FindItem(HashString("warehouse")), CellPos{kWidth / 2, kFloorRow - 1}, nullptr, -1);
    // The imps start in row 10, well above the floor, at columns 10 to 166 in steps of 4.
    for (int i = 0; i < kImps; ++i)
        monsters->CreateCreature(String("imp"), vec2i(10 + 4 * i, 10), false, nullptr);
    for (int i = 0; i < kPets; ++i)
    {
        // Columns 15 to 177, each pet starting in the cell of its own house.
        const vec2i cell(15 + 18 * i, kFloorRow - 1);
        auto* house = dynamic_cast<PetHouseEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("pet_house")), CellPos{cell.x, cell.y}, nullptr, -1));
        // The pet is tied to its house by identifier, and only if both were created as the
        // expected types; otherwise the pair is left unlinked.
        if (auto* pet = dynamic_cast<Pet*>(monsters->CreateCreature(String("pet_cat"), cell, false, nullptr));
            pet && house)
            pet->SetHouseId(house->GetIdentifier());
    }
    objects->FlushPending();
    // 37 and 190 share no factor, so the 40 items land in 40 different columns between 5 and 194,
    // clear of the walls: 5, 42, 79 and so on, wrapping from 190 to 37.
    for (int i = 0; i < kDrops; ++i)
        Drop(world, wood, 5 + (i * 37) % (kWidth - 10));
    // One simulated frame. The search budget is reset first because it is shared by the searches
    // of a single frame, then the items are offered, then the creatures move.
    const auto frame = [&] {
        PathSearchBudget::Reset();
        jobs->OfferDropsToCarriers();
        monsters->Update(kFrame);
        // A taken item lies down again elsewhere, so that the list of drops stays as it is.
        for (const Ref<DynamicEntity>& item : world.GetDroppedEntities())
            if (item && item->GetCollectState() == Imp::kItemTaken)
            {
                // The same entity is used again instead of a new one: its collect state returns to
                // 0, its wait timer is stopped, and cell and position move together as in Drop.
                const int x = 5 + Random::Int(kWidth - 10);
                item->SetCollectState(0);
                item->SetLifeTime(-1.0f);
                item->StopWaitTimer();
                item->SetCell(vec2i(x, kFloorRow - 1));
                item->GetTransform()->SetPosition(
                    vec2f((static_cast<float>(x) + 0.5f) * 60.0f, (kFloorRow - 0.5f) * 60.0f));
            }
    };
    // Ten simulated seconds of warm-up, so that the first plans and growing containers fall
    // outside the timing and the counters.
    for (int i = 0; i < 600; ++i)
        frame();
    // Both starting values are taken after the warm-up, so that the counters show only what the
    // timed frames add.
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    const int32_t stockBefore = world.GetStockCount(wood);
    for (auto _ : state)
        frame();
    benchsupport::StopTracingAllocations();
    // The total is divided by the number of iterations: 1,200 allocations over 600 frames would
    // show as 2.
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    // A total over all timed frames, not a rate, so it grows with the number of iterations.
    state.counters["delivered"] = static_cast<double>(world.GetStockCount(wood) - stockBefore);
    // Read before the creatures' manager is released below.
    state.counters["imps"] = static_cast<double>(Imp::GetLiveCount());
    // The managers go before the object manager, which was made first and is deleted last. The
    // world stays for the next run, which makes its managers anew.
    MonstersManager::ReleaseInstance();
    AIManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_ImpsAndPetsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
