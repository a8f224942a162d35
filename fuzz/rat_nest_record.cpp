// Fuzz target: the rat nest's saved record (its room box, breeding timer and rat limit, then the
// attackable entity's record) at the save version the first two bytes pick, read back and saved
// again to the same bytes; the breeding wait of what was read is a number.
// fuzz-link: game
#include "Source/Game/races/RatNestEntity.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<RatNestEntity>(new RatNestEntity()); },
        [](const RatNestEntity& nest) { fuzzsupport::Check(std::isfinite(nest.BreedWait())); },
        [](const RatNestEntity& read, const RatNestEntity& again) {
            fuzzsupport::Check(read.GetRatLimit() == again.GetRatLimit());
        });
    return 0;
}
