// Fuzz target: a timed spell's record (its countdown and done flag, then the placed entity's
// record) at any save version the first two bytes pick, through a stream with a read window. What
// was read is saved in the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/combat/MExplosion.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<MExplosion>(new MExplosion()); }, [](const MExplosion&) {},
        [](const MExplosion& spell, const MExplosion& again) { Check(again.IsDone() == spell.IsDone()); });
    return 0;
}
