// Fuzz target: the tentacle spawner's record (the behaviour's enabled byte, then the cool-down,
// which this project's files written before the spawner kept it lack) at the save version the
// first two bytes pick, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/TentaclesSpawner.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cmath>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<TentaclesSpawner>(); }, [](const TentaclesSpawner&) {},
        [](const TentaclesSpawner& read, const TentaclesSpawner& again) {
            fuzzsupport::Check(std::isnan(read.GetCooldown()) ? std::isnan(again.GetCooldown())
                                                              : again.GetCooldown() == read.GetCooldown());
        });
    return 0;
}
