// Fuzz target: a falling placed item's record (its fall fields, then the placed entity's record)
// read at any save version the first two bytes pick. What was read is saved in the newest layout;
// that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/items/DynamicItemEntity.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<DynamicItemEntity>(data, size);
    return 0;
}
