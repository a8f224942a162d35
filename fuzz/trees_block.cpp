// Fuzz target: the trees block of a world save at any save version the first two bytes pick, read
// by a registry without a world (names resolve to no block type, nothing is dropped). What was
// read is saved in the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/environment/Trees.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    Ref<Trees> trees(new Trees(nullptr));
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = trees->LoadState(in);
    }
    if (!read)
        return 0;
    fuzzsupport::Check(trees->IsStarted());
    testsupport::MemoryByteStream first;
    fuzzsupport::Check(trees->SaveState(first));
    first.Rewind();
    Ref<Trees> again(new Trees(nullptr));
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        fuzzsupport::Check(again->LoadState(first));
    }
    fuzzsupport::Check(again->GetRecords().size() == trees->GetRecords().size());
    testsupport::MemoryByteStream second;
    fuzzsupport::Check(again->SaveState(second));
    fuzzsupport::Check(second.Bytes() == first.Bytes());
    return 0;
}
