// Fuzz target: a portal shard's record (number, state record, placed entity's record) at any save
// version the first two bytes pick, through a stream with a read window. What was read is saved;
// that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/PortalShardEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<PortalShardEntity>(data, size);
    return 0;
}
