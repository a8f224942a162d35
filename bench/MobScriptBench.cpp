// Script-driven mobs: 300 mobs whose "update" hook reads the mob's cell and sets a destination, one
// Lua hook per mob per frame (the goal: a frame within 1 ms), beside the same hook in C++, with
// the scripts' memory after the frames as a counter (the collector keeps it flat); and the game
// script's "update" of a frame with three loaded entries (the base game and two mods).
#include "Source/Game/creatures/MonsterLogicBehaviour.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/lua/LuaMobLogic.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

// Also scales the counters below: the divisor for memory per mob and the number of hooks in one
// iteration.
constexpr int kMobs = 300;

// One mob with a Lua state of its own. The logic pointer is not freed by this struct, and the
// script is registered against that same logic, so the two must stay paired.
struct Mob
{
    std::unique_ptr<GameObject> object;
    MonsterLogicBehaviour* logic = nullptr;
    std::unique_ptr<LuaState> script;
};

// The mobs are built on the first call and shared by both mob benchmarks, which call this before
// their timed loops. The vector is never deleted, so no mob or Lua state is torn down at exit.
std::vector<Mob>& Mobs()
{
    static std::vector<Mob>* s_mobs = [] {
        CoreServices::SetLog(&QuietBench);
        auto* mobs = new std::vector<Mob>(kMobs);
        for (int i = 0; i < kMobs; ++i)
        {
            Mob& mob = (*mobs)[static_cast<size_t>(i)];
            mob.object = std::make_unique<GameObject>(true, false);
            mob.object->GetTransform()->SetPosition(static_cast<float>(i * 40), 400.0f);
            mob.logic = new MonsterLogicBehaviour();
            mob.object->AddComponent(mob.logic);
            mob.script = std::make_unique<LuaState>();
            mob.script->RegisterWorldUsertype();
            RegisterMobLogicUsertype(mob.script->Get(), mob.logic);
            // The chunk calls getLogic() as it runs, so the registrations have to come first. The
            // result is kept in a local that update captures, which leaves the lookup out of the
            // measured hook.
            mob.script->RunString("local logic = getLogic()\n"
                                  "function update(dt)\n"
                                  "  local cell = logic:getPositionCell()\n"
                                  "  logic:setDest(cell.x + 3, cell.y)\n"
                                  "end");
        }
        return mobs;
    }();
    return *s_mobs;
}

void BM_ScriptedMobsFrame(benchmark::State& state)
{
    std::vector<Mob>& mobs = Mobs();
    // One iteration is a whole frame of 300 hooks, so the reported time compares directly with the
    // 1 ms goal.
    for (auto _ : state)
        for (Mob& mob : mobs)
            mob.script->CallGlobalWithNumber("update", 0.016f);
    size_t bytes = 0;
    for (const Mob& mob : mobs)
        bytes += mob.script->GetMemoryUsed();
    // For example, 9,216,000 bytes in total is 9,000 KiB, or 30 KiB for each of 300 mobs.
    state.counters["KiB per mob"] = static_cast<double>(bytes) / 1024.0 / kMobs;
    // kIsRate divides the total by the elapsed time: 1,000 iterations in half a second give
    // 600,000 hooks a second.
    state.counters["hooks/s"] = benchmark::Counter(static_cast<double>(kMobs) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptedMobsFrame)->Unit(benchmark::kMicrosecond);

void BM_CppMobsFrame(benchmark::State& state)
{
    std::vector<Mob>& mobs = Mobs();
    for (auto _ : state)
        for (Mob& mob : mobs)
        {
            // The same work as the Lua hook, reading the cell and aiming three columns to the
            // right, so the difference between the two benchmarks is the cost of going through the
            // script.
            const vec2i cell = mob.logic->GetTransform()->GetCell();
            mob.logic->destination = CellPos{cell.x + 3, cell.y};
            benchmark::DoNotOptimize(mob.logic->destination);
        }
    state.counters["hooks/s"] = benchmark::Counter(static_cast<double>(kMobs) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CppMobsFrame)->Unit(benchmark::kMicrosecond);

// Two mod folders beside the game's files in memory.
class ModsEngine : public MemoryFileEngine
{
public:
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override
    {
        m_listing = kind == 1 && std::u16string_view(pattern ? pattern : u"") == u"mods/*";
        m_next = 0;
        return m_listing ? FindFileNext() : MemoryFileEngine::FindFileFirst(pattern, kind);
    }
    // Continues whichever search FindFileFirst began last, so one listing runs at a time. A mods
    // listing gives north, south, then null, and stays at null until a new search resets the
    // index.
    const char16_t* FindFileNext() override
    {
        static const char16_t* const kFolders[] = {u"north", u"south"};
        if (!m_listing)
            return MemoryFileEngine::FindFileNext();
        return m_next < 2 ? kFolders[m_next++] : nullptr;
    }

private:
    bool m_listing = false;
    size_t m_next = 0;
};

void BM_GameScriptUpdateThreeEntries(benchmark::State& state)
{
    CoreServices::SetLog(&QuietBench);
    // Static because the library may call this function several times while it settles on an
    // iteration count; the host below is new on each call.
    static ModsEngine* s_engine = new ModsEngine();
    engSetEngine(s_engine);
    // The first statement runs at load and copes with ticks being unset; update then adds one per
    // call, so each entry's hook does very little and the figure is mostly the cost of the calls.
    const char* update = "ticks = (ticks or 0) + 1\nfunction update() ticks = ticks + 1 end";
    s_engine->files[u"scripts/game.lua"] = update;
    s_engine->files[u"mods/north/scripts/game.lua"] = update;
    s_engine->files[u"mods/south/scripts/game.lua"] = update;
    // The folder names here must agree with those ModsEngine lists and with the script paths
    // above.
    s_engine->files[u"mods/mods.txt"] = "0;north;enabled\n1;south;enabled\n";
    ModSystem::ClearModList();
    LuaGameScript host;
    host.Load();
    // Three is the game's own script plus one per mod. On a mismatch the timed loop runs no
    // iterations, but the function still goes on to the counters and the engine reset.
    if (host.GetEntries().size() != 3)
        state.SkipWithError("the three game scripts did not load");
    for (auto _ : state)
        host.Update(0.016f);
    state.counters["entries"] = static_cast<double>(host.GetEntries().size());
    state.counters["state KiB"] = static_cast<double>(host.GetState()->GetMemoryUsed()) / 1024.0;
    // Clears the global engine pointer so that code run later doesn't go on using this benchmark's
    // files; the engine object itself is kept for the next call.
    engSetEngine(nullptr);
}
BENCHMARK(BM_GameScriptUpdateThreeEntries)->Unit(benchmark::kMicrosecond);
} // namespace
