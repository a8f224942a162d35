// Fuzz target: the larva's record (surface, direction, tour timer, the reserved bytes, size, the
// reserved float, the dormant byte, the box, the dig tracker's state in files 158 to 189, the
// marker, then the creature's record) at any save version the first two bytes pick, through a
// stream with a read window. What was read is saved in the newest layout, which reads back and
// saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Larva.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Larva>(); }, [](const Larva&) {},
        [](const Larva& read, const Larva& again) {
            fuzzsupport::Check(again.IsDormant() == read.IsDormant());
            fuzzsupport::Check(again.GetSurface() == read.GetSurface());
            fuzzsupport::Check(again.GetDirection() == read.GetDirection());
        });
    return 0;
}
