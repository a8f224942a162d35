// Fuzz target: the monster spawn cube's saved record (the spawn timer and the state record from the
// cube's own version, then the placed entity's record) at the save version the first two bytes
// pick, read back and saved again to the same bytes; the list of spawned creatures stays empty.
// fuzz-link: game
#include "Source/Game/races/SpawnCubeEntity.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<SpawnCubeEntity>(new SpawnCubeEntity()); },
        [](const SpawnCubeEntity& cube) { Check(cube.GetSpawned().empty()); },
        [](const SpawnCubeEntity&, const SpawnCubeEntity& again) { Check(again.GetSpawned().empty()); });
    return 0;
}
