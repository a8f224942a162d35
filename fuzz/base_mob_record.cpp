// Fuzz target: a data-driven mob's record (its own fields, then the creature's record) read at any
// save version the first two bytes pick, through a stream with a read window. What was read is
// saved in the newest layout; that reads back and saves again to the same bytes, with the same home
// cell.
// fuzz-link: game
#include "Source/Game/creatures/BaseMob.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<BaseMob>(); }, [](const BaseMob&) {},
        [](const BaseMob& mob, const BaseMob& again) { Check(again.GetHomeCell() == mob.GetHomeCell()); });
    return 0;
}
