// Fuzz target: the cannon building's saved record (the placed entity's record alone) at the save
// version the first two bytes pick, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/CannonEntity.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTripOf<CannonEntity>(data, size);
    return 0;
}
