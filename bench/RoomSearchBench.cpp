// The room search of a big room: a totem of a colony at level 20 (radius 35) in a back-walled hall
// with rock pillars, about 4,100 cells. The search runs a budget of cells each frame; the figures
// are the frames a whole search takes, the mean frame, the mean of the frame that finishes the
// search (it evaluates, outlines and rates the room in one go) and the worst frame seen (which
// also catches the machine's own hiccups), the evaluation alone, and a frame of the registry's
// upkeep while a built room waits for its re-check. Each has to stay a small share of a 16.7 ms
// frame.
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/TotemEntity.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

constexpr int32_t kSide = 120;
constexpr CellPos kTotemCell{60, 60};

struct Hall
{
    World* world = nullptr;
    Houses* houses = nullptr;
};

Hall& BigHall()
{
    static Hall s_hall;
    if (s_hall.world)
        return s_hall;
    auto* engine = new PictureFileEngine();
    engSetEngine(engine);
    CoreServices::SetLog(&QuietBench);
    engine->files[u"data/voduv_resources.xml"] = "<resources/>";
    engine->files[u"data/resource_bind.xml"] = "<binds/>";
    engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock" extract="6"/>
        <block name="brick_wall" extract="12"/><block name="wall" draw_layer="back"/></blocks>)";
    auto* world = new World();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->LoadBlocks(String("data/blocks.xml"), String(), 0);
    world->Create(kSide, kSide);
    world->InitServices();
    world->SetHorizonRow(kSide * 2);
    const int16_t rock = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("rock")));
    const int16_t wall = static_cast<int16_t>(world->FindBlockTypeIndex(HashString("wall")));
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            WorldCell& c = *world->GetCell(x, y);
            c.flags = 0;
            c.front = c.back = c.third = -1;
            const bool inside = x >= 10 && x < kSide - 10 && y >= 10 && y < kSide - 10;
            const bool pillar = (x % 9 == 0) && (y % 7 == 0);
            if (!inside)
                c.front = rock;
            else if (pillar && !(x == kTotemCell.x && y == kTotemCell.y))
                c.front = rock;
            else
                c.back = wall;
        }
    Config& config = *Config::Instance();
    config.housechecktime = 2.0f;
    config.houseminarea = 12;
    // A colony at level 20 (the colony level is 1 here) reaches 35 cells.
    config.housetotemradius = 34;
    config.houseeffectfor = 3;
    auto* totem = new TotemEntity();
    totem->SetCellXY(kTotemCell.x, kTotemCell.y);
    s_hall.world = world;
    s_hall.houses = world->GetHouses();
    return s_hall;
}

// One whole search from the totem, frame by frame; items are frames.
void BM_WholeSearch(benchmark::State& state)
{
    Hall& hall = BigHall();
    int64_t frames = 0;
    double worst = 0.0;
    double lastFrames = 0.0;
    size_t cells = 0;
    for (auto _ : state)
    {
        hall.houses->Clear();
        hall.houses->StartSearch(kTotemCell, true);
        int64_t n = 0;
        while (!hall.houses->GetJobs().empty())
        {
            const auto begin = std::chrono::steady_clock::now();
            hall.houses->Update(0.0f);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
            worst = std::max(worst, took.count());
            ++n;
            if (hall.houses->GetJobs().empty())
                lastFrames += took.count();
        }
        frames = n;
        cells = hall.houses->GetRooms().empty() ? 0 : hall.houses->GetRooms().front()->cells.size();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["worst_frame_ms"] = worst * 1000.0;
    state.counters["last_frame_ms"] = lastFrames * 1000.0 / static_cast<double>(state.iterations());
    state.counters["time_per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_WholeSearch)->Unit(benchmark::kMillisecond);

// The finishing frame's evaluation of the found room alone: overlap, centre, outline walk, rating.
void BM_EvaluateRoom(benchmark::State& state)
{
    Hall& hall = BigHall();
    hall.houses->Clear();
    hall.houses->StartSearch(kTotemCell, true);
    // The search keeps its wall list as the fill left it, before the outline walk ordered it.
    const Ref<HouseIterSearch> job = hall.houses->GetJobs().front();
    hall.houses->RunPendingSearches();
    House* room = hall.houses->FindRoomAt(kTotemCell);
    if (!room)
    {
        state.SkipWithError("no room found");
        return;
    }
    const std::vector<CellPos> visited = room->cells, interior = room->interior, walls = job->GetWalls();
    for (auto _ : state)
    {
        room->walls = walls;
        hall.houses->EvaluateRoom(visited, interior, room);
        benchmark::DoNotOptimize(room->walls.data());
    }
    state.counters["cells"] = static_cast<double>(visited.size());
    state.counters["walls"] = static_cast<double>(walls.size());
    state.counters["outline"] = static_cast<double>(room->walls.size());
}
BENCHMARK(BM_EvaluateRoom)->Unit(benchmark::kMillisecond);

// A frame of the registry while the built room waits for its re-check: its stars hop.
void BM_IdleFrame(benchmark::State& state)
{
    Hall& hall = BigHall();
    hall.houses->Clear();
    hall.houses->StartSearch(kTotemCell, true);
    hall.houses->RunPendingSearches();
    for (House* room = hall.houses->FindRoomAt(kTotemCell); room; room = nullptr)
        room->recheckTimer = 1.0e9f;
    for (auto _ : state)
        hall.houses->Update(0.016f);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);
} // namespace
