// Fuzz target: a quest requirement's saved record. The input's first two bytes pick any save
// version, the third the requirement kind; the rest is read, through a stream with a read window,
// as that kind's record in a world that knows two resources and three block types. A record that
// reads is saved in the newest layout, read back into a fresh requirement of the kind and saved
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/quests/QuestRequire.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <iterator>

namespace
{
constexpr const char* kKinds[] = {"build_block",   "cast_spell",     "put_to_char_inv", "collect",    "voduv",
                                  "deep",          "dig_property",   "dig_res",         "dig_tunnel", "find_hidden",
                                  "food_to_table", "house_activate", "house_area",      "kill",       "shop",
                                  "technology",    "use_device"};

void FuzzWorld()
{
    static World* s_world = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        GameXmlDataSource::Install();
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="stone" build="rock"/><resource name="coal"/></resources>)";
        engine->files[u"data/blocks.xml"] =
            R"(<blocks><block name="rock" resource="stone"/><block name="wall"><childs><block name="left"/></childs></block></blocks>)";
        auto* world = new World();
        CurrentWorld = world;
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        return world;
    }();
    CurrentWorld = s_world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    int version = 0;
    if (!fuzzsupport::TakeRecordVersion(data, size, version) || size < 1)
        return 0;
    FuzzWorld();
    const uint32_t kind = HashName(kKinds[data[0] % std::size(kKinds)]);
    fuzzsupport::RecordRoundTripAt(
        version, data + 1, size - 1, [kind] { return QuestRequire::Create(kind); }, [](const QuestRequire&) {},
        [](const QuestRequire& read, const QuestRequire& again) {
            Check(again.GetKindHash() == read.GetKindHash());
            Check(again.GetProgress() == read.GetProgress());
            Check(again.GetRequired() == read.GetRequired());
            Check(again.IsComplete() == read.IsComplete());
        });
    CurrentWorld = nullptr;
    return 0;
}
