// Fuzz target: a totem's record, read in the form of files from before totems carried health, of
// the first files that did, or of the newest (picked by the first byte). What was read is saved in
// the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/TotemEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    constexpr int kVersions[] = {SaveVersion::kTotemHealth - 1, SaveVersion::kTotemHealth, SaveVersion::kCurrent};
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Ref<TotemEntity> totem(new TotemEntity());
    bool read;
    {
        FileUtils::LoadVersionScope scope(kVersions[data[0] % 3]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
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
