// Fuzz target: a temple's state blob from a peer (first byte even) or its saved record (first byte
// odd) at any save version the next two bytes pick, through a stream with a read window. A blob
// takes only an element of the table; a record read is saved, reads back and saves again to the
// same bytes, and its element is of the table.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
    {
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        Ref<TempleEntity> temple(new TempleEntity());
        const bool taken = temple->ReadNetState(data + 1, size - 1);
        Check(!taken || size - 1 >= TempleEntity::kNetStateSize);
        Check(temple->GetElement() >= 0 && temple->GetElement() < TempleEntity::kElementCount);
        CoreServices::SetLog(nullptr);
        return 0;
    }
    const auto inTable = [](const TempleEntity& temple) {
        Check(temple.GetElement() >= 0 && temple.GetElement() < TempleEntity::kElementCount);
    };
    fuzzsupport::RecordRoundTrip(
        data + 1, size - 1, [] { return Ref<TempleEntity>(new TempleEntity()); }, inTable,
        [](const TempleEntity& read, const TempleEntity& again) {
            Check(read.GetPendingGuardians() == again.GetPendingGuardians());
            Check(read.GetGuardianIds() == again.GetGuardianIds());
        });
    return 0;
}
