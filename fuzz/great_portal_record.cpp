// Fuzz target: the great portal's state blob from a peer (first byte 0) or its saved record (count,
// chunks, state record, placed entity's record) at any save version the first two bytes pick,
// through a stream with a read window (first byte 1). A blob is taken only when it is 16 bytes or
// more with a count of 0 to 11; a record read holds a count of 0 to 11, is saved, reads back and
// saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/GreatePortalEntity.h"
#include "core/CoreServices.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0)
    {
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        Ref<GreatePortalEntity> portal(new GreatePortalEntity());
        const bool taken = portal->ReadNetState(data + 1, size - 1);
        fuzzsupport::Check(!taken || size - 1 >= GreatePortalEntity::kNetStateSize);
        fuzzsupport::Check(portal->GetChunkCount() >= 0 && portal->GetChunkCount() <= GreatePortalEntity::kChunkCount);
        CoreServices::SetLog(nullptr);
        return 0;
    }
    fuzzsupport::RecordRoundTrip(
        data + 1, size - 1, [] { return Ref<GreatePortalEntity>(new GreatePortalEntity()); },
        [](const GreatePortalEntity& portal) {
            fuzzsupport::Check(portal.GetChunkCount() >= 0 &&
                               portal.GetChunkCount() <= GreatePortalEntity::kChunkCount);
        },
        [](const GreatePortalEntity& portal, const GreatePortalEntity& again) {
            fuzzsupport::Check(portal.GetChunkCount() == again.GetChunkCount());
        });
    return 0;
}
