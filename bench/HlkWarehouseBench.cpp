// A hosted game's stock on its way: the player's warehouse taken down with 10,000 units in the
// colony's stock (packed into resource packs of a thirtieth at its place), and the shared stock's
// answer to one unit asked for, both the answer that only waits for the others and the last one,
// which packs the delivery at the home cell. The world is the largest (500 by 500 cells) with
// twenty resources; the packs are removed between rounds, outside the timing.
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/HLK_Warehouse.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace
{
constexpr int32_t kResources = 20;

void QuietLog(int, std::string_view) {}

World& BenchWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietLog);
        std::string resources = "<resources><resource name=\"resource_pack\"/>";
        for (int32_t i = 0; i < kResources; ++i)
            resources += "<resource name=\"ore" + std::to_string(i) + "\"/>";
        engine->files[u"data/voduv_resources.xml"] = resources + "</resources>";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/blocks.xml"] = "<blocks><block name=\"rock\"/></blocks>";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(World::kMaxSize, World::kMaxSize);
        world->SetHomeCell(CellPos{250, 200});
        CurrentWorld = world;
        return world;
    }();
    return *s_world;
}

int32_t Ore(int32_t i) { return BenchWorld().FindResourceIndex(HashString(("ore" + std::to_string(i)).c_str())); }

void BM_DismantleTenThousandUnits(benchmark::State& state)
{
    World& world = BenchWorld();
    Ref<HLK_Warehouse> warehouse(new HLK_Warehouse());
    warehouse->SetPosition(vec2f(4000.0f, 8000.0f));
    size_t packs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        world.ClearContents();
        NetworkHelper::GetSentMessages().clear();
        for (int32_t i = 0; i < kResources; ++i)
            VoduvResource::Get(Ore(i))->SetStockCount(10000 / kResources);
        state.ResumeTiming();
        warehouse->Dismantle();
        packs = HLK_CargoController::Get().GetPacks().size();
    }
    state.counters["packs"] = static_cast<double>(packs);
    world.ClearContents();
}
BENCHMARK(BM_DismantleTenThousandUnits)->Unit(benchmark::kMicrosecond);

// range(0): 1 when the answer is the last one awaited and packs the delivery.
void BM_ImportAnswer(benchmark::State& state)
{
    World& world = BenchWorld();
    const bool last = state.range(0) != 0;
    Ref<HLK_Warehouse> warehouse(new HLK_Warehouse());
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    const int32_t ore = Ore(3);
    for (auto _ : state)
    {
        state.PauseTiming();
        world.ClearContents();
        imports.Reset();
        // Nine units already granted wait in the delivery list.
        imports.GetImportList().assign(9, ore);
        imports.AddRequests(last ? 1 : 2);
        imports.SetShippingDeferred(true);
        state.ResumeTiming();
        imports.OnGlobalResourceChange(ore, 100, -1, imports.GetWarehouseIdentity());
    }
    state.counters["packs"] = static_cast<double>(HLK_CargoController::Get().GetPacks().size());
    world.ClearContents();
    imports.Reset();
}
BENCHMARK(BM_ImportAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
