// Fuzz target: the creatures' block of the world file (the creature records by their end offsets,
// the species' states and the waves' record), at any save version the first two bytes pick, through
// a stream with a read window. Without creature definitions every record is skipped by its end
// offset. A block that was read saves, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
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
