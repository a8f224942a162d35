// Fuzz target: the colony trap's saved record (its snaps, then the placed entity's record) at the
// save version the first two bytes pick, read back and saved again to the same bytes; a loaded
// trap is armed.
// fuzz-link: game
#include "Source/Game/combat/TrapEntity.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<TrapEntity>(new TrapEntity()); },
        [](const TrapEntity& trap) { Check(trap.IsArmed()); },
        [](const TrapEntity& read, const TrapEntity& again) { Check(read.GetUseCount() == again.GetUseCount()); });
    return 0;
}
