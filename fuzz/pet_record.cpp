// Fuzz target: the pet's record (the house id in eight bytes, four before the long form, none in
// the project's files written before the pet's record, then the creature's record) at any save
// version the first two bytes pick, through a stream with a read window. What was read is saved in
// the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Pet.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Pet>(); }, [](const Pet&) {},
        [](const Pet& read, const Pet& again) { fuzzsupport::Check(again.GetHouseId() == read.GetHouseId()); });
    return 0;
}
