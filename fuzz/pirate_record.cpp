// Fuzz target: the pirate's record (the mob's record, then the doomed byte) at any save version
// the first two bytes pick, through a stream with a read window. What was read is saved in the
// newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Pirate.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Pirate>(); }, [](const Pirate&) {},
        [](const Pirate& read, const Pirate& again) { fuzzsupport::Check(again.IsDoomed() == read.IsDoomed()); });
    return 0;
}
