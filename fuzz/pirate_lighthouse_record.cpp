// Fuzz target: a pirate lighthouse's record (the placed entity's record, its state, the pieces with
// their count and the activated byte) at any save version the first two bytes pick, through a
// stream with a read window. The piece count is checked against what remains; what was read is
// saved in the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<PirateLighthouseEntity>(new PirateLighthouseEntity()); },
        [size](const PirateLighthouseEntity& lighthouse) { Check(lighthouse.GetBuilt().size() <= size); },
        [](const PirateLighthouseEntity& first, const PirateLighthouseEntity& again) {
            Check(first.GetBuilt() == again.GetBuilt());
            Check(first.IsActivated() == again.IsActivated());
        });
    return 0;
}
