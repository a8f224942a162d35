// The kraken's frame. BM_KrakenAwakeFrame: an awake kraken with eight tentacle limbs (four groups
// of two) and two eyes on a 60 x 40 headless world, its limbs following the bones of one skeleton
// and playing their own tracks, with the tentacle spawner beside it at its population limit. No
// dwarf is near, so the tentacles only sense now and then while the body's cool-down has run out.
// The figure is the time of one whole frame of the object manager; the allocations counter shows
// what a frame allocates on average (nothing in the steady state: the sensor queries, the sibling
// and tentacle lists are kept).
//   build/release/bench/bench_KrakenBench
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/races/KrakenTentaclesSpawner.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "bench/AllocationTrace.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/IXmlDataSource.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
// Takes the log callback's arguments and drops them, so messages from the game code add no console
// output to the timed frames.
void QuietKraken(int, std::string_view) {}

constexpr int kWidth = 60;
constexpr int kHeight = 40;
// Fixed step handed to every update, timed or not: the simulated time depends on the count of
// frames, not on how fast the machine runs.
constexpr float kFrame = 1.0f / 60.0f;

// Bone and event names here must match those in the part configs built in KrakenWorld: t1, t2,
// eye, grip and strike. The one animation turns the root from angle 0 to angle 0 over a second, so
// tracks play while the pose stays the same.
const char* const kSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "eye", "parent": "root", "y": -40}, {"name": "t1", "parent": "root", "x": -90},
            {"name": "t2", "parent": "root", "x": 90}, {"name": "grip", "parent": "root", "y": -60}],
  "events": [{"name": "strike"}],
  "animations": [{"name": "still", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}]
})";

// Maps each given name to the skeleton's only animation, looped. States({"idle"}) gives a states
// element holding one state, idle, that plays still.
std::string States(std::initializer_list<const char*> names)
{
    std::string out = "<states>";
    for (const char* name : names)
        out += std::string(R"(<state name=")") + name + R"(" ani="still" loop="true"/>)";
    return out + "</states>";
}

// Serves the creature catalogue from memory, so the bench needs no definition files on disk.
class KrakenDefinitions : public IXmlDataSource
{
public:
    bool LoadFile(const String& path, TiXmlDocument& doc) override
    {
        (void)path;
        (void)doc;
        return false;
    }
    void LoadMerged(int kind, TiXmlDocument& doc) override
    {
        // For any other kind the document stays as the caller passed it.
        if (kind != kCreatures)
            return;
        std::string parts;
        // Numbers the configs bench_t0.xml to bench_t7.xml; KrakenWorld must register a file for
        // each of these, so both loops have to keep the same count.
        for (int i = 0; i < 8; ++i)
            parts += R"(<part behaviour="KrakenTentacles" config="bench_t)" + std::to_string(i) + R"(.xml"/>)";
        parts +=
            R"(<part behaviour="KrakenEye" config="bench_eye.xml"/><part behaviour="KrakenEye" config="bench_eye.xml"/>)";
        const std::string text = R"(<creatures><creature name="kraken"><params><ai value="Kraken"/><healt value="500"/>
            <width value="240"/><height value="240"/><spine value="kraken"/><eat_event value="eat"/></params>
            <animation_states><state name="idle" ani="still" loop="true"/></animation_states><parts>)" +
                                 parts + R"(</parts></creature><creature name="tentacle"><params><ai value="Kraken"/>
            </params></creature></creatures>)";
        doc.Parse(text.c_str());
    }
};

// The lambda runs on the first call only and later calls get the same world. The benchmark library
// may enter the bench function several times while it settles the iteration count, so this setup
// must not be repeated there. The engine and the world are never deleted and last until the
// process ends.
World& KrakenWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietKraken);
        Config* config = Config::Instance();
        // Must agree with the factor 60.0f that BM_KrakenAwakeFrame uses to turn cells into
        // positions.
        config->blocksize = 60;
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        engine->files[u"data/items.xml"] = R"(<items/>)";
        engine->files[u"spine/kraken/kraken.json"] = kSkeleton;
        for (int i = 0; i < 8; ++i)
        {
            // The index becomes a single character, which gives a digit only for 0 to 9.
            const std::u16string name =
                u"data/components/bench_t" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".xml";
            // Odd limbs hang on bone t2 and even ones on t1, while integer division pairs
            // neighbours into groups 0 to 3. Limb 5, for example, gets bone t2 and group 2.
            engine->files[name] = std::string(R"(<c><healt value="20"/><bone value="t)") + (i % 2 ? "2" : "1") +
                                  R"("/><group value=")" + std::to_string(i / 2) +
                                  R"("/><attack_area_offset value="-2|0"/><attack_area_size value="2|2"/>
                                  <catch_bone value="grip"/><event_attack value="strike"/>)" +
                                  States({"idle", "attack", "hit", "cut", "cut_idle", "cut_regen"}) + "</c>";
        }
        engine->files[u"data/components/bench_eye.xml"] =
            R"(<c><healt value="50"/><bone value="eye"/><group value="1"/>)" + States({"idle", "close", "hit"}) +
            "</c>";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->LoadItems(String("data/items.xml"));
        world->Create(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                c.flags = 0;
                // Rows 30 to 39 get block index 0, from a catalogue whose only block is rock; rows
                // 0 to 29 get -1.
                c.front = static_cast<int16_t>(y >= 30 ? 0 : -1);
                c.back = -1;
                c.water = 0;
            }
        world->SetHorizonRow(kHeight);
        world->SetScreenSize(1920, 1080);
        world->UpdateView();
        CurrentWorld = world;
        // The source is installed before the loader is released and made again, so that the new
        // loader is built with this source in place.
        IXmlDataSource::Install(std::make_shared<KrakenDefinitions>());
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        engXml catalogue;
        // Path and json together name spine/kraken/kraken.json, the key under which the skeleton
        // was stored above.
        catalogue.Parse(R"(<animations><kraken path="spine/kraken" json="kraken.json"/></animations>)");
        SpineAnimator::Instance()->LoadFrom(catalogue.GetRoot().Element());
        return world;
    }();
    return *s_world;
}

// Each entry builds its own managers and objects around the shared world, warms them up untimed,
// times the updates, reads the counters and then tears the managers down.
void BM_KrakenAwakeFrame(benchmark::State& state)
{
    World& world = KrakenWorld();
    auto* objects = new GameObjectManager();
    new Frustum(&world);
    EnemyManager::Instance();
    MonstersManager* monsters = MonstersManager::Instance();
    // A pinned seed makes each entry start from the same random sequence.
    Random::Seed(17);
    GameObject* object = nullptr;
    monsters->CreateCreature(String("kraken"), vec2i(30, 20), false, &object);
    // If no creature was made, object is still null and so is kraken; the checks below then skip
    // the call and report 0 for limbs and awake.
    auto* kraken = dynamic_cast<Kraken*>(object);
    // The spawner at its limit: two objects below it count as its population.
    auto* spawnerObject = new GameObject(true, false);
    // The centre of cell (30, 25): x is 30 * 60 + 30 = 1830 and y is 25 * 60 + 30 = 1530, five
    // rows from the kraken's cell.
    spawnerObject->GetTransform()->SetPosition(vec2f(30 * 60.0f + 30.0f, 25 * 60.0f + 30.0f));
    auto* spawner = new KrakenTentaclesSpawner();
    spawner->SetConfigText(String(R"(<c><radius value="3,6"/><spawn value="kraken"/><max_population value="2"/>
        <cooldown value="1"/></c>)"));
    spawnerObject->AddComponent(spawner);
    for (int frame = 0; frame < 10; ++frame)
        objects->Update(kFrame);
    if (kraken)
        kraken->OnRemoveBlockOption(vec2i(30, 21), 0x2);
    // Two children match the max_population of 2 in the config; the spawned counter below reads
    // this same child list.
    for (int i = 0; i < 2; ++i)
        (new GameObject(true, false))->GetTransform()->SetParent(spawner->GetTransform());
    // Ten seconds of game time (600 / 60) pass untimed, so start-up work and first-time buffer
    // growth stay out of the figures.
    for (int frame = 0; frame < 600; ++frame)
        objects->Update(kFrame);
    // Read after the warm-up, so the difference covers the timed loop; kAvgIterations divides it
    // by the iterations. 50 allocations over 1000 frames would show as 0.05.
    const long long before = benchsupport::ThreadAllocationCount();
    benchsupport::TraceAllocationsFromHere();
    for (auto _ : state)
        objects->Update(kFrame);
    benchsupport::StopTracingAllocations();
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before), benchmark::Counter::kAvgIterations);
    // These three are read while the objects still exist. They show whether the timed scene was
    // the intended one: a frame time with awake at 0 measures something else.
    state.counters["limbs"] = kraken ? static_cast<double>(kraken->GetTentacles().size()) : 0.0;
    state.counters["spawned"] = static_cast<double>(spawner->GetTransform()->GetChildren().size());
    state.counters["awake"] = kraken && kraken->IsAwake() ? 1.0 : 0.0;
    // The singletons go before the object manager, and the next entry makes them anew.
    MonstersManager::ReleaseInstance();
    EnemyManager::ReleaseInstance();
    Frustum::ReleaseInstance();
    delete objects;
}
BENCHMARK(BM_KrakenAwakeFrame)->Unit(benchmark::kMicrosecond);
} // namespace
