// Fuzz target: the main warehouse's saved record at a version around its gates (the dropped 4
// bytes, the biome flag, the state record and the health; picked by the first byte). What was read
// is saved in the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
const int kWarehouseVersions[] = {SaveVersion::kWarehouseBiomeFlag - 1,
                                  SaveVersion::kWarehouseBiomeFlag,
                                  SaveVersion::kWarehouseHealth - 1,
                                  SaveVersion::kWarehouseHealth,
                                  SaveVersion::kWarehouseStateRecord - 1,
                                  SaveVersion::kWarehouseStateRecord,
                                  SaveVersion::kCurrent};
constexpr size_t kVersionCount = sizeof kWarehouseVersions / sizeof kWarehouseVersions[0];

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
    bool read;
    {
        FileUtils::LoadVersionScope scope(kWarehouseVersions[data[0] % kVersionCount]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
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
