// Fuzz target: the hosted game's wave record, at any save version the first two bytes pick,
// through a stream with a read window. What was read is saved in the newest layout; that reads back
// and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HlkRecordVersions.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = HLK_MonstersWaves::Instance()->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(HLK_MonstersWaves::Instance()->SaveState(first));
        first.Rewind();
        HLK_MonstersWaves::ReleaseInstance();
        {
            FileUtils::LoadVersionScope scope(SaveVersion::kHlkWavesRecord);
            Check(HLK_MonstersWaves::Instance()->LoadState(first));
        }
        testsupport::MemoryByteStream second;
        Check(HLK_MonstersWaves::Instance()->SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    HLK_MonstersWaves::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
