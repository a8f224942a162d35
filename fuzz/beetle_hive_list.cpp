// Fuzz target: the beetle hive list of the creature block. The first byte picks the save version
// the list is read at (one of each layout and gate), the rest is the list. A list that is read
// saves, reads back at the current version and saves again to the same bytes; one that is refused
// keeps only the hives read before the failure, never more than the stream could hold.
// fuzz-link: game
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kHiveListVersions[] = {284,
                                     285,
                                     297,
                                     298,
                                     413,
                                     414,
                                     SaveVersion::kBeetleHivesMissing,
                                     SaveVersion::kBeetleHives - 1,
                                     SaveVersion::kBeetleHives,
                                     SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const int version = kHiveListVersions[data[0] % (sizeof kHiveListVersions / sizeof kHiveListVersions[0])];
    const std::vector<uint8_t> record(data + 1, data + size);

    BeetleHiveRegistry::Reset();
    bool read = false;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(record);
        read = BeetleHiveRegistry::LoadState(in);
    }
    // Every hive takes at least 68 bytes of the stream (4-byte ids).
    Check(BeetleHiveRegistry::GetHives().size() * 68 <= record.size());
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(BeetleHiveRegistry::SaveState(first));
        first.Rewind();
        BeetleHiveRegistry::Reset();
        Check(BeetleHiveRegistry::LoadState(first));
        testsupport::MemoryByteStream second;
        Check(BeetleHiveRegistry::SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    BeetleHiveRegistry::Reset();
    return 0;
}
