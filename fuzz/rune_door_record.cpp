// Fuzz target: a rune door's record (the flag byte, the state record, the placed entity's record),
// read at any save version the first two bytes pick, through a stream with a read window. What was
// read is saved in the newest layout; that reads back and saves again to the same bytes. The prison
// door reads the same record.
// fuzz-link: game
#include "Source/Game/buildings/AncientDoor.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<AncientDoor>(data, size);
    return 0;
}
