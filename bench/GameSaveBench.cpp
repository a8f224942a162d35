// Saving the whole running game into its slot (header "info", world file, profile) for a 500 x 500
// world with 10,000 saveable objects, each with a time stamp behaviour, and a colony of 100 dwarves
// (saved with the job manager's record), through the engine's own
// file layer on the disk (each file written to NAME.tmp, forced to the disk, the old one kept as
// NAME.bak, renamed over NAME, the folder forced to the disk), and loading that world file again:
//   - BM_GameSaveFrame: the wall time of the frame that saves (the records made; the files are
//     written by the save writer's worker), with the last save ended outside the timing;
//   - BM_GameSaveToDisk: the same save until its files are on the disk (the frame and the worker);
//   - BM_GameSaveOnTheFrame: the whole save on the frame, as an engine without a worker does it.
// Measured against writing and reading the same bytes to and from a file with one call each, in
// the same run. The folder is under the system's temporary folder (QM_BENCH_DIR names another).
//   build/release/bench/bench_GameSaveBench
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/framework/FileLayerEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 10000;
constexpr int kDwarves = 100;

void QuietBench(int, std::string_view) {}

std::string WorkFolder()
{
    const char* base = std::getenv("QM_BENCH_DIR");
    return ((base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
            "qm_game_save_bench")
        .string();
}

using BenchEngine = FileLayerEngineOver<FakeAppEngine>;
BenchEngine* s_engine = nullptr;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The played game over a full world, made once per process in a fresh folder.
Game* BenchGame()
{
    static Game* s_game = [] {
        const std::string folder = WorkFolder();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/data");
        std::filesystem::create_directories(folder + "/user/saves");
        std::filesystem::current_path(folder);
        auto* engine = new BenchEngine();
        s_engine = engine;
        engine->texts[ENG_USER_FOLDER] = Utf8ToWideString(folder + "/user/");
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBench);
        std::string blocks = "<blocks>";
        for (int i = 0; i < 40; ++i)
            blocks += "<block name=\"block" + std::to_string(i) + "\"/>";
        WriteText("data/blocks.xml", blocks + "</blocks>");
        WriteText("data/voduv_resources.xml", "<resources/>");
        WriteText("data/resource_bind.xml", "<binds/>");

        Game* game = Game::Instance();
        game->SetLoading(false);
        game->SetScreenState(Game::kScreenPlay);
        // A campaign world (game kind 2); a world file of game kind 0 is refused by the loader.
        LevelConfig::Instance()->GetHeader()->gameKind = 2;
        World* world = game->GetWorld();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(World::kMaxSize, World::kMaxSize);
        Random::Seed(7);
        for (int y = world->GetHorizonRow(); y < World::kMaxSize; ++y)
            for (int x = 0; x < World::kMaxSize; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                const int roll = Random::Int(100);
                c.front = roll < 10 ? -1 : static_cast<int16_t>(roll % 40);
                c.back = static_cast<int16_t>(20 + roll % 5);
                c.water = roll < 4 ? 0x1F : 0;
                c.variants = static_cast<uint8_t>(Random::Int(256));
            }
        world->ResetAreaProperties();
        // Objects join the scene of the manager that exists when they are made.
        GameObjectManager::Instance();
        for (int i = 0; i < kObjects; ++i)
        {
            auto* object = new SaveableGameObject();
            object->GetTransform()->SetPosition(static_cast<float>(60 + (i % 400) * 60),
                                                static_cast<float>(60 + (i / 400) * 60));
            object->AddComponent(new TimeStampBehaviour());
        }
        for (int i = 0; i < kDwarves; ++i)
            AIManager::Instance()->SpawnWorker(CellPos{10 + i, world->GetHorizonRow() - 1}, i % 2 == 1);
        GameObjectManager::Instance()->Update(0.0f);
        return game;
    }();
    return s_game;
}

std::string WorldFile() { return GameSaves::GetSlotFolder(0) + "game1.sav"; }

std::vector<char> SavedBytes()
{
    BenchGame()->SaveGame();
    BenchGame()->WaitForSaves();
    std::ifstream in(WorldFile(), std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

void Counters(benchmark::State& state, size_t size)
{
    state.counters["world_file_bytes"] = static_cast<double>(size);
    state.counters["objects"] = static_cast<double>(GameObjectManager::Instance()->GetObjects().size());
    state.counters["dwarves"] = static_cast<double>(AIManager::Instance()->GetWorkers().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_GameSaveFrame(benchmark::State& state)
{
    Game* game = BenchGame();
    const size_t size = SavedBytes().size();
    if (size == 0)
        state.SkipWithError("the game was not saved");
    s_engine->detachedReplaces = true;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(game->SaveGame());
        state.PauseTiming();
        game->WaitForSaves();
        state.ResumeTiming();
    }
    Counters(state, size);
}
BENCHMARK(BM_GameSaveFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameSaveToDisk(benchmark::State& state)
{
    Game* game = BenchGame();
    const size_t size = SavedBytes().size();
    s_engine->detachedReplaces = true;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(game->SaveGame());
        game->WaitForSaves();
    }
    Counters(state, size);
}
BENCHMARK(BM_GameSaveToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameSaveOnTheFrame(benchmark::State& state)
{
    Game* game = BenchGame();
    const size_t size = SavedBytes().size();
    s_engine->detachedReplaces = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(game->SaveGame());
    s_engine->detachedReplaces = true;
    Counters(state, size);
}
BENCHMARK(BM_GameSaveOnTheFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading the saved world file into the running game. Each load replaces the objects of the last
// one (they are destroyed outside the timing), so every pass reads into an empty scene.
void BM_GameLoad(benchmark::State& state)
{
    Game* game = BenchGame();
    const size_t size = SavedBytes().size();
    const std::string path = WorldFile();
    GameObjectManager* objects = GameObjectManager::Instance();
    auto clearScene = [objects] {
        for (GameObject* object : std::vector<GameObject*>(objects->GetObjects()))
            GameObject::Destroy(object);
        objects->Update(0.0f);
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        clearScene();
        state.ResumeTiming();
        if (!game->LoadGame(path))
            state.SkipWithError("the world file was not loaded");
        objects->Update(0.0f);
    }
    state.counters["objects"] = static_cast<double>(objects->GetObjects().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

// The reference: the world file's bytes written to a file with one call, then read back with one.
void BM_WriteSameBytes(benchmark::State& state)
{
    const std::vector<char> bytes = SavedBytes();
    const std::string path = WorkFolder() + "/same.bin";
    for (auto _ : state)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_ReadSameBytes(benchmark::State& state)
{
    const std::vector<char> bytes = SavedBytes();
    const std::string path = WorkFolder() + "/same.bin";
    WriteText(path, std::string(bytes.begin(), bytes.end()));
    std::vector<char> in(bytes.size());
    for (auto _ : state)
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(in.data(), 1, in.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);
} // namespace
