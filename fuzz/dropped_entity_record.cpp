// Fuzz target: a dropped entity's saved record at one of the save versions that gate the records
// beneath it (picked by the first byte), read, saved in the newest layout, read back and saved
// again to the same bytes; then the same bytes as a received state record and motion record,
// which are refused unless their length and resource fit.
// fuzz-link: game
#include "Source/Game/items/DynamicEntity.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<DynamicEntity>(new DynamicEntity()); }, [](const DynamicEntity&) {},
        [](const DynamicEntity& drop, const DynamicEntity& again) {
            Check(again.GetContents() == drop.GetContents());
            Check(again.GetAmount() == drop.GetAmount());
        });
    if (size < 1)
        return 0;
    Ref<DynamicEntity> received(new DynamicEntity());
    const bool state = received->ApplyNetState(data + 1, size - 1);
    Check(!state || size - 1 == DynamicEntity::kNetStateSize);
    const bool motion = received->ApplyNetMotion(data + 1, size - 1);
    Check(!motion || size - 1 == DynamicEntity::kNetMotionSize);
    return 0;
}
