// Fuzz target: the monster waves' saved record, at one of the save versions that gate its fields
// (picked by the first byte). What was read is saved in the newest layout; that reads back and
// saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/MonstersWaves.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

namespace
{
// Each side of the record's gates, and the newest.
constexpr int kWaveVersions[] = {148, 149, 165, 166, 174, 175, 176, 198, 199, SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    constexpr size_t count = sizeof kWaveVersions / sizeof kWaveVersions[0];
    bool read;
    {
        FileUtils::LoadVersionScope scope(kWaveVersions[data[0] % count]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = MonstersWaves::Instance()->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(MonstersWaves::Instance()->SaveState(first));
        first.Rewind();
        MonstersWaves::ReleaseInstance();
        Check(MonstersWaves::Instance()->LoadState(first));
        testsupport::MemoryByteStream second;
        Check(MonstersWaves::Instance()->SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    MonstersWaves::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
