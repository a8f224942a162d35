// Fuzz target: a saved network identity read at any version (the first two bytes pick it). A read
// that succeeds took 4 id bytes before 8-byte ids and 8 from then on, and the flag byte from the
// version that has it.
// fuzz-link: game
#include "Source/Game/net/BaseIdentifierItem.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int version = 0;
    if (!fuzzsupport::TakeRecordVersion(data, size, version))
        return 0;
    FileUtils::LoadVersionScope scope(version);
    fuzzsupport::WindowStream stream(data, size);
    BaseIdentifierItem identity(0);
    if (!identity.LoadState(stream))
        return 0;
    const size_t idBytes = version >= SaveVersion::kObjectId64 ? 8 : 4;
    const size_t flagBytes = version >= SaveVersion::kIdentityFlag ? 1 : 0;
    fuzzsupport::Check(size >= idBytes + flagBytes);
    if (idBytes == 4)
        fuzzsupport::Check(identity.GetIdentifier() >> 32 == 0);
    return 0;
}
