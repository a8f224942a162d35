// Fuzz target: the imp's record (carried resource and catches left from their version, the owner
// and the cargo count with its resource ids from theirs, then the creature's record) at any save
// version the first two bytes pick, through a stream with a read window. What was read is saved in
// the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Imp.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Imp>(); }, [](const Imp&) {},
        [](const Imp& read, const Imp& again) {
            fuzzsupport::Check(again.GetOwner() == read.GetOwner());
            fuzzsupport::Check(again.GetCatchesLeft() == read.GetCatchesLeft());
            fuzzsupport::Check(again.GetCargo() == read.GetCargo());
        });
    return 0;
}
