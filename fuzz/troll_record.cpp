// Fuzz target: a troll's record (its spawn cell as one 8-byte value, then the mob's record) at any
// save version the first two bytes pick, through a stream with a read window. What was read is
// saved in the newest layout, which reads back and saves again to the same bytes, with the same
// spawn cell.
// fuzz-link: game
#include "Source/Game/races/Troll.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Troll>(); }, [](const Troll&) {},
        [](const Troll& troll, const Troll& again) { Check(again.GetSpawnCell() == troll.GetSpawnCell()); });
    return 0;
}
