// Scripts against the world: a script that reads every cell of a 500 x 500 world with the World
// type's getBlock, beside the same loop in C++ (the goal: the script within 100 times the C++
// loop), and a loop that makes Vectors by the hundred thousand, with the state's memory after it
// as a counter (the collector keeps it flat: the figure does not grow with the iterations).
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

// A full-size world, every other cell rock.
World& ScanWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBench);
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(World::kMaxSize, World::kMaxSize);
        for (int32_t y = 0; y < World::kMaxSize; ++y)
            for (int32_t x = 0; x < World::kMaxSize; ++x)
                world->GetCell(x, y)->front = static_cast<int16_t>((x + y) % 2 == 0 ? 0 : -1);
        CurrentWorld = world;
        return world;
    }();
    return *s_world;
}

void BM_ScriptReadsEveryCell(benchmark::State& state)
{
    ScanWorld();
    LuaState lua;
    lua.RegisterWorldUsertype();
    lua.RunString("world = World.new()\n"
                  "function scan()\n"
                  "  local size = world:getSize()\n"
                  "  local w, h, sum = size.x - 1, size.y - 1, 0\n"
                  "  for y = 0, h do for x = 0, w do sum = sum + world:getBlock(x, y, true) end end\n"
                  "  result = sum\n"
                  "end");
    for (auto _ : state)
        lua.CallGlobal("scan");
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(World::kMaxSize) * World::kMaxSize *
                                                       static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptReadsEveryCell)->Unit(benchmark::kMillisecond);

void BM_CppReadsEveryCell(benchmark::State& state)
{
    const World& world = ScanWorld();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                sum += world.GetFrontBlockIndex(x, y);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(World::kMaxSize) * World::kMaxSize *
                                                       static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CppReadsEveryCell)->Unit(benchmark::kMillisecond);

void BM_VectorLoop(benchmark::State& state)
{
    LuaState lua;
    lua.RunString("function loop(n)\n"
                  "  local a = Vector.new(0, 0)\n"
                  "  for i = 1, n do a = (a + Vector.new(1, 2)) * Vector.new(0.5, 0.5); local l = a:length() end\n"
                  "  return a\n"
                  "end");
    const std::string call = "loop(" + std::to_string(state.range(0)) + ")";
    for (auto _ : state)
        lua.RunString(call);
    state.counters["state KiB"] = static_cast<double>(lua.GetMemoryUsed()) / 1024.0;
    state.counters["vectors/s"] =
        benchmark::Counter(3.0 * static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorLoop)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
} // namespace
