// Fuzz target: an ent's record (the grove-built byte and the spawn point, then the mob's record) at
// any save version the first two bytes pick, through a stream with a read window. What was read is
// saved in the newest layout, which reads back and saves again to the same bytes, with the same
// spawn point.
// fuzz-link: game
#include "Source/Game/races/Ent.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Ent>(); }, [](const Ent&) {},
        [](const Ent& ent, const Ent& again) {
            Check(again.GetSpawnPoint() == ent.GetSpawnPoint());
            Check(again.IsGroveBuilt() == ent.IsGroveBuilt());
        });
    return 0;
}
