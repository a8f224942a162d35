// Fuzz target: a sign's record as the world's entity list reads it (its text and counters, then
// the placed entity's record), at one of the save versions that gate the records beneath (picked
// by the first byte). What was read is saved in the newest layout; that reads back and saves again
// to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/SignEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/ObjectRecordVersions.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(int, std::string_view) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CoreServices::SetLog(&Quiet);
    Ref<SignEntity> sign = new SignEntity();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::ObjectRecordVersion(data[0]));
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = sign->LoadState(in);
    }
    if (read)
    {
        Check(sign->GetShownText().size() <= SignEntity::kShownLength + 2);
        testsupport::MemoryByteStream first;
        sign->SaveState(first);
        first.Rewind();
        Ref<SignEntity> again = new SignEntity();
        Check(again->LoadState(first));
        Check(again->GetText() == sign->GetText());
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
