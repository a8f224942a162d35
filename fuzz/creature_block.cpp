// Fuzz target: the creatures' block of the world file (the creature records by their end offsets,
// the species' states and the waves' record), at one of the save versions the block's readers
// gate (picked by the first byte). Without creature definitions every record is skipped by its
// end offset. A block that was read saves, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

namespace
{
constexpr int kBlockVersions[] = {134, 135, 148, 150, 175, 199, 284, 285, 297, 298, SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    constexpr size_t count = sizeof kBlockVersions / sizeof kBlockVersions[0];
    bool read;
    {
        FileUtils::LoadVersionScope scope(kBlockVersions[data[0] % count]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = MonstersManager::Instance()->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(MonstersManager::Instance()->SaveState(first));
        first.Rewind();
        Check(MonstersManager::Instance()->LoadState(first));
        testsupport::MemoryByteStream second;
        Check(MonstersManager::Instance()->SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    MonstersManager::ReleaseInstance();
    MonstersWaves::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
