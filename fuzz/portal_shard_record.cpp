// Fuzz target: a portal shard's record (number, state record, placed entity's record) at the
// newest version. What was read is saved; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/PortalShardEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kVersions[] = {SaveVersion::kCurrent};
    fuzzsupport::RecordRoundTripAmong<PortalShardEntity>(kVersions, data, size);
    return 0;
}
