// Fuzz target: a vampire guard's record, or the guards' saved placement flag, as the first byte
// modulo 2 picks (0, 1). The record path: the record at any save version the next two bytes pick
// (the recipe lists, the old lists of object ids with 4- or 8-byte ids, the single discarded id,
// the plain mob of the project's older files), read, saved, read back and saved again to the same
// bytes. The flag path: the next byte picks the save version, the rest is the state; a state that
// is read saves, reads back at the current version and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/VampireGuard.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "fuzz/support/RecordRoundTrip.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kFlagVersions[] = {SaveVersion::kVampireGuardSpawnStateAbove + 1,
                                 SaveVersion::kVampireGuardRecordsMissing, SaveVersion::kVampireGuardRecords - 1,
                                 SaveVersion::kVampireGuardRecords, SaveVersion::kCurrent};

void SpawnState(const uint8_t* data, size_t size)
{
    VampireGuard::SetSpawnPending(false);
    const int version = kFlagVersions[data[0] % std::size(kFlagVersions)];
    bool read = false;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = VampireGuard::LoadSpawnState(in);
    }
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(VampireGuard::SaveSpawnState(first));
        first.Rewind();
        VampireGuard::SetSpawnPending(false);
        Check(VampireGuard::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(VampireGuard::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    VampireGuard::SetSpawnPending(false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size < 2)
        return 0;
    if (data[0] % 2 == 0)
    {
        SpawnState(data + 1, size - 1);
        return 0;
    }
    fuzzsupport::RecordRoundTrip(
        data + 1, size - 1, [] { return std::make_unique<VampireGuard>(); }, [](VampireGuard&) {},
        [](VampireGuard& read, VampireGuard& again) {
            Check(read.GetGuardedRecipes() == again.GetGuardedRecipes() &&
                  read.GetLootSkins() == again.GetLootSkins() && read.IsDormant() == again.IsDormant());
        });
    return 0;
}
