// Fuzz target: a monster portal's behaviour record (the enabled byte, discovered, capacity, opened,
// the pending spawns with their delays and kinds) at any save version the first two bytes pick,
// through a stream with a read window. The pending count is checked against what remains; what was
// read is saved, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/RequestMonsterSpawnerBehaviour.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    RequestMonsterSpawnerBehaviour portal;
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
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
