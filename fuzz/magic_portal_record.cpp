// Fuzz target: a magic portal's record (link count, the links' ids in the width of the version,
// passing byte, marker, timed spell's record), read at any save version the first two bytes pick,
// through a stream with a read window, at 413 (4-byte ids) or at 309 (skipped words) as the first
// byte picks. A count beyond the input fails the read; what was read is saved in the newest layout,
// reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/combat/MPortal.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<MPortal>(data, size);
    return 0;
}
