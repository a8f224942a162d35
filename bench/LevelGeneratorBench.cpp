// A whole run of the level generator on the largest grid, 500 x 500 cells, with a pinned seed:
// the level description read, the grid sized, the surface features planned (a pyramid, mountains
// and hills, ponds, graveyards), the ground filled between the side walls, the relief shaped, the
// veins (80 of them, grown cell by cell), rocks, floating islands, tunnels, the caves (about 900
// planned, half of them flooded), the area pass over an empty catalogue, the boost niches, the
// pyramid's corridors and treasury, and the end steps that make the world ready. The goal is under 1 s in the optimised build;
// "peak_rss_mb" is the program's largest resident size, with the goal of under 50 MB.
// "times_plain_fill" sets the run against a plain fill of the same grid (every cell's front and back
// block and its water set from a seeded random source, "plain_fill_ms"): the goal is within 20 times.
// A room world of the same size has the same goals: a schema of ten rows of 46 slots of 10 x 46
// cells (460 x 460 cells) filled from three room files of 10 x 8 cells, in borders of 20 cells,
// with the builder's outline, land, hills, ponds, veins, snow and trees around the rooms.
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/CoreServices.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"
#include "tests/support/MemoryByteStream.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <random>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

World& GeneratorWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBench);
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="soil"/><resource name="ore"/></resources>)";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/items.xml"] = R"(<items><item name="home" size="3,2"/></items>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks>
            <block name="dirt" resource="soil" properties="dirt,land"/>
            <block name="stone" resource="soil" properties="stone,land"/>
            <block name="deep_stone" resource="soil" properties="stone,land"/>
            <block name="granite" properties="no_break"/><block name="sea" through="true" properties="sea_water"/>
            <block name="lava" through="true" properties="lava"/><block name="pyramid"/>
            <block name="gravestone"/><block name="rock_gray"/><block name="copper_vein" resource="ore"/>
            <block name="snow"/><block name="brick"/>
            <block name="tree" through="true" properties="tree,props=dirt,max_height=10"/></blocks>)";
        engine->files[u"levels/rooms_bench.xml"] = R"(<level name="Rooms" horizont="120"><params>
            <planetType value="dunes"/><humidityTemplate value="wet"/><vegetationTemplate value="trees"/>
            <rooms_generator><schema value="bench"/><horizontal_borders value="20,20"/>
            <vertical_borders value="20,20"/></rooms_generator></params>
            <blocks><block name="copper_vein" points="15%" count="4-10" range="-5%,-60%"/></blocks></level>)";
        std::string schema = "row;prefix;size;copies\n";
        for (int32_t row = 1; row <= 10; ++row)
            schema += std::to_string(row) + (row == 1 ? ";room_entrance;10,46;46\n" : ";room_;10,46;46\n");
        engine->files[u"levels/generate/bench"] = schema;
        engine->files[u"levels/bench.xml"] = R"(<level name="Bench" horizont="120"><params>
            <planetType value="dunes"/><sizeTemplate value="largest"/><humidityTemplate value="wet"/>
            <lanscapeTemplate value="hills"/><mountainsSpace value="20,40"/><mountainBase value="20,30"/>
            <mountainMaxHeight value="15,25"/><mountainElevation value="1,3"/><mountainDirtHeight value="3,5"/>
            <mountainRockBase value="20,30"/><caveArea value="15%"/><graveyards value="3"/>
            <flyIslandsArea value="2"/><movesArea value="2%"/><enableBoosts/></params>
            <blocks><block name="copper_vein" points="15%" count="4-10" range="-5%,-60%"/>
            <block name="copper_vein" points="5" count="12-20" range="-60%,-85%"/></blocks>
            <boosts><boost type="magic" chest="rock_gray"/><boost type="armor"/></boosts></level>)";
        XmlLoader::Instance()->templates.Parse(R"(<templates><sizes><largest value="500,500"/></sizes>
            <surfaces><surface block="dirt" range="4-7"/></surfaces>
            <planets><planet id="1" name="dunes" temp="hot" landscape="hills"/></planets>
            <humidity><wet><waterPondsArea value="10%"/><waterPondsHeight value="2,4"/>
            <waterPondsWidth value="5,10"/></wet></humidity>
            <vegetation><trees><item name="tree" points="20%" height="3,6"/></trees></vegetation></templates>)");
        PlanetTypes::Instance();
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadItems(String("data/items.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->SetGameWorld(true);
        new LevelConfig(String("levels/bench.xml"));
        // The room files: a hall of brick, 10 x 8 cells, written by the world's own stream.
        World room;
        room.LoadVoduvResources(String("data/voduv_resources.xml"));
        room.LoadItems(String("data/items.xml"));
        room.LoadBlocks(String("data/blocks.xml"), String(), 0);
        room.Create(10, 8);
        const int32_t brick = room.FindBlockTypeIndex(HashString("brick"));
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x)
                if (x == 0 || y == 0 || x == 9 || y == 7)
                    room.SetFrontBlock(x, y, brick, false);
        room.ComputeUsedBounds();
        testsupport::MemoryByteStream stream;
        const int32_t version = SaveVersion::kCurrent;
        stream.Write(&version, 4);
        room.SaveWorld(stream);
        const std::string bytes(stream.Bytes().begin(), stream.Bytes().end());
        for (const char16_t* name : {u"levels/room_entrance.map", u"levels/room_a.map", u"levels/room_b.map"})
            engine->files[name] = bytes;
        return world;
    }();
    return *s_world;
}

// The plain fill of the generated grid: each cell's front and back block and its water from a
// seeded random source, through the world's own setters. Answers its mean time in milliseconds.
double PlainFillMilliseconds(World& world)
{
    constexpr int kFills = 5;
    std::mt19937 random(20260101u);
    const int32_t blocks = std::max(static_cast<int32_t>(world.GetBlockTypes().size()), 1);
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kFills; ++n)
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                const uint32_t draw = random();
                world.SetFrontBlock(x, y, static_cast<int32_t>(draw % static_cast<uint32_t>(blocks + 1)) - 1, false);
                world.SetBackBlock(x, y, static_cast<int32_t>((draw >> 8) % static_cast<uint32_t>(blocks + 1)) - 1);
                world.GetCell(x, y)->water = static_cast<uint8_t>((draw >> 16) & 0x1F);
            }
    benchmark::DoNotOptimize(world.GetCell(250, 250));
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kFills;
}

void BM_GenerateLargestWorld(benchmark::State& state)
{
    World& world = GeneratorWorld();
    bool built = true;
    double generating = 0.0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        LevelGenerator generator;
        generator.SetSeed(20260101u);
        int32_t status = 0;
        built = generator.Generate(&world, "levels/bench.xml", status) && built;
        benchmark::DoNotOptimize(world.GetCell(250, 250));
        generating += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    if (!built || world.GetWidth() != 500 || world.GetHeight() != 500)
    {
        state.SkipWithError("the level generator did not build a 500 x 500 world");
        return;
    }
    const double plain = PlainFillMilliseconds(world);
    state.counters["plain_fill_ms"] = plain;
    state.counters["times_plain_fill"] = generating / static_cast<double>(std::max<int64_t>(runs, 1)) / plain;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_GenerateLargestWorld)->Unit(benchmark::kMillisecond);

void BM_GenerateLargestRoomWorld(benchmark::State& state)
{
    World& world = GeneratorWorld();
    new LevelConfig(String("levels/rooms_bench.xml"));
    bool built = true;
    for (auto _ : state)
    {
        LevelGenerator generator;
        generator.SetSeed(20260101u);
        int32_t status = 0;
        built = generator.Generate(&world, "levels/rooms_bench.xml", status) && built;
        benchmark::DoNotOptimize(world.GetCell(250, 250));
    }
    new LevelConfig(String("levels/bench.xml"));
    if (!built || world.GetWidth() != 500 || world.GetHeight() != 500)
        state.SkipWithError("the room pass did not build a 500 x 500 world");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_GenerateLargestRoomWorld)->Unit(benchmark::kMillisecond);
} // namespace
