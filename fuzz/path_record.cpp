// Fuzz target: a mover's saved path (result flag, index, point count, goal, arrival flags, the
// points and the end marker) at any save version the first two bytes pick, through a stream with a
// read window. Every count is checked against what remains; what was read is saved in the newest
// layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/ai/PathContainer.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    Ref<PathContainer> path(new PathContainer());
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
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
