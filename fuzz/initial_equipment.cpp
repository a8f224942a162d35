// Fuzz target: the starting kit's table "data/initial_equipment.xml". The input is the document;
// the table is read through the world's data packages and asked for the entries of a few levels
// on a few planet types, which must be entries of the table, in table order.
// fuzz-link: game
#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/GameDataEngine.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = fuzzsupport::GameDataEngine();
    engine->files[u"data/initial_equipment.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    InitialEquipmentManager* table = new InitialEquipmentManager();
    const auto& entries = table->GetEntries();
    for (int32_t level : {-1, 0, 1, 5, 100})
        for (const char* planet : {"", "all", "moon"})
        {
            const InitialEquipmentEntry* previous = nullptr;
            for (const InitialEquipmentEntry* entry : table->GetForLevel(level, planet))
            {
                Check(entry >= entries.data() && entry < entries.data() + entries.size());
                Check(!previous || previous < entry);
                previous = entry;
            }
        }
    InitialEquipmentManager::ReleaseInstance();
    CurrentWorld = nullptr;
    return 0;
}
