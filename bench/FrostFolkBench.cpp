// A mixed crowd's frame: 300 creatures of the species built so far made by the factory on the floor
// of a 480 x 100 headless world and updated by the creature registry's pass with their own frames
// and the species' spawn hooks: 80 beetles around 8 nests, 40 cave goblins, 90 frostlings of a
// hostile folk with its camp stock and dawn hunt (80 archers and 10 guards), and 90 elves (45
// archers and 45 spearmen) whose target choice walks the attackable registry and finds the beetles
// and goblins in range, so they fight. Five dwarves are taken to live. The figure is the time of
// one frame; the goal is at most 3 ms for the 300 creatures (the counter shows those alive after
// the warm-up's fights). The allocations counter shows what a frame allocates after the warm-up:
// the fighters' lists (their battle memories, their searches' nodes) growing the first time a
// fight or a walk is larger than any before. The world and the frame are the crowd benchmarks'
// (bench/CrowdWorld.h).
//   build/release/bench/bench_FrostFolkBench
#include "bench/CrowdWorld.h"

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void BM_MixedCrowdFrame(benchmark::State& state)
{
    World& world =
        benchcrowd::CrowdWorld(R"(<items><item name="frostling_camp" properties="frostling_camp"/></items>)", false);
    benchcrowd::CrowdCounts counts;
    counts.nests = 8;
    counts.nestSpacing = 55;
    counts.goblins = 40;
    counts.frostlings = 80;
    counts.knights = 10;
    counts.frostlingsFrom = 45;
    counts.elves = 90;
    counts.seed = 11;
    benchcrowd::CrowdStep(state, world, counts);
}
BENCHMARK(BM_MixedCrowdFrame)->Unit(benchmark::kMicrosecond);
} // namespace
