// Fuzz target: a pirate spawner's behaviour record (activated, the patrol points with their count,
// the health and the enabled byte) at any save version the first two bytes pick, through a stream
// with a read window. The spawner keeps its points, so that they travel through the round trip; the
// count is checked against what remains. What was read is saved, read back and saved again to the
// same bytes.
// fuzz-link: game
#include "Source/Game/creatures/PirateSpawner.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    const auto make = [] {
        auto spawner = std::make_unique<PirateSpawner>();
        spawner->GetParams().Get(HashString("save_patrol_points")) = "true";
        spawner->Awake();
        return spawner;
    };
    fuzzsupport::RecordRoundTrip(
        data, size, make, [size](const PirateSpawner& spawner) { Check(spawner.GetPatrolPoints().size() * 8 <= size); },
        [](const PirateSpawner& first, const PirateSpawner& again) {
            Check(first.GetPatrolPoints() == again.GetPatrolPoints());
            Check(first.IsActivated() == again.IsActivated());
        });
    return 0;
}
