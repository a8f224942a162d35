// Fuzz target: a monster portal's behaviour record (the enabled byte, discovered, capacity, opened,
// the pending spawns with their delays and kinds) at one of the save versions that gate it (picked
// by the first byte). The pending count is checked against what remains; what was read is saved,
// read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/RequestMonsterSpawnerBehaviour.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    const int versions[] = {SaveVersion::kBehaviourEnabled - 1, SaveVersion::kMonsterPortalOpened - 1,
                            SaveVersion::kMonsterPortalOpened, SaveVersion::kCurrent};
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    RequestMonsterSpawnerBehaviour portal;
    bool read;
    {
        FileUtils::LoadVersionScope scope(versions[data[0] % (sizeof versions / sizeof versions[0])]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = portal.LoadState(in);
    }
    if (read)
    {
        // Each pending spawn took at least its delay and its kind's length.
        Check(portal.GetPending().size() * 8 <= size);
        testsupport::MemoryByteStream first;
        portal.SaveState(first);
        first.Rewind();
        RequestMonsterSpawnerBehaviour again;
        Check(again.LoadState(first));
        testsupport::MemoryByteStream second;
        again.SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
