// Fuzz target: the records of the sphinx's parts, picked by the first byte: the altar's (its
// activated byte, then the placed entity's record), the temple's two bytes and the spawner's byte,
// each read at any save version the next two bytes pick, through a stream with a read window. What
// was read is saved, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/ScorpioBaseEntity.h"
#include "Source/Game/creatures/ScorpioSphinxSpawner.h"
#include "Source/Game/creatures/ScorpioTempleBehaviour.h"
#include "core/ReferenceCount.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    switch (data[0] % 3)
    {
    case 0:
        fuzzsupport::RecordRoundTrip(
            data + 1, size - 1, [] { return Ref<ScorpioBaseEntity>(new ScorpioBaseEntity()); },
            [](const ScorpioBaseEntity&) {},
            [](const ScorpioBaseEntity& base, const ScorpioBaseEntity& again) {
                Check(again.IsActivated() == base.IsActivated());
            });
        break;
    case 1:
        fuzzsupport::RecordRoundTrip(
            data + 1, size - 1, [] { return std::make_unique<ScorpioTempleBehaviour>(); },
            [](const ScorpioTempleBehaviour&) {},
            [](const ScorpioTempleBehaviour& temple, const ScorpioTempleBehaviour& again) {
                Check(again.AreRunesPlaced() == temple.AreRunesPlaced());
                Check(again.IsBossCalled() == temple.IsBossCalled());
            });
        break;
    default:
        fuzzsupport::RecordRoundTrip(
            data + 1, size - 1, [] { return std::make_unique<ScorpioSphinxSpawner>(); },
            [](const ScorpioSphinxSpawner&) {},
            [](const ScorpioSphinxSpawner& spawner, const ScorpioSphinxSpawner& again) {
                Check(again.IsSpawned() == spawner.IsSpawned());
            });
        break;
    }
    return 0;
}
