// Fuzz target: a dwarf ghost's record (its own fields, the state record, the placed entity's
// record) read at any save version the first two bytes pick. What was read is saved in the newest
// layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/dwarves/DwarfGhost.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<DwarfGhost>(data, size);
    return 0;
}
