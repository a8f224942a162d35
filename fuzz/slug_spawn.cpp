// Fuzz target: the slugs' spawn state in the creature block (pending, the timer, 8 reserved bytes, the end marker). The first byte picks the save version it is read at (one of each layout),
// the rest is the stream. A state that is read saves, reads back at the current version and saves
// again to the same bytes; the project's own files written before the species leave the stream
// untouched, and a stream too short for the fields before the marker fails.
// fuzz-link: game
#include "Source/Game/races/SlugSpawning.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {120,
                             400,
                             SaveVersion::kCaveCrawlerSpawnStatesMissing,
                             SaveVersion::kCaveCrawlerSpawnStates - 1,
                             SaveVersion::kCaveCrawlerSpawnStates,
                             SaveVersion::kCurrent};
// The bytes before the end marker.
constexpr int kFields = 13;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const int version = kVersions[data[0] % (sizeof(kVersions) / sizeof(kVersions[0]))];
    SlugSpawning::Reset();
    bool read = false;
    int position = 0;
    {
        FileUtils::LoadVersionScope scope(version);
        fuzzsupport::WindowStream in(data + 1, size - 1);
        read = SlugSpawning::LoadState(in);
        position = in.Tell();
    }
    const bool skipped =
        version >= SaveVersion::kCaveCrawlerSpawnStatesMissing && version < SaveVersion::kCaveCrawlerSpawnStates;
    const int available = static_cast<int>(size) - 1;
    Check(read == (skipped || available >= kFields));
    if (skipped)
        Check(position == 0);
    if (read)
    {
        const bool pending = SlugSpawning::IsPending();
        const float timer = SlugSpawning::GetSpawnTimer();
        testsupport::MemoryByteStream first;
        Check(SlugSpawning::SaveState(first));
        first.Rewind();
        SlugSpawning::Reset();
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        Check(SlugSpawning::LoadState(first));
        Check(SlugSpawning::IsPending() == pending);
        Check(SlugSpawning::GetSpawnTimer() == timer || (timer != timer));
        testsupport::MemoryByteStream second;
        Check(SlugSpawning::SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    SlugSpawning::Reset();
    return 0;
}
