// Fuzz target: a totem's record, read at any save version the first two bytes pick, through a
// stream with a read window. What was read is saved in the newest layout; that reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/TotemEntity.h"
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
    Ref<TotemEntity> totem(new TotemEntity());
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = totem->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        totem->SaveState(first);
        first.Rewind();
        Ref<TotemEntity> again(new TotemEntity());
        Check(again->LoadState(first));
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
