// Fuzz target: a supply parcel's saved record (its contents, opened flag, the falling item's fields
// and the placed entity's record) at any save version the first two bytes pick, through a stream
// with a read window. What was read is saved in the newest layout; that reads back and saves again
// to the same bytes.
// fuzz-link: game
#include "Source/Game/items/ParcelEntity.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<ParcelEntity>(new ParcelEntity()); }, [](const ParcelEntity&) {},
        [](const ParcelEntity& parcel, const ParcelEntity& again) {
            Check(again.GetContents() == parcel.GetContents());
            Check(again.IsOpened() == parcel.IsOpened());
        });
    return 0;
}
