// Fuzz target: a god altar's record, read at any save version the first two bytes pick, through a
// stream with a read window. A record read holds a countdown below its period; it is saved in the
// newest layout, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/GodAltarEntity.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<GodAltarEntity>(new GodAltarEntity()); },
        [](const GodAltarEntity& altar) { Check(altar.GetElapsed() < altar.GetPeriod()); },
        [](const GodAltarEntity& read, const GodAltarEntity& again) {
            Check(read.GetPeriod() == again.GetPeriod() && read.GetStage() == again.GetStage());
        });
    return 0;
}
