// Fuzz target: the mana generator's saved record (the animation time, the state record, the placed
// entity's record) at the save version the first two bytes pick, read back and saved again to the
// same bytes; the saved animation time is never negative or no finite number.
// fuzz-link: game
#include "Source/Game/combat/ManaGeneratorEntity.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<ManaGeneratorEntity>(new ManaGeneratorEntity()); },
        [](const ManaGeneratorEntity& generator) {
            Check(std::isfinite(generator.GetSavedAnimationTime()) && generator.GetSavedAnimationTime() >= 0.0f);
        },
        [](const ManaGeneratorEntity&, const ManaGeneratorEntity&) {});
    return 0;
}
