// Fuzz target: a pirate spawner's behaviour record (activated, the patrol points with their count,
// the health and the enabled byte) at a save version on either side of the enabled byte's gate
// (picked by the first byte). The spawner keeps its points, so that they travel through the round
// trip; the count is checked against what remains. What was read is saved, read back and saved
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/PirateSpawner.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    constexpr int kVersions[] = {SaveVersion::kBehaviourEnabled - 1, SaveVersion::kBehaviourEnabled,
                                 SaveVersion::kCurrent};
    const auto make = [] {
        auto spawner = std::make_unique<PirateSpawner>();
        spawner->GetParams().Get(HashString("save_patrol_points")) = "true";
        spawner->Awake();
        return spawner;
    };
    fuzzsupport::RecordRoundTripAt(
        kVersions[data[0] % 3], data + 1, size - 1, make,
        [size](const PirateSpawner& spawner) { Check(spawner.GetPatrolPoints().size() * 8 <= size); },
        [](const PirateSpawner& first, const PirateSpawner& again) {
            Check(first.GetPatrolPoints() == again.GetPatrolPoints());
            Check(first.IsActivated() == again.IsActivated());
        });
    return 0;
}
