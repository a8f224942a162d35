// Fuzz target: the kraken's record (the creature object's record with the kind, the object's record
// and the health, then the awake byte) at any save version the first two bytes pick, through a
// stream with a read window. What was read is saved in the newest layout, which reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Kraken.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Kraken>(); }, [](const Kraken&) {},
        [](const Kraken& read, const Kraken& again) { fuzzsupport::Check(again.IsAwake() == read.IsAwake()); });
    return 0;
}
