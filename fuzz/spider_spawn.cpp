// Fuzz target: the spiders' spawn state in the creature block (the armed flag, the timer, the end marker). The first byte picks the save version it is read at (one of each layout),
// the rest is the stream. A state that is read saves, reads back at the current version and saves
// again to the same bytes; the project's own files written before the species leave the stream
// untouched, and a stream too short for the fields before the marker fails.
// fuzz-link: game
#include "Source/Game/races/SpiderWebs.h"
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
constexpr int kFields = 5;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const int version = kVersions[data[0] % (sizeof(kVersions) / sizeof(kVersions[0]))];
    SpiderWebs::Reset();
    bool read = false;
    int position = 0;
    {
        FileUtils::LoadVersionScope scope(version);
        fuzzsupport::WindowStream in(data + 1, size - 1);
        read = SpiderWebs::LoadSpawnState(in);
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
        const bool armed = SpiderWebs::IsArmed();
        const float timer = SpiderWebs::GetSpawnTimer();
        testsupport::MemoryByteStream first;
        Check(SpiderWebs::SaveSpawnState(first));
        first.Rewind();
        SpiderWebs::Reset();
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        Check(SpiderWebs::LoadSpawnState(first));
        Check(SpiderWebs::IsArmed() == armed);
        Check(SpiderWebs::GetSpawnTimer() == timer || (timer != timer));
        testsupport::MemoryByteStream second;
        Check(SpiderWebs::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    SpiderWebs::Reset();
    return 0;
}
