// Fuzz target: the yeti's record (the cargo, the free flag, the roaming cell, the freed state, the
// climbing and caged flags and the delivery timer, which this project's files written before the
// yeti had its record lack, then the creature's record) at the save version the first two bytes
// pick, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/YetiNew.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<YetiNew>(nullptr, String()); },
        [](const YetiNew& read) {
            // A cargo read from a file names a resource or none.
            fuzzsupport::Check(read.GetCargo() >= -1);
        },
        [](const YetiNew& read, const YetiNew& again) {
            fuzzsupport::Check(again.GetCargo() == read.GetCargo());
            fuzzsupport::Check(again.GetFreedState() == read.GetFreedState());
            fuzzsupport::Check(again.GetRoamCell() == read.GetRoamCell());
        });
    return 0;
}
