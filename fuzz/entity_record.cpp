// Fuzz target: one world entity's record as the world's entity lists read it, at one of the save
// versions that gate it (picked by the first byte). What was read is saved in the newest layout;
// that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/objects/Entity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/ObjectRecordVersions.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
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
    auto entity = std::make_unique<Entity>();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::ObjectRecordVersion(data[0]));
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = entity->LoadState(in);
    }
    if (read)
    {
        Check(entity->GetIdentifier() != 0);
        testsupport::MemoryByteStream first;
        entity->SaveState(first);
        first.Rewind();
        auto again = std::make_unique<Entity>();
        Check(again->LoadState(first));
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
