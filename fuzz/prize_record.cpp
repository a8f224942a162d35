// Fuzz target: the prize set's record, read at any save version the first two bytes pick, through a
// stream with a read window. A record read is saved in the newest layout, reads back into a fresh
// prize set and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/quests/PrizeManager.h"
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
    // Each new prize set becomes the instance in place of the one before.
    PrizeManager* prizes = new PrizeManager();
    bool read;
    {
        FileUtils::LoadVersionScope scope(version);
        fuzzsupport::WindowStream in(data, size);
        read = prizes->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(prizes->SaveState(first));
        first.Rewind();
        PrizeManager* again = new PrizeManager();
        Check(again->LoadState(first));
        testsupport::MemoryByteStream second;
        Check(again->SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    PrizeManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
