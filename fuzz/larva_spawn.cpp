// Fuzz target: the larvae's first-spawn flag in the creature block. The first byte picks the save
// version the flag is read at (one of each layout), the rest is the stream. A flag that is read
// saves, reads back at the current version and saves again to the same byte; the project's own
// files written before the larvae leave the stream untouched.
// fuzz-link: game
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Larva.h"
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

constexpr int kVersions[] = {152,
                             400,
                             SaveVersion::kLarvaSpawnStateMissing,
                             SaveVersion::kLarvaSpawnState - 1,
                             SaveVersion::kLarvaSpawnState,
                             SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const int version = kVersions[data[0] % (sizeof(kVersions) / sizeof(kVersions[0]))];
    Larva::ResetSpawn();
    bool read = false;
    int position = 0;
    {
        FileUtils::LoadVersionScope scope(version);
        fuzzsupport::WindowStream in(data + 1, size - 1);
        read = Larva::LoadSpawnState(in);
        position = in.Tell();
    }
    const bool skipped = version >= SaveVersion::kLarvaSpawnStateMissing && version < SaveVersion::kLarvaSpawnState;
    Check(read == (skipped || size > 1));
    Check(position == (skipped || size == 1 ? 0 : 1));
    if (read)
    {
        const bool pending = Larva::IsSpawnPending();
        testsupport::MemoryByteStream first;
        Check(Larva::SaveSpawnState(first));
        first.Rewind();
        Larva::ResetSpawn();
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        Check(Larva::LoadSpawnState(first));
        Check(Larva::IsSpawnPending() == pending);
        testsupport::MemoryByteStream second;
        Check(Larva::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    Larva::ResetSpawn();
    return 0;
}
