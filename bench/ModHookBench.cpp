// The example mod's creature hook a frame: the field warden's patrol script (the example mod's
// scripts/warden.lua, read from the source tree) in the script state a mob's patrol logic makes,
// on a 500 x 500 world whose ground begins at row 250. Each measured frame runs what the patrol
// logic runs for its script in a frame, "update" with the frame time, and also asks the script for
// a destination, which the logic does only when its mob has none: an upper bound of the hook's
// frame. The goal: under a fifth of the colony frame's update (bench_ColonyFrameBench, its
// "update_ms" for 50 dwarves).
//   build/release/bench/bench_ModHookBench
#include "Source/Game/creatures/MonsterLogicBehaviour.h"
#include "Source/Game/lua/LuaMobLogic.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

constexpr const char16_t* kScript = u"mods/stone_fields/scripts/warden.lua";

std::string ReadSourceFile(const char* relative)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

World& GroundWorld(PictureFileEngine& engine)
{
    static World* s_world = [&engine] {
        engine.files[u"data/voduv_resources.xml"] = "<resources/>";
        engine.files[u"data/resource_bind.xml"] = "<binds/>";
        engine.files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(World::kMaxSize, World::kMaxSize);
        for (int32_t y = World::kMaxSize / 2; y < World::kMaxSize; ++y)
            for (int32_t x = 0; x < World::kMaxSize; ++x)
                world->GetCell(x, y)->front = 0;
        world->SetHomeCell(CellPos{260, World::kMaxSize / 2 - 1});
        return world;
    }();
    CurrentWorld = s_world;
    return *s_world;
}

void BM_SampleModHookFrame(benchmark::State& state)
{
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBench);
    const std::string script = ReadSourceFile("tests/Game/saves/sample_mod/scripts/warden.lua");
    if (script.empty())
    {
        state.SkipWithError("the example mod's warden script was not found");
        return;
    }
    engine->files[kScript] = script;
    GroundWorld(*engine);
    auto* logic = new MonsterLogicBehaviour();
    logic->spawnCell = CellPos{250, World::kMaxSize / 2 - 1};
    LuaState lua;
    lua.RegisterWorldUsertype();
    RegisterMobLogicUsertype(lua.Get(), logic);
    lua.LoadScript("mods/stone_fields/scripts/warden.lua");
    int64_t destinations = 0;
    for (auto _ : state)
    {
        lua.CallGlobalWithNumber("update", 1.0f / 60.0f);
        logic->destination = CellPos{0, 0};
        lua.CallGlobal("onDestPointRequest");
        destinations += logic->destination == CellPos{0, 0} ? 0 : 1;
    }
    if (destinations != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the script set no destination");
    state.counters["state KiB"] = static_cast<double>(lua.GetMemoryUsed()) / 1024.0;
}
BENCHMARK(BM_SampleModHookFrame)->Unit(benchmark::kMicrosecond);
} // namespace
