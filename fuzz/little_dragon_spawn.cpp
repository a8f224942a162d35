// Fuzz target: the little dragons' population in the creature block (respawn timer, egg timer,
// placed flag). The first byte picks the save version it is read at (one of each layout), the rest
// is the stream. A state that is read saves, reads back at the current version and saves again to
// the same bytes; older files and the project's own files written before the population leave the
// stream untouched.
// fuzz-link: game
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/LittleDragon.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {94,
                             SaveVersion::kDragonPopulationFrom,
                             400,
                             SaveVersion::kGuardianRecordsMissing,
                             SaveVersion::kGuardianRecords - 1,
                             SaveVersion::kGuardianRecords,
                             SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const int version = kVersions[data[0] % (sizeof(kVersions) / sizeof(kVersions[0]))];
    LittleDragon::ResetPopulation();
    bool read = false;
    int position = 0;
    {
        FileUtils::LoadVersionScope scope(version);
        fuzzsupport::WindowStream in(data + 1, size - 1);
        read = LittleDragon::LoadSpawnState(in);
        position = in.Tell();
    }
    const bool skipped = version < SaveVersion::kDragonPopulationFrom || SaveVersion::IsGuardianRecordMissing(version);
    Check(read == (skipped || size > 9));
    Check(position == (skipped ? 0 : (read ? 9 : position)));
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(LittleDragon::SaveSpawnState(first));
        first.Rewind();
        const bool placed = LittleDragon::IsPlaced();
        LittleDragon::ResetPopulation();
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        Check(LittleDragon::LoadSpawnState(first));
        Check(LittleDragon::IsPlaced() == placed);
        testsupport::MemoryByteStream second;
        Check(LittleDragon::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    LittleDragon::ResetPopulation();
    return 0;
}
