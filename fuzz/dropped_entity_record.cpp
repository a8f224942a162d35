// Fuzz target: a dropped entity's saved record at any save version the first two bytes pick,
// through a stream with a read window, read, saved in the newest layout, read back and saved again
// to the same bytes; then the same bytes as a received state record and motion record, which are
// refused unless their length and resource fit.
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
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    const uint8_t* message = data + fuzzsupport::kVersionBytes;
    const size_t length = size - fuzzsupport::kVersionBytes;
    Ref<DynamicEntity> received(new DynamicEntity());
    const bool state = received->ApplyNetState(message, length);
    Check(!state || length == DynamicEntity::kNetStateSize);
    const bool motion = received->ApplyNetMotion(message, length);
    Check(!motion || length == DynamicEntity::kNetMotionSize);
    return 0;
}
