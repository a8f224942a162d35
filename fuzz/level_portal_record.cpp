// Fuzz target: a level portal's record (piece count, each piece's resource name, index and placed
// byte, the complete and discovered bytes, placed entity's record) at any save version the first
// two bytes pick, through a stream with a read window. Counts beyond the input fail the read; what
// was read is saved, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/LevelPortal.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<LevelPortal>(data, size);
    return 0;
}
