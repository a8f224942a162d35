// Fuzz target: the beetle nest behaviour's record (the behaviour's own part, then the skin name).
// The first byte picks the save version; the rest is the record. A record that is read saves and
// reads back to the same skin; one that is refused leaves the behaviour usable.
// fuzz-link: game
#include "Source/Game/races/BeetleNest.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {SaveVersion::kBehaviourEnabled - 1, SaveVersion::kBehaviourEnabled, SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const int version = kVersions[data[0] % (sizeof kVersions / sizeof kVersions[0])];
    const std::vector<uint8_t> record(data + 1, data + size);
    BeetleNestBehaviour nest;
    bool read = false;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(record);
        read = nest.LoadState(in);
    }
    if (!read)
    {
        nest.Spawn();
        return 0;
    }
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    testsupport::MemoryByteStream out;
    nest.SaveState(out);
    out.Rewind();
    BeetleNestBehaviour copy;
    Check(copy.LoadState(out));
    Check(copy.GetSkinName() == nest.GetSkinName());
    return 0;
}
