// Fuzz target: a timed spell's record (its countdown and done flag, then the placed entity's
// record) at one of the save versions that gate the records beneath it (picked by the first
// byte). What was read is saved in the newest layout; that reads back and saves again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/combat/MExplosion.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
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
    Ref<MExplosion> spell(new MExplosion());
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::ObjectRecordVersion(data[0]));
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = spell->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        spell->SaveState(first);
        first.Rewind();
        Ref<MExplosion> again(new MExplosion());
        Check(again->LoadState(first));
        Check(again->IsDone() == spell->IsDone());
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
