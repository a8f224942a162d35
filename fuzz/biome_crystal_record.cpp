// Fuzz target: the biome crystal's state blob from a peer (first byte even) or its saved record
// (state, last health, attackable record, first byte odd) at any save version the next two bytes
// pick, through a stream with a read window. The crystal's state always stays one of its table (or
// 0 before its first update); a record read is saved, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/Biome1CrystalEntity.h"
#include "core/SaveVersion.h"
#include "fuzz/support/RecordRoundTrip.h"

namespace
{
bool InTable(const Biome1CrystalEntity& crystal)
{
    return crystal.GetState() >= 0 && crystal.GetState() <= Biome1CrystalEntity::kStateCount;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    const int selector = data[0] % 2;
    if (selector == 0)
    {
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        Ref<Biome1CrystalEntity> crystal(new Biome1CrystalEntity());
        const bool taken = crystal->ReadNetState(data + 1, size - 1);
        Check(!taken || size - 1 >= Biome1CrystalEntity::kNetStateSize);
        Check(InTable(*crystal));
        CoreServices::SetLog(nullptr);
        return 0;
    }
    fuzzsupport::RecordRoundTrip(
        data + 1, size - 1, [] { return Ref<Biome1CrystalEntity>(new Biome1CrystalEntity()); },
        [](const Biome1CrystalEntity& crystal) { Check(InTable(crystal)); },
        [](const Biome1CrystalEntity&, const Biome1CrystalEntity& again) { Check(InTable(again)); });
    return 0;
}
