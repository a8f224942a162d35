// Fuzz target: a sign's record as the world's entity list reads it (its text and counters, then the
// placed entity's record), at any save version the first two bytes pick, through a stream with a
// read window. What was read is saved in the newest layout; that reads back and saves again to the
// same bytes.
// fuzz-link: game
#include "Source/Game/buildings/SignEntity.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<SignEntity>(new SignEntity()); },
        [](const SignEntity& sign) { Check(sign.GetShownText().size() <= SignEntity::kShownLength + 2); },
        [](const SignEntity& sign, const SignEntity& again) { Check(again.GetText() == sign.GetText()); });
    return 0;
}
