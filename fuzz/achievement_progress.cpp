// Fuzz target: the world's achievement progress record, read at any save version the first two
// bytes pick, through a stream with a read window. The row count is checked against what remains;
// a record read is saved in the newest layout, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/saves/StoreAchievements.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int version = 0;
    if (!fuzzsupport::TakeRecordVersion(data, size, version))
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    StoreAchievements::ClearRecord();
    bool read;
    {
        FileUtils::LoadVersionScope scope(version);
        fuzzsupport::WindowStream in(data, size);
        read = StoreAchievements::LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(StoreAchievements::SaveState(first));
        first.Rewind();
        StoreAchievements::ClearRecord();
        Check(StoreAchievements::LoadState(first));
        testsupport::MemoryByteStream second;
        Check(StoreAchievements::SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    StoreAchievements::ClearRecord();
    CoreServices::SetLog(nullptr);
    return 0;
}
