// Fuzz target: a mover's saved path (result flag, index, point count, goal, arrival flags, the
// points and the end marker) at one of the save versions that change the point record (picked by
// the first byte). Every count is checked against what remains; what was read is saved in the
// newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/ai/PathContainer.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
const int kVersions[] = {
    SaveVersion::kPathPointVisits - 1, SaveVersion::kPathPointVisits,
    SaveVersion::kPathPointChainByte,  SaveVersion::kPathPointChainCount - 1,
    SaveVersion::kPathPointChainCount, SaveVersion::kPathPointMoveFlags - 1,
    SaveVersion::kPathPointMoveFlags,  SaveVersion::kCurrent,
};

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Ref<PathContainer> path(new PathContainer());
    bool read;
    {
        FileUtils::LoadVersionScope scope(kVersions[data[0] % (sizeof kVersions / sizeof kVersions[0])]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = path->Load(in);
        // A record of N points needs at least 8 bytes a point.
        Check(!read || path->points.size() * 8 <= size);
    }
    if (!read)
        return 0;
    testsupport::MemoryByteStream first;
    Check(path->Save(first));
    first.Rewind();
    Ref<PathContainer> again(new PathContainer());
    Check(again->Load(first));
    Check(again->points.size() == path->points.size() && again->goal == path->goal);
    testsupport::MemoryByteStream second;
    Check(again->Save(second));
    Check(second.Bytes() == first.Bytes());
    return 0;
}
