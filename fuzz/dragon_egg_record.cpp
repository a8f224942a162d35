// Fuzz target: a dragon egg's record (its hatch countdown and flag before the placed entity's
// record), read at any save version the first two bytes pick, through a stream with a read window.
// A record read is saved in the newest layout, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/DragonEgg.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<DragonEgg>(new DragonEgg()); }, [](const DragonEgg&) {},
        [](const DragonEgg& read, const DragonEgg& again) {
            Check(read.IsHatched() == again.IsHatched());
            Check(read.GetCountdown() == again.GetCountdown() ||
                  (read.GetCountdown() != read.GetCountdown() && again.GetCountdown() != again.GetCountdown()));
        });
    return 0;
}
