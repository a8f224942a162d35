// Cost of one rebuild of the minimap's grid over a 500 x 500 world (the largest grid), read
// through the running game's view of the world: dirt and stone under the horizon with ice
// pockets, caves behind walls, a fifth of the cells unexplored. Goal: at most 2 ms a rebuild.
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "bench/HeadlessBenchEngine.h"
#include "core/Config.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace
{
// Rows with y greater than this get ground. Row 150 itself is still open sky, and row 151 is the
// first that can hold a block.
constexpr int32_t kHorizon = 150;

void QuietBench(int, std::string_view) {}

void WriteFile(const std::string& path, const std::string& text)
{
    // An ofstream creates no directories, so the parent must exist before the file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

void WriteData()
{
    WriteFile("data/voduv_resources.xml", "<resources/>");
    WriteFile("data/blocks.xml", R"(<blocks>
        <block name="dirt" file="gfx/dirt"/>
        <block name="stone" file="gfx/stone"/>
        <block name="ice" file="gfx/ice" properties="ice"/>
        <block name="wall" file="gfx/wall" draw_layer="back"/></blocks>)");
}

struct Scene
{
    // The order matters: the engine start is given WriteData for the data files, the block types
    // load from them, and the ids looked up below exist once LoadBlocks has run.
    Scene()
    {
        CoreServices::SetLog(&QuietBench);
        engine = benchsupport::StartHeadlessEngine("minimap_bench", &WriteData);
        Config::Instance()->blocksize = 60;
        ModSystem::ClearModList();
        GameXmlDataSource::Install();
        CurrentWorld = &world;
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Reset();
        world.Create(World::kMaxSize, World::kMaxSize);
        world.SetHorizonRow(kHorizon);
        const int16_t dirt = Id("dirt"), stone = Id("stone"), ice = Id("ice"), wall = Id("wall");
        // A fixed seed repeats the same pattern of hidden cells from run to run, so timings stay
        // comparable.
        std::mt19937 random(11);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell& cell = *world.GetCell(x, y);
                // The percentage is drawn just for cells below the horizon, because && stops early
                // above it; those upper cells are all revealed.
                cell.flags = y > kHorizon && percent(random) < 20 ? CellFlags::kHidden : 0;
                if (y <= kHorizon)
                    continue;
                // Integer division makes patches of 7 x 5 cells, and every third diagonal of them
                // is a cave: a back wall with the front left as it was. At y = 151, x = 0 gives 0
                // + 30, a cave; x = 7 gives 1 + 30, which is dirt.
                if (((x / 7) + (y / 5)) % 3 == 0)
                    cell.back = wall;
                else if (((x / 11) + (y / 13)) % 9 == 0)
                    cell.front = ice;
                else
                    cell.front = y < kHorizon + 6 ? dirt : stone;
            }
    }
    // The map and the world pointer go first, while the engine still runs. Members are destroyed
    // after this body in reverse order, so the world goes before the engine object.
    ~Scene()
    {
        MiniMap::ReleaseInstance();
        CurrentWorld = nullptr;
        engine->Shutdown();
        engSetEngine(nullptr);
    }
    int16_t Id(const char* name) { return static_cast<int16_t>(world.FindBlockTypeByName(HashString(name))->id); }

    std::unique_ptr<Tarnex::LinuxEngine> engine;
    World world;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_MiniMapRebuild500(benchmark::State& state)
{
    // Builds the scene ahead of the timed loop, so its cost stays out of the figure.
    TheScene();
    MiniMap* map = MiniMap::Instance();
    for (auto _ : state)
    {
        map->Rebuild(MiniMap::kTargetColumns);
        benchmark::DoNotOptimize(map->GetKind(0, 0));
    }
    state.counters["columns"] = map->GetColumns();
    state.counters["rows"] = map->GetRows();
}
BENCHMARK(BM_MiniMapRebuild500)->Unit(benchmark::kMicrosecond);
} // namespace
