// Fuzz target: a static portal's record (last user from version 412 on, state record, placed
// entity's record), read at any save version the first two bytes pick, through a stream with a read
// window. What was read is saved in the newest layout; that reads back and saves again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/StaticPortalEntity.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<StaticPortalEntity>(data, size);
    return 0;
}
