// Fuzz target: a raiding goblin's record (wait time, ladders, tour direction, waypoint, the bag,
// text and colour, then the creature), at any save version the first two bytes pick, through a
// stream with a read window. What was read saves, reads back and saves again to the same bytes;
// the bag never holds an index outside the resource table.
// fuzz-link: game
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/races/Goblin.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Goblin>(); },
        [](Goblin& read) {
            for (int32_t resource : read.GetBag())
                Check(VoduvResource::Get(resource) != nullptr);
        },
        [](Goblin& read, Goblin& again) {
            Check(read.GetWaitTime() == again.GetWaitTime() || read.GetWaitTime() != read.GetWaitTime());
            Check(read.GetLadderCount() == again.GetLadderCount() &&
                  read.GetTourDirection() == again.GetTourDirection() &&
                  read.GetWaypointMode() == again.GetWaypointMode() &&
                  read.GetWaypointCell() == again.GetWaypointCell() && read.GetBag() == again.GetBag());
        });
    return 0;
}
