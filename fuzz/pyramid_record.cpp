// Fuzz target: a pyramid spawner's record, read in the form of files from before the area, before
// the guardians' ids, with 4-byte ids, or of the newest (picked by the first byte). What was read
// is saved in the newest layout; that reads back and saves again to the same bytes. The same
// input, after its first byte, is also taken as a received state blob.
// fuzz-link: game
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/creatures/SpawnerRecordVersions.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    constexpr int kVersions[] = {
        SaveVersion::kPyramidArea - 1,  SaveVersion::kPyramidArea,    SaveVersion::kPyramidGuardians - 1,
        SaveVersion::kPyramidGuardians, SaveVersion::kObjectId64 - 1, SaveVersion::kObjectId64,
        SaveVersion::kCurrent};
    constexpr size_t kCount = sizeof kVersions / sizeof kVersions[0];
    fuzzsupport::RecordRoundTripAt(
        kVersions[data[0] % kCount], data + 1, size - 1,
        [] { return Ref<PyramidSpawnerEntity>(new PyramidSpawnerEntity()); },
        [](const PyramidSpawnerEntity& pyramid) {
            for (uint64_t id : pyramid.GetPendingIds())
                Check(id != 0);
        },
        [](const PyramidSpawnerEntity& pyramid, const PyramidSpawnerEntity& again) {
            Check(again.GetArea() == pyramid.GetArea());
            Check(again.GetPendingIds() == pyramid.GetPendingIds());
        });

    Ref<PyramidSpawnerEntity> peer(new PyramidSpawnerEntity());
    const bool taken = peer->ReadNetState(data + 1, size - 1);
    Check(taken == (size - 1 >= PyramidSpawnerEntity::kNetStateSize));
    std::array<uint8_t, PyramidSpawnerEntity::kNetStateSize> out{};
    Check(peer->WriteNetState(out.data(), out.size()) == out.size());
    if (taken)
        for (size_t i = 0; i < out.size(); ++i)
            Check(out[i] == data[1 + i]);
    Check(peer->WriteNetState(out.data(), out.size() - 1) == 0);
    return 0;
}
