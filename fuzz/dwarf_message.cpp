// Fuzz target: a peer's message about a dwarf (held weapon 30, skills 76, work time 102, heal
// 104). The dwarf takes the input's id bytes as its own, so that messages reach it; whatever it
// applies holds together: a held weapon of the world's table or none, at most three known skills,
// heals of finite numbers.
// fuzz-link: game
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/BaseIdentifierItem.h"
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
            R"(<resources><resource name="bow" class="weapon" properties="missile"/><resource name="helm" class="helmet"/></resources>)";
        engine->files[u"data/skills.xml"] =
            R"(<skills><skill name="swordsman" title="Swordsman" properties="swordsman=1"/></skills>)";
        Skills::LoadDefinitions();
        return engine;
    }();
    return s_engine;
}

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine();
    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    {
        Worker dwarf;
        uint64_t id = 0;
        for (size_t i = 0; i < 8 && 1 + i < size; ++i)
            id |= static_cast<uint64_t>(data[1 + i]) << (8 * i);
        dwarf.SetIdentity(new BaseIdentifierItem(id));
        dwarf.HandleNetMessage(data, size);
        const int32_t held = dwarf.GetHeldWeapon();
        Check(held == -1 || (held >= 0 && held < 2));
        Check(dwarf.GetHeadgear() >= -1 && dwarf.GetHeadgear() < 2);
        Check(dwarf.GetSkills().GetEntries().size() <= 3);
        for (const Worker::HealRecord& heal : dwarf.GetHeals())
            Check(std::isfinite(heal.amount) && std::isfinite(heal.duration) && heal.effect.size() <= 20);
    }
    // A heal shown sends its message; the record of sent messages does not grow across inputs.
    NetworkHelper::GetSentMessages().clear();
    Worker::ResetSharedTables();
    XmlLoader::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
    CurrentWorld = nullptr;
    return 0;
}
