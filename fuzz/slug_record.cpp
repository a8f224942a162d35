// Fuzz target: the slug's record (surface, direction, reversal timer, the reserved bytes, its extents, the kill timer, the box, the marker, then the creature's record) at any save version the first two bytes pick, through a stream with a read
// window. What was read is saved in the newest layout, which reads back and saves again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/Slug.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Slug>(); }, [](const Slug&) {},
        [](const Slug& read, const Slug& again) {
            fuzzsupport::Check(again.GetSurfaceCode() == read.GetSurfaceCode());
            fuzzsupport::Check(again.GetDirection() == read.GetDirection());
        });
    return 0;
}
