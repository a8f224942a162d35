// Fuzz target: a quest award's saved record (experience and resources with counts) at any save
// version the first two bytes pick, through a stream with a read window, in a world that knows two
// resources. A record that reads is saved in the newest layout, read back into a fresh award and
// saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/quests/Award.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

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
            R"(<resources><resource name="stone"/><resource name="coal"/></resources>)";
        auto* world = new World();
        CurrentWorld = world;
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        return world;
    }();
    CurrentWorld = s_world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    FuzzWorld();
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Award>(); },
        [](const Award& award) {
            for (const Award::Entry& entry : award.GetResources())
                Check(VoduvResource::Get(entry.first) != nullptr);
        },
        [](const Award& read, const Award& again) {
            Check(again.GetExperience() == read.GetExperience());
            Check(again.GetResources() == read.GetResources());
        });
    CurrentWorld = nullptr;
    return 0;
}
