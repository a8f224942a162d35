// Fuzz target: the bytes of a peer's dwarf appearance record (message 31 without its id) and of a
// heal message (104), read by the dwarf. A record that is applied leaves equipment, carried units
// and extras of the world's table (or none), a gender of 0 or 1 and a known monk kind; a bad one
// changes nothing. A heal read back has finite numbers and a name of at most 20 bytes.
// fuzz-link: game
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cmath>
#include <cstdint>

namespace
{
MemoryFileEngine* Engine()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        GameXmlDataSource::Install();
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="sword" class="weapon"/><resource name="helm" class="helmet"/></resources>)";
        return engine;
    }();
    return s_engine;
}

bool ResourceOrNone(int32_t resource) { return resource == -1 || VoduvResource::Get(resource) != nullptr; }

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine();
    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    {
        Worker::HealMessage heal;
        if (Worker::ReadHealMessage(data, size, heal))
            Check(std::isfinite(heal.amount) && std::isfinite(heal.duration) && heal.effect.size() <= 20);

        Worker dwarf;
        const bool applied = dwarf.ApplyAppearanceRecord(data, size);
        for (int32_t slot = 0; slot < Worker::kSlotCount; ++slot)
        {
            Check(ResourceOrNone(dwarf.GetSlotItem(slot)) && ResourceOrNone(dwarf.GetSlotDefault(slot)));
            Check(applied || dwarf.GetSlotItem(slot) == -1);
        }
        for (int32_t unit : dwarf.GetCarried())
            Check(VoduvResource::Get(unit) != nullptr);
        Check(dwarf.GetGender() == 0 || dwarf.GetGender() == 1);
        Check(dwarf.GetMonkKind() >= Worker::kMonkNone && dwarf.GetMonkKind() < Worker::kMonkKinds);
    }
    NetworkHelper::GetSentMessages().clear();
    Worker::ResetSharedTables();
    XmlLoader::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
    CurrentWorld = nullptr;
    return 0;
}
