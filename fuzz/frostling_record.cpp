// Fuzz target: a frostling's record (tour direction, raid phase, the loot, then the creature), at
// any save version the first two bytes pick, through a stream with a read window. What was read
// saves, reads back and saves again to the same bytes; the loot never holds a resource that is not
// defined.
// fuzz-link: game
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/races/Frostling.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Frostling>(); },
        [](Frostling& read) {
            for (int32_t resource : read.GetLoot())
                Check(VoduvResource::Get(resource) != nullptr);
        },
        [](Frostling& read, Frostling& again) {
            Check(read.GetTourDirection() == again.GetTourDirection() && read.GetRaidPhase() == again.GetRaidPhase() &&
                  read.GetLoot() == again.GetLoot());
        });
    return 0;
}
