// Script-driven mobs: 300 mobs whose "update" hook reads the mob's cell and sets a destination, one
// Lua hook per mob per frame (the goal: a frame within 1 ms), beside the same hook in C++, with
// the scripts' memory after the frames as a counter (the collector keeps it flat).
#include "Source/Game/creatures/MonsterLogicBehaviour.h"
#include "Source/Game/lua/LuaMobLogic.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

constexpr int kMobs = 300;

struct Mob
{
    std::unique_ptr<GameObject> object;
    MonsterLogicBehaviour* logic = nullptr;
    std::unique_ptr<LuaState> script;
};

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
    for (auto _ : state)
        for (Mob& mob : mobs)
            mob.script->CallGlobalWithNumber("update", 0.016f);
    size_t bytes = 0;
    for (const Mob& mob : mobs)
        bytes += mob.script->GetMemoryUsed();
    state.counters["KiB per mob"] = static_cast<double>(bytes) / 1024.0 / kMobs;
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
            const vec2i cell = mob.logic->GetTransform()->GetCell();
            mob.logic->destination = CellPos{cell.x + 3, cell.y};
            benchmark::DoNotOptimize(mob.logic->destination);
        }
    state.counters["hooks/s"] = benchmark::Counter(static_cast<double>(kMobs) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CppMobsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
