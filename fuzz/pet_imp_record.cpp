// Fuzz target: the pet imp's record (its house id in eight bytes, four before the long form, the
// carried resource, the cargo count with its resource ids, then the creature's record) at any save
// version the first two bytes pick, through a stream with a read window. What was read is saved in
// the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/ImpPet.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<ImpPet>(); },
        [](const ImpPet& read) {
            // A carried index that names no resource is dropped while reading.
            fuzzsupport::Check(read.GetCarriedResource() >= -1);
        },
        [](const ImpPet& read, const ImpPet& again) {
            fuzzsupport::Check(again.GetHouseId() == read.GetHouseId());
            fuzzsupport::Check(again.GetCarriedResource() == read.GetCarriedResource());
            fuzzsupport::Check(again.GetCargo() == read.GetCargo());
        });
    return 0;
}
