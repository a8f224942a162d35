// The bestiary's discovery check as the creature frame runs it: 500 creatures of 20 kinds, each
// reported once a frame, against a profile of 50 kinds and a colony of 30 dwarves. Two figures,
// both per frame (500 reports) and both expected to allocate nothing:
//   - BM_DiscoverKnownKinds: the 20 kinds are in the profile (one lookup each);
//   - BM_DiscoverFarKinds: the 20 kinds are new but no dwarf is near (the whole dwarf pass each).
//   build/release/bench/bench_BeastiaryDiscoverBench
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
void QuietBestiary(int, std::string_view) {}

constexpr int kWidth = 200;
constexpr int kHeight = 60;
constexpr int kCreatures = 500;
constexpr int kKinds = 20;
constexpr int kProfileKinds = 50;
constexpr int kDwarves = 30;

struct Scene
{
    // Creatures by cell and kind; the first set's kinds are in the profile, the second's are not.
    std::vector<std::pair<vec2i, HashString>> known;
    std::vector<std::pair<vec2i, HashString>> unknown;
    size_t dwarves = 0;
};

Scene MakeScene()
{
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBestiary);
    engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="stone"/></resources>)";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    engine->files[u"data/creatures.xml"] = R"(<creatures>
        <creature name="worker"><params><ai value="worker"/><healt value="40"/></params></creature>
        <creature name="worker_female" from="worker"><params><gender value="female"/></params></creature>
        </creatures>)";
    GameXmlDataSource::Install();
    auto* world = new World();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->Create(kWidth, kHeight);
    CurrentWorld = world;
    new GameObjectManager();
    Random::Seed(5);
    Scene scene;
    // The dwarves work in the left part of the world, the creatures roam the right part.
    for (int i = 0; i < kDwarves; ++i)
        if (AIManager::Instance()->CreateWorker(String("worker"), CellPos{5 + i % 30, 10 + i / 30}, true))
            ++scene.dwarves;
    Profile* profile = Profile::Instance();
    for (int k = 0; k < kProfileKinds; ++k)
        profile->AddBestiaryName("kind" + std::to_string(k));
    for (int i = 0; i < kCreatures; ++i)
    {
        const vec2i cell(100 + i % 90, 5 + (i / 90) * 8);
        scene.known.emplace_back(cell, HashString("kind" + std::to_string(i % kKinds * 2)));
        scene.unknown.emplace_back(cell, HashString("stranger" + std::to_string(i % kKinds)));
    }
    return scene;
}

Scene& TheScene()
{
    static Scene s_scene = MakeScene();
    return s_scene;
}

void RunFrames(benchmark::State& state, const std::vector<std::pair<vec2i, HashString>>& creatures)
{
    const size_t before = Profile::Instance()->GetBestiaryNames().size();
    const long long allocations = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
        for (const auto& [cell, kind] : creatures)
            Beastiary::DiscoverCreature(cell, kind);
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - allocations), benchmark::Counter::kAvgIterations);
    state.counters["creatures"] = static_cast<double>(creatures.size());
    state.counters["dwarves"] = static_cast<double>(TheScene().dwarves);
    if (Profile::Instance()->GetBestiaryNames().size() != before)
        state.SkipWithError("a kind was discovered");
}

void BM_DiscoverKnownKinds(benchmark::State& state) { RunFrames(state, TheScene().known); }
BENCHMARK(BM_DiscoverKnownKinds)->Unit(benchmark::kMicrosecond);

void BM_DiscoverFarKinds(benchmark::State& state) { RunFrames(state, TheScene().unknown); }
BENCHMARK(BM_DiscoverFarKinds)->Unit(benchmark::kMicrosecond);

} // namespace
