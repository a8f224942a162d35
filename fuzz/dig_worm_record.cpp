// Fuzz target: a digging worm's record (the mob's record, then its home, heading, runs, revisits,
// visited cells, eaten resources by name, dug dirt and segments) at any save version the first two
// bytes pick, through a stream with a read window. What was read is saved in the newest layout,
// which reads back and saves again to the same bytes, with the same track.
// fuzz-link: game
#include "Source/Game/races/DigWorm.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<DigWorm>(); }, [](const DigWorm&) {},
        [](const DigWorm& worm, const DigWorm& again) {
            Check(again.GetVisitedCells() == worm.GetVisitedCells());
            Check(again.GetDugDirt().size() == worm.GetDugDirt().size());
        });
    return 0;
}
