// Fuzz target: a chest's state blob from a peer (first byte 0) or its saved record at a version
// around its state record's gate (first byte 1 below it, 2 from it on). A blob changes the state
// only to one of the chest's table; a record read is saved, reads back and saves again to the
// same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/ChestEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Ref<ChestEntity> chest(new ChestEntity());
    if (data[0] % 3 == 0)
    {
        const bool taken = chest->ReadNetState(data + 1, size - 1);
        Check(!taken || size - 1 >= ChestEntity::kNetStateSize);
        bool known = chest->GetCurrentState().Hash() == 0;
        for (const StateEntity::State& state : chest->GetStates())
            known = known || state.name.Hash() == chest->GetCurrentState().Hash();
        Check(known);
        CoreServices::SetLog(nullptr);
        return 0;
    }
    bool read;
    {
        FileUtils::LoadVersionScope scope(data[0] % 3 == 1 ? SaveVersion::kChestStateRecord - 1
                                                           : SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = chest->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        chest->SaveState(first);
        first.Rewind();
        Ref<ChestEntity> again(new ChestEntity());
        Check(again->LoadState(first));
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
