// Fuzz target: a compass's record (found byte and arrow angle from version 76 on, then the timed
// spell's record), read at any save version the first two bytes pick, through a stream with a read
// window. A record cut short fails the read; what was read is saved in the newest layout, reads
// back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/combat/MCompas.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<MCompas>(data, size);
    return 0;
}
