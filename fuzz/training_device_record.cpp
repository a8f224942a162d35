// Fuzz target: a training dummy's record (the attackable record: health, maximum health, placed
// entity's record), read at any save version the first two bytes pick, through a stream with a read
// window. Whatever the record says, the loaded dummy's maximum health is 999. What was read is
// saved in the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<TrainingDeviceEntity>(new TrainingDeviceEntity()); },
        [](const TrainingDeviceEntity& dummy) { Check(dummy.GetMaxHealth() == TrainingDeviceEntity::kHealth); },
        [](const TrainingDeviceEntity&, const TrainingDeviceEntity& again) {
            Check(again.GetMaxHealth() == TrainingDeviceEntity::kHealth);
        });
    return 0;
}
