// The world's own frame work over a 500 x 500 game world with 200 running particle effects: the
// world's update (lava-bottom heat under a row of lava, the day and night cycle, the timers and
// lists) and the effect registry's update, as the running game calls them once a frame. Below the
// horizon every cell is open to view and a sixth of them are ore of three resources, so that the
// resource-marker scan, which runs in one frame every 10 s, has a full grid to walk and many
// markers to thin. The budget is 0.5 ms for an ordinary frame and 1 ms for the frame of the scan,
// with no allocation once warm (the "allocations" counter is per frame).
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/HeadlessBenchEngine.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engImageData.h"
#include "framework/engParticleEmitterRef.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kEffects = 200;

void QuietBench(int, std::string_view) {}

void Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// A small effect of one system like the shipped ones (number 10, life 15): a few particles a step
// that drift and fade, about 30 alive at a time.
std::string Sparkle()
{
    auto flat = [](const char* name, float y) {
        return std::string("<") + name + "><Point x=\"0\" y=\"" + std::to_string(y) + "\"/></" + name + ">";
    };
    std::string s = "<Effect><Shape Type=\"point\" In=\"1\" Out=\"0\"/>";
    for (const char* c : {"Life", "Number", "Size", "Velocity", "Weight", "Spin", "MotionRand", "Zoom", "Visibility"})
        s += flat(c, 100);
    s += flat("TintStrength", 0) + flat("EmissionAngle", 90) + flat("EmissionRange", 60) + flat("Angle", 0) +
         flat("X", 20) + flat("Y", 20);
    s += "<ParticleSystem Texture=\"dot\"><Colors><Alpha Time=\"0\" a=\"255\"/><Alpha Time=\"1\" a=\"0\"/></Colors>";
    s += flat("Visibility", 100) + flat("Life", 15) + flat("LifeVariation", 0) + flat("Number", 10) +
         flat("NumberVariation", 0);
    for (const char* c : {"Size", "Velocity", "Weight", "Spin", "MotionRand"})
        s += flat(c, 20) + flat((std::string(c) + "Variation").c_str(), 0) + "<" + std::string(c) +
             "OverLife><Point x=\"0\" y=\"100\"/><Point x=\"1\" y=\"60\"/></" + c + "OverLife>";
    return s + "</ParticleSystem></Effect>";
}

struct Scene
{
    Scene()
    {
        engine = benchsupport::StartHeadlessEngine("world_update_bench", [] {
            Write("data/voduv_resources.xml", R"(<resources><resource name="iron"/><resource name="gold"/>
                <resource name="coal"/></resources>)");
            Write("data/resource_bind.xml", "<binds/>");
            Write("data/blocks.xml", R"(<blocks><block name="lava" properties="lava"/>
                <block name="granite" properties="stone"/><block name="clay"/>
                <block name="iron_ore" properties="resource" resource="iron"/>
                <block name="gold_ore" properties="resource" resource="gold"/>
                <block name="coal_ore" properties="resource" resource="coal"/></blocks>)");
            Write("gfx/particles/sparkle.xml", Sparkle());
        });
        CoreServices::SetLog(&QuietBench);
        {
            engImageData dot(8, 8);
            dot.Fill({255, 255, 255, 255});
            dot.SaveToFile(u"gfx/particles/dot.png");
        }
        // Days and nights of minutes, as the shipped tuning has them (unset, every phase would
        // last one frame).
        Config::Instance()->daytime = 600.0f;
        Config::Instance()->nighttime = 300.0f;
        Config::Instance()->risefalltime = 60.0f;
        world = std::make_unique<World>();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        const int32_t size = World::kMaxSize;
        world->Create(size, size);
        Random::Seed(5);
        const int32_t lava = world->FindBlockTypeByName(HashString("lava"))->id;
        const int32_t ores[] = {world->FindBlockTypeByName(HashString("iron_ore"))->id,
                                world->FindBlockTypeByName(HashString("gold_ore"))->id,
                                world->FindBlockTypeByName(HashString("coal_ore"))->id};
        const int32_t granite = world->FindBlockTypeByName(HashString("granite"))->id;
        const int32_t clay = world->FindBlockTypeByName(HashString("clay"))->id;
        for (int32_t y = world->GetHorizonRow(); y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
            {
                WorldCell& cell = *world->GetCell(x, y);
                cell.flags = 0;
                const int32_t roll = Random::Int(36);
                cell.front = static_cast<int16_t>(roll < 6    ? ores[roll % 3]
                                                  : roll < 20 ? granite
                                                  : roll < 32 ? clay
                                                              : -1);
            }
        for (int32_t x = 0; x < size; ++x)
            world->GetCell(x, size - 1)->front = static_cast<int16_t>(lava);

        effects = new Effecter();
        for (int i = 0; i < kEffects; ++i)
        {
            const vec2f at(static_cast<float>(60 * (i % 50) + 30), static_cast<float>(60 * (i / 50) + 600));
            if (effects->Play("sparkle", &at, true, false, 0.0f, 97, 0.0f, false, true, 0.0f, 0.0f) < 0)
                std::abort();
        }
        // Warm up: the particle pools fill, the marker lists and scratch lists reach their size.
        for (int i = 0; i < 120; ++i)
            Frame(i % 60 == 0);
    }
    ~Scene()
    {
        Effecter::ReleaseInstance();
        world.reset();
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    void Frame(bool scan)
    {
        world->GetFrameState().resourceMarkerTimer = scan ? 0.0f : 5.0f;
        world->Update(kFrame);
        effects->Update(kFrame);
    }

    std::unique_ptr<Tarnex::LinuxEngine> engine;
    std::unique_ptr<World> world;
    Effecter* effects = nullptr;
};

Scene& TheScene()
{
    static Scene* s_scene = new Scene();
    return *s_scene;
}

void RunFrames(benchmark::State& state, bool scan)
{
    Scene& scene = TheScene();
    const long long before = benchsupport::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state)
    {
        scene.Frame(scan);
        ++frames;
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(benchsupport::AllocationCount() - before) / static_cast<double>(frames));
    state.counters["markers"] = static_cast<double>(scene.world->GetFrameState().resourceMarkers.size());
    int64_t particles = 0;
    for (int32_t i = 0; i < scene.effects->GetSlotCount(); ++i)
        if (Effecter::Record* record = scene.effects->GetRecord(i))
            particles += record->emitter->GetParticleCount(-1);
    state.counters["particles"] = static_cast<double>(particles);
}

// An ordinary frame: every step but the resource-marker scan.
void BM_WorldFrame(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);

// The frame that runs the resource-marker scan.
void BM_WorldFrameWithResourceScan(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_WorldFrameWithResourceScan)->Unit(benchmark::kMicrosecond);

// The scan alone.
void BM_ResourceMarkerScan(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.world->RebuildResourceMarkers();
}
BENCHMARK(BM_ResourceMarkerScan)->Unit(benchmark::kMicrosecond);
} // namespace
