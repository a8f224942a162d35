// Fuzz target: the wyvern boss's record (the dwarves at its arrival, then the creature's record) at
// the save version the first two bytes pick, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/VivernBoss.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<VivernBoss>(); }, [](const VivernBoss&) {},
        [](const VivernBoss& read, const VivernBoss& again) {
            fuzzsupport::Check(again.GetDwarvesAtArrival() == read.GetDwarvesAtArrival());
        });
    return 0;
}
