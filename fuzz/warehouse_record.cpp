// Fuzz target: the main warehouse's saved record at any save version the first two bytes pick,
// through a stream with a read window. What was read is saved in the newest layout, which reads
// back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = warehouse->LoadState(in);
    }
    if (read)
    {
        Check(!warehouse->IsBusy());
        testsupport::MemoryByteStream first;
        warehouse->SaveState(first);
        first.Rewind();
        Ref<MainWarehouseEntity> again(new MainWarehouseEntity());
        Check(again->LoadState(first));
        Check(again->HasArrived() == warehouse->HasArrived() && again->HasBiomeFlag() == warehouse->HasBiomeFlag());
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
