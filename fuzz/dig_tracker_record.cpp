// Fuzz target: a monster dig tracker's saved record at a version around its two gates (the saved
// byte and the target cell; picked by the first byte). What was read is saved in the newest
// layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/ai/CanDigs.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
const int kDigVersions[] = {SaveVersion::kDigTrackerByte - 1, SaveVersion::kDigTrackerByte,
                            SaveVersion::kDigTrackerCell - 1, SaveVersion::kDigTrackerCell, SaveVersion::kCurrent};

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Ref<CanDigs> tracker(new CanDigs(nullptr));
    bool read;
    {
        FileUtils::LoadVersionScope scope(kDigVersions[data[0] % 5]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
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
