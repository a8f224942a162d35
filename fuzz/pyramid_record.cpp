// Fuzz target: a pyramid spawner's record, read at any save version the first two bytes pick,
// through a stream with a read window. What was read is saved in the newest layout; that reads back
// and saves again to the same bytes. The same input, after its first byte, is also taken as a
// received state blob.
// fuzz-link: game
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/creatures/SpawnerRecordVersions.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return Ref<PyramidSpawnerEntity>(new PyramidSpawnerEntity()); },
        [](const PyramidSpawnerEntity& pyramid) {
            for (uint64_t id : pyramid.GetPendingIds())
                Check(id != 0);
        },
        [](const PyramidSpawnerEntity& pyramid, const PyramidSpawnerEntity& again) {
            Check(again.GetArea() == pyramid.GetArea());
            Check(again.GetPendingIds() == pyramid.GetPendingIds());
        });

    Ref<PyramidSpawnerEntity> peer(new PyramidSpawnerEntity());
    const uint8_t* blob = data + fuzzsupport::kVersionBytes;
    const size_t blobSize = size - fuzzsupport::kVersionBytes;
    const bool taken = peer->ReadNetState(blob, blobSize);
    Check(taken == (blobSize >= PyramidSpawnerEntity::kNetStateSize));
    std::array<uint8_t, PyramidSpawnerEntity::kNetStateSize> out{};
    Check(peer->WriteNetState(out.data(), out.size()) == out.size());
    if (taken)
        for (size_t i = 0; i < out.size(); ++i)
            Check(out[i] == blob[i]);
    Check(peer->WriteNetState(out.data(), out.size() - 1) == 0);
    return 0;
}
