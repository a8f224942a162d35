// Fuzz target: the scorpion's record (its home cell, then the creature's record) at any save version the first two bytes pick, through a stream with a read
// window. What was read is saved in the newest layout, which reads back and saves again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/Scorpion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Scorpion>(); }, [](const Scorpion&) {},
        [](const Scorpion& read, const Scorpion& again) {
            fuzzsupport::Check(again.GetHomeCell() == read.GetHomeCell());
        });
    return 0;
}
