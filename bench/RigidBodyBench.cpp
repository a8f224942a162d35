// 2,000 rigid bodies falling onto an uneven floor of blocks, with water pools, through the object
// manager's fixed steps: the figure is the CPU time of one 60 Hz frame (one fixed step each), with
// the goal of at most 1 ms. Bodies that come to rest keep colliding every step, as they do in play.
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBodies(int, std::string_view) {}

constexpr int kWidth = 400;
constexpr int kHeight = 120;
constexpr int kBodies = 2000;

World& FloorWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBodies);
        Config::Instance()->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(kWidth, kHeight);
        Random::Seed(5);
        for (int x = 0; x < kWidth; ++x)
        {
            // The ground rises and falls by a few cells; every seventh column has a pool on it.
            const int ground = kHeight - 20 + Random::Int(6);
            for (int y = 0; y < kHeight; ++y)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                c.front = static_cast<int16_t>(y >= ground ? 0 : -1);
                c.water = static_cast<uint8_t>(x % 7 == 0 && y >= ground - 2 && y < ground ? 0x1F : 0);
            }
        }
        return world;
    }();
    return *s_world;
}

void BM_FallingBodies(benchmark::State& state)
{
    World& world = FloorWorld();
    CurrentWorld = &world;
    auto* manager = new GameObjectManager();
    Random::Seed(9);
    for (int i = 0; i < kBodies; ++i)
    {
        auto* object = new GameObject(true, false);
        object->GetSizeRect().SetSize(30.0f, 30.0f);
        const float x = 60.0f + Random::Float() * static_cast<float>((kWidth - 2) * 60);
        const float y = 60.0f + Random::Float() * 3000.0f;
        object->GetTransform()->SetPosition(x, y);
        object->SyncSizeToTransform();
        auto* body = new RigidBodySimplyfied();
        body->m_velocity = vec2f(Random::Float() * 200.0f - 100.0f, 0.0f);
        object->AddComponent(body);
    }
    // Awake and start the bodies, then let some fall and land before measuring.
    manager->Update(0.0f);
    const int warm = static_cast<int>(state.range(0));
    for (int i = 0; i < warm; ++i)
        manager->Update(1.0f / 60.0f);
    for (auto _ : state)
        manager->Update(1.0f / 60.0f);
    state.counters["bodies"] = static_cast<double>(manager->GetObjects().size());
    delete manager;
    CurrentWorld = nullptr;
}
} // namespace

// Measured while falling (after 10 frames) and once most have landed (after 300 frames).
BENCHMARK(BM_FallingBodies)->Arg(10)->Arg(300)->Unit(benchmark::kMicrosecond);
