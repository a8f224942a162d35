// Fuzz target: the quests' saved records at any save version the first two bytes pick, through a
// stream with a read window, in a world that knows two resources, a block type and a recipe, with
// a quest file of two quests: the input as one task record (with its award and requirement
// records), which when it reads is saved in the newest layout, read back into a fresh task and
// saved again to the same bytes; and the input as the whole quest record (tasks, active and
// reserved name lists), which is read and saved.
// fuzz-link: game
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>

namespace
{
void FuzzWorld()
{
    static World* s_world = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        GameXmlDataSource::Install();
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="stone" build="rock"/><resource name="coal"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock" resource="stone"/></blocks>)";
        engine->files[u"data/recipes.xml"] = R"(<recipes><recipe name="rc" produce="coal"/></recipes>)";
        engine->files[u"data/quests.xml"] =
            R"(<quests><quest name="dig"><require><shop count="2"/></require></quest><quest name="build"/></quests>)";
        auto* world = new World();
        CurrentWorld = world;
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadRecipes(String("data/recipes.xml"));
        return world;
    }();
    CurrentWorld = s_world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    FuzzWorld();
    // One task record: read, saved in the newest layout, read again to the same bytes.
    fuzzsupport::RecordRoundTripOf<QuestInstance>(data, size);
    // The whole quest record. It is read but not compared after a round trip: an active name that
    // matches several tasks lists each of them, so such a list grows from one load to the next.
    const uint8_t* rest = data;
    size_t restSize = size;
    int version = 0;
    if (fuzzsupport::TakeRecordVersion(rest, restSize, version))
    {
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        Ref<QuestsManager> quests(new QuestsManager());
        {
            FileUtils::LoadVersionScope scope(version);
            fuzzsupport::WindowStream in(rest, restSize);
            quests->LoadState(in);
        }
        for (const Ref<QuestInstance>& active : quests->GetActive())
            Check(quests->Contains(active.Get()));
        testsupport::MemoryByteStream out;
        Check(quests->SaveState(out));
        CoreServices::SetLog(nullptr);
        QuestsManager::ReleaseInstance();
    }
    CurrentWorld = nullptr;
    return 0;
}
