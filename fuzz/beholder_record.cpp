// Fuzz target: a beholder's record (its own fields and the placeholder before the creature's), read
// at any save version the first two bytes pick, through a stream with a read window. What was read
// saves, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Beholder.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Beholder>(); },
        [](const Beholder& beholder) { Check(beholder.GetDirection() == 1 || beholder.GetDirection() == -1); },
        [](const Beholder& read, const Beholder& again) {
            Check(read.IsDormant() == again.IsDormant() && read.GetDirection() == again.GetDirection());
        });
    return 0;
}
