// Fuzz target: a monster dig tracker's saved record at any save version the first two bytes pick,
// through a stream with a read window. What was read is saved in the newest layout, which reads
// back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/ai/CanDigs.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    Ref<CanDigs> tracker(new CanDigs(nullptr));
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = tracker->LoadState(in);
    }
    if (!read)
        return 0;
    Check(tracker->IsReadingBlock());
    testsupport::MemoryByteStream first;
    Check(tracker->SaveState(first));
    first.Rewind();
    Ref<CanDigs> again(new CanDigs(nullptr));
    Check(again->LoadState(first));
    Check(again->GetTarget() == tracker->GetTarget() && again->GetBlockIndex() == tracker->GetBlockIndex());
    testsupport::MemoryByteStream second;
    Check(again->SaveState(second));
    Check(second.Bytes() == first.Bytes());
    return 0;
}
