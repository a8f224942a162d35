// The arrow towers' searches: 100 towers in a row with 500 hostile monsters over them, each tower
// finding about fifty of them in the quadtree within its radius of 5 cells. The figure is the
// target search of all 100 towers, the worst frame (every tower searches in it); the goal is 0.5 ms
// for all towers of a frame, and no allocation.
//   build/release/bench/bench_ArrowTowerBench
#include "Source/Game/combat/ArrowTowerEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietTowers(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 40;
constexpr int kTowerRow = 30;
constexpr int kTowers = 100;
constexpr int kMonsters = 500;

class Monster : public GameObject, public IEnemyBase
{
public:
    Monster() : GameObject(true, false)
    {
        SetKind(kHostile);
        SetSide(kClanOther);
        SetAlive(true);
        SetLayerMask(0x8);
    }
};

World& TowerWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietTowers);
        Config::Instance()->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="arrow"/></resources>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="arrow_tower" properties="arrow_tower,radius=5,time=1">
            <params><param name="bullet" value="arrow"/><param name="damage" value="3"/></params></item></items>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadItems(String("data/items.xml"));
        world->Create(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                c.front = -1;
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kHeight);
        CurrentWorld = world;
        return world;
    }();
    return *s_world;
}

struct Scene
{
    GameObjectManager* objects = nullptr;
    std::vector<ArrowTowerEntity*> towers;
    std::vector<Monster*> monsters;
};

// The scene of both figures, made once: the object manager keeps the monsters in its quadtree.
Scene MakeScene()
{
    World& world = TowerWorld();
    Scene scene;
    scene.objects = new GameObjectManager();
    EnemyManager::Instance();
    Random::Seed(11);
    Item* item = world.FindItem(HashString("arrow_tower"));
    for (int i = 0; i < kTowers; ++i)
        if (auto* tower =
                dynamic_cast<ArrowTowerEntity*>(world.CreateItemEntity(item, CellPos{50 + i, kTowerRow}, nullptr, -1)))
            scene.towers.push_back(tower);
    // The monsters fly in the rows over the towers, spread along the row of towers and a little
    // beyond.
    for (int i = 0; i < kMonsters; ++i)
    {
        auto* monster = new Monster();
        const float x = (45.0f + static_cast<float>(i % 110)) * 60.0f + 30.0f;
        const float y = static_cast<float>(kTowerRow - 1 - (i / 110)) * 60.0f + 30.0f;
        monster->GetTransform()->SetPosition(vec2f(x, y));
        scene.monsters.push_back(monster);
    }
    scene.objects->FlushPending();
    return scene;
}

Scene& TheScene()
{
    static Scene s_scene = MakeScene();
    return s_scene;
}

void BM_TowerSearches(benchmark::State& state)
{
    Scene& scene = TheScene();
    int64_t found = 0;
    for (ArrowTowerEntity* tower : scene.towers)
        found += tower->FindTarget() ? 1 : 0;
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        for (ArrowTowerEntity* tower : scene.towers)
            benchmark::DoNotOptimize(tower->FindTarget());
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["towers"] = static_cast<double>(scene.towers.size());
    state.counters["with a target"] = static_cast<double>(found);
}
BENCHMARK(BM_TowerSearches)->Unit(benchmark::kMicrosecond);

} // namespace
