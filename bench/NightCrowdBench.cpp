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
// time a fight or a walk is larger than any before. The world and the frame are the crowd
// benchmarks' (bench/CrowdWorld.h).
//   build/release/bench/bench_NightCrowdBench
#include "bench/CrowdWorld.h"

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void BM_NightCrowdFrame(benchmark::State& state)
{
    World& world = benchcrowd::CrowdWorld(R"(<items><item name="frostling_camp" properties="frostling_camp"/>
            <item name="beetle_egg" properties="beetle_egg"/></items>)",
                                          true);
    benchcrowd::CrowdCounts counts;
    counts.nests = 6;
    counts.nestSpacing = 75;
    counts.hives = 2;
    counts.childrenPerHive = 10;
    counts.banshees = 20;
    counts.goblins = 40;
    counts.frostlings = 70;
    counts.knights = 10;
    counts.frostlingsFrom = 40;
    counts.elves = 80;
    counts.seed = 13;
    benchcrowd::CrowdStep(state, world, counts);
}
BENCHMARK(BM_NightCrowdFrame)->Unit(benchmark::kMicrosecond);
} // namespace
