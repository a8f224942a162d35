// The whole frame of the running game in its steady state: the real engine (headless: SDL's dummy
// drivers), the real application object on the default content (main.pak of the build folder), a
// new world in a fresh user folder. After the loading sequence and warm-up frames that bring every
// buffer to its working size, it counts the allocations of each frame (from one update's start to
// the next) on the game's own thread, apart from the other threads' (sound, loading), and times the
// game's own work of a frame (update and draw). Goal: no allocation. The heads-up display's update
// and drawing are timed apart once more after each measured frame (outside the frame's figure),
// with their own allocation count, and so are the start-up screens' steady frames (the logos, the
// loading screen with its bar fed every frame, the level choice, the custom game set-up, the
// in-game menu, the options, the chat window, the shop and the main menu with its figures and
// version label, each made and shown once before the measured
// frames). A rain falls over the view throughout the measured frames: it
// starts with the first frame of play and reaches its full strength (5 s of ramp-in) within the
// warm-up.
//   build/release/bench/bench_GameFrameBench
// With QM_TRACE_ALLOCATIONS set, every allocation in a measured frame prints its back trace
// (addr2line -f -C -e bench/bench_GameFrameBench <addresses> names them).
// One run per process, as the engine is made once per process.
#include "Source/Game/app/Game.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/menus/ChatDialog.h"
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/menus/CustomGameDialog.h"
#include "Source/Game/menus/LoadingDialog.h"
#include "Source/Game/menus/LogoDialog.h"
#include "Source/Game/menus/MenuGameDialog.h"
#include "Source/Game/menus/OptionsDialog.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/menus/StartDialog.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/GameProgramRun.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// The allocation hook of a traced run.
void PrintAllocation(size_t size)
{
    void* frames[40];
    const int count = backtrace(frames, 40);
    fprintf(stderr, "allocation of %zu bytes on thread %ld:\n", size, static_cast<long>(gettid()));
    backtrace_symbols_fd(frames, count, 2);
}

constexpr int kWarmFrames = 480;
constexpr int kMeasuredFrames = 1200;
constexpr float kHudFrameSeconds = 1.0f / 60.0f;

// The application that measures frames of play once the loading sequence has ended and the
// warm-up frames have run, then ends the run.
class MeasuredApp : public QuarrymootApp
{
public:
    void Update(float dt) override
    {
        const long long now = benchsupport::ThreadAllocationCount();
        const long long all = benchsupport::AllocationCount();
        if (m_measuring)
        {
            const long long made = now - m_frameStartAllocations;
            otherThreads += all - m_frameStartAll - made;
            allocations += made;
            framesAllocating += made > 0 ? 1 : 0;
            mostInOneFrame = std::max(mostInOneFrame, made);
            if (++frames == kMeasuredFrames)
            {
                done = true;
                m_measuring = false;
                // The screens go while the engine they draw with is still there.
                m_loading = nullptr;
                m_windows.clear();
                benchsupport::g_allocationHook = nullptr;
                if (IEngine* engine = engGetEngine())
                    engine->RequestShutdown();
            }
        }
        m_frameStartAllocations = now;
        m_frameStartAll = all;
        m_frameStart = Clock::now();
        QuarrymootApp::Update(dt);
    }

    void Draw() override
    {
        QuarrymootApp::Draw();
        if (m_measuring)
            work += Clock::now() - m_frameStart;
        const Game* game = GetGame();
        if (FastPanelDialog* hud = m_measuring && game ? game->GetHud() : nullptr)
        {
            // The HUD's own share, its allocations kept out of the frame's count.
            const long long before = benchsupport::ThreadAllocationCount();
            const Clock::time_point start = Clock::now();
            hud->Update(kHudFrameSeconds);
            hud->Draw();
            hudWork += Clock::now() - start;
            const long long made = benchsupport::ThreadAllocationCount() - before;
            hudAllocations += made;
            m_frameStartAllocations += made;
            m_frameStartAll += made;
        }
        if (!m_windows.empty())
        {
            // The start-up screens' share, kept out of the frame's count as the HUD's is.
            const long long before = benchsupport::ThreadAllocationCount();
            const Clock::time_point start = Clock::now();
            RunWindows();
            const long long made = benchsupport::ThreadAllocationCount() - before;
            if (m_measuring)
            {
                windowsWork += Clock::now() - start;
                windowsAllocations += made;
            }
            m_frameStartAllocations += made;
            m_frameStartAll += made;
        }
        if (done || m_measuring || !game || game->IsLoading() || benchsupport::AnswerStartMenu(*GetGame()))
            return;
        if (++m_playFrames == 1)
        {
            StartShower();
            PlantForest();
        }
        if (m_playFrames == kWarmFrames - kWindowWarmFrames)
            MakeWindows();
        if (m_playFrames == kWarmFrames)
        {
            // The loading's log lines go to the file now, not at the log's first timed flush
            // within the measured frames (steady play writes no lines).
            engLog::Instance()->SaveToFile();
            m_measuring = true;
            if (getenv("QM_TRACE_ALLOCATIONS"))
            {
                // The first back trace loads what it needs: before the hook is set.
                void* frames[4];
                backtrace(frames, 4);
                benchsupport::g_allocationHook = &PrintAllocation;
            }
        }
    }

    bool done = false;
    int frames = 0;
    long long allocations = 0;
    long long framesAllocating = 0;
    long long mostInOneFrame = 0;
    long long otherThreads = 0;
    Clock::duration work{};
    long long hudAllocations = 0;
    Clock::duration hudWork{};
    long long windowsAllocations = 0;
    Clock::duration windowsWork{};

private:
    // The start-up screens and the in-game menu, the options, the chat and the shop window, each
    // shown once as the running game shows it, then hidden: the measured part is their steady frame.
    void MakeWindows()
    {
        auto* logo = new LogoDialog();
        auto* loading = new LoadingDialog();
        auto* choice = new ChooseLevelDialog();
        auto* custom = new CustomGameDialog();
        m_loading = loading;
        for (Dialog* window : {static_cast<Dialog*>(logo), static_cast<Dialog*>(loading), static_cast<Dialog*>(choice),
                               static_cast<Dialog*>(custom), static_cast<Dialog*>(new MenuGameDialog()),
                               static_cast<Dialog*>(new OptionsDialog()), static_cast<Dialog*>(new ChatDialog()),
                               static_cast<Dialog*>(new ShopDialog()), static_cast<Dialog*>(new StartDialog())})
        {
            m_windows.emplace_back(window);
            window->Show();
            window->SetShown(false);
            window->SetActive(false);
        }
        loading->SetPhase(LoadingDialog::kPhaseData);
    }
    // One frame of each screen: shown, updated (the loading bar fed as the loading sequence feeds
    // it) and drawn, then hidden again so that the game's own frame does not draw it.
    void RunWindows()
    {
        m_loadingPercent = m_loadingPercent >= 100.0f ? 0.0f : m_loadingPercent + 0.5f;
        for (const Ref<Dialog>& window : m_windows)
        {
            window->SetShown(true);
            if (window.Get() == m_loading)
                m_loading->SetProgress(m_loadingPercent);
            window->Update(kHudFrameSeconds);
            window->Draw();
            window->SetShown(false);
            window->SetActive(false);
        }
    }

    static constexpr int kWindowWarmFrames = 60;
    std::vector<Ref<Dialog>> m_windows;
    LoadingDialog* m_loading = nullptr;
    float m_loadingPercent = 0.0f;
    // A rain over the middle of the view, started at once.
    static void StartShower()
    {
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        if (!world)
            return;
        const vec2f& offset = world->GetCameraOffset();
        const vec2f& view = world->GetViewSize();
        Weather* weather = Weather::Instance();
        weather->SummonRain(vec2f(view.x / 2.0f - offset.x, view.y / 2.0f - offset.y));
        weather->SetChangeTimer(0.0f);
    }

    // A forest of 500 trees (the surface first, then cave floors) and 200 creeping plants on the
    // walls below the surface, so that the frames carry the vegetation's work at its most: the
    // trees' growth, spreading and fireflies, the trunks' instances and the plants' groups (a kind
    // keeps at most the level's number of groups; the other plants stay in none).
    static void PlantForest()
    {
        World* world = CurrentWorld;
        Trees* trees = world ? world->GetTrees() : nullptr;
        if (!trees)
            return;
        if (trees->GetKinds().empty())
            trees->LoadKinds();
        for (int32_t y = 1; y < world->GetHeight() && trees->GetRecords().size() < kForestTrees; ++y)
            for (int32_t x = 0; x < world->GetWidth() && trees->GetRecords().size() < kForestTrees; ++x)
                if (!world->GetFrontBlock(x, y - 1) && world->GetFrontBlock(x, y))
                    trees->PlantTree(CellPos{x, y}, 3);
        const int32_t plant = world->FindBlockTypeIndex(HashString("creep_plant"));
        BlocksManager* blocks = BlocksManager::InstanceIfExists();
        int32_t planted = 0;
        for (int32_t y = world->GetHorizonRow() + 1; y < world->GetHeight() && planted < kForestPlants; y += 2)
            for (int32_t x = 0; x < world->GetWidth() && planted < kForestPlants; x += 3)
                if (plant >= 0 && blocks && world->HasBackOnly(x, y))
                {
                    world->SetFrontBlock(x, y, plant, true);
                    blocks->OnBlockPlaced(CellPos{x, y}, plant, false);
                    ++planted;
                }
    }

    static constexpr size_t kForestTrees = 500;
    static constexpr int32_t kForestPlants = 200;
    bool m_measuring = false;
    int m_playFrames = 0;
    long long m_frameStartAllocations = 0;
    long long m_frameStartAll = 0;
    Clock::time_point m_frameStart;
};

void BM_GameFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::string home = benchsupport::PrepareGameRun(state, "/tmp/qm_gameframe_XXXXXX");
        if (home.empty())
            return;
        static char program[] = "quarrymoot";
        static char* argv[] = {program, nullptr};
        Tarnex::LinuxEngine::Create(1, argv);
        MeasuredApp app;
        app.Run();
        std::filesystem::remove_all(home);
        if (!app.done)
        {
            state.SkipWithError("the game did not reach its measured frames");
            return;
        }
        const double frames = static_cast<double>(app.frames);
        state.SetIterationTime(std::chrono::duration<double>(app.work).count() / frames);
        state.counters["frames"] = frames;
        state.counters["allocations_per_frame"] = static_cast<double>(app.allocations) / frames;
        state.counters["frames_allocating"] = static_cast<double>(app.framesAllocating);
        state.counters["most_in_a_frame"] = static_cast<double>(app.mostInOneFrame);
        state.counters["other_threads_allocations"] = static_cast<double>(app.otherThreads);
        state.counters["hud_ms_per_frame"] = std::chrono::duration<double, std::milli>(app.hudWork).count() / frames;
        state.counters["hud_allocations_per_frame"] = static_cast<double>(app.hudAllocations) / frames;
        state.counters["windows_ms_per_frame"] =
            std::chrono::duration<double, std::milli>(app.windowsWork).count() / frames;
        state.counters["windows_allocations_per_frame"] = static_cast<double>(app.windowsAllocations) / frames;
    }
}
BENCHMARK(BM_GameFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
