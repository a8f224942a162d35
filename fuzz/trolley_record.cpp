// Fuzz target: a trolley's record (busy, target, direction, two reserved words, start delay, end
// marker, placed entity's record), read at any save version the first two bytes pick, through a
// stream with a read window. What was read is saved in the newest layout; that reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/TrolleyEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<TrolleyEntity>(data, size);
    return 0;
}
