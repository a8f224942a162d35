// Fuzz target: the mite's record (its home cell, a 32-bit marker read and dropped whatever it
// holds, then the creature's record) at the save version the first two bytes pick, read back and
// saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Mite.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Mite>(); }, [](const Mite&) {},
        [](const Mite& read, const Mite& again) { fuzzsupport::Check(again.GetHomeCell() == read.GetHomeCell()); });
    return 0;
}
