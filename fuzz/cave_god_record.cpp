// Fuzz target: the cave god's record, read at any save version the first two bytes pick, through a
// stream with a read window. A god read is asleep; it saves, reads back and saves again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/CaveGodEntity.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<CaveGodEntity>(new CaveGodEntity()); },
        [](const CaveGodEntity& god) { Check(!god.IsArrived() && !god.IsReady() && !god.IsShown()); },
        [](const CaveGodEntity& read, const CaveGodEntity& again) {
            Check(read.GetHitRadius() == again.GetHitRadius() && read.GetGiftRadius() == again.GetGiftRadius() &&
                  read.GetAngryCount() == again.GetAngryCount());
        });
    return 0;
}
