// Fuzz target: one world entity's record as the world's entity lists read it, at any save version
// the first two bytes pick, through a stream with a read window. What was read is saved in the
// newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/objects/Entity.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Entity>(); },
        [](const Entity& entity) { Check(entity.GetIdentifier() != 0); }, [](const Entity&, const Entity&) {});
    return 0;
}
