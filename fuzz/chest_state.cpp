// Fuzz target: a chest's state blob from a peer (first byte even) or its saved record (first byte
// odd) at any save version the next two bytes pick, through a stream with a read window. A blob
// changes the state only to one of the chest's table; a record read is saved, reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/ChestEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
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
    if (data[0] % 2 == 0)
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
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data + 1, size - 1));
        fuzzsupport::WindowStream in(data + 1 + fuzzsupport::kVersionBytes,
                                     size - 1 < fuzzsupport::kVersionBytes ? 0 : size - 1 - fuzzsupport::kVersionBytes);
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
