// The frame that autosaves the shipped world: the real engine (headless: SDL's dummy drivers), the
// real application object on the default content (main.pak of the build folder), a new world in a
// fresh user folder. Once the loading sequence has ended and warm-up frames have run, every few
// frames the autosave countdown runs out, so that the game's own autosave step saves in that
// frame; the save's files are written by the save writer's worker, which is waited for outside
// the measured frames. For the frames that save and for the plain frames between them it reports
// the main thread's CPU time and wall time of the frame (update and draw) and the frame's
// allocations on the main thread, and how many times the main thread forced a file to the disk.
//   build/release/bench/bench_GameAutosaveBench
// With QM_TRACE_ALLOCATIONS set, every allocation of a frame that saves prints its back trace
// (addr2line -f -C -e bench/bench_GameAutosaveBench <addresses> names them).
// One run per process, as the engine is made once per process.
#include "Source/Game/app/Game.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/GameProgramRun.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kWarmFrames = 60;
// A save every kSaveEvery frames, kSaves of them.
constexpr int kSaveEvery = 4;
constexpr int kSaves = 40;

// The thread that runs the frames, and its calls of fsync (counted by the wrapper below).
std::atomic<pid_t> s_mainThread{0};
std::atomic<long long> s_mainThreadSyncs{0};

// The allocation hook of a traced run: the main thread's allocations only.
void PrintAllocation(size_t size)
{
    if (gettid() != s_mainThread.load(std::memory_order_relaxed))
        return;
    void* frames[40];
    const int count = backtrace(frames, 40);
    fprintf(stderr, "allocation of %zu bytes:\n", size);
    backtrace_symbols_fd(frames, count, 2);
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

class MeasuredApp : public QuarrymootApp
{
public:
    void Update(float dt) override
    {
        m_frameCpu = ThreadCpuSeconds();
        m_frameWall = Clock::now();
        m_frameAllocations = benchsupport::ThreadAllocationCount();
        m_frameSyncs = s_mainThreadSyncs.load();
        Game* game = GetGame();
        m_saving = m_measuring && m_frame % kSaveEvery == 0;
        if (m_saving && game)
        {
            m_savesBefore = game->GetSaveCount();
            game->SetAutosaveCountdown(0.0f);
            if (m_trace)
                benchsupport::g_allocationHook = &PrintAllocation;
        }
        QuarrymootApp::Update(dt);
    }

    void Draw() override
    {
        QuarrymootApp::Draw();
        benchsupport::g_allocationHook = nullptr;
        const double cpu = ThreadCpuSeconds() - m_frameCpu;
        const double wall = std::chrono::duration<double>(Clock::now() - m_frameWall).count();
        const long long made = benchsupport::ThreadAllocationCount() - m_frameAllocations;
        Game* game = GetGame();
        if (m_measuring && game)
        {
            if (m_saving)
            {
                if (game->GetSaveCount() == m_savesBefore)
                    failed = true;
                saveCpu.push_back(cpu);
                saveWall.push_back(wall);
                saveAllocations.push_back(static_cast<double>(made));
                mainThreadSyncs += s_mainThreadSyncs.load() - m_frameSyncs;
                // The worker's writing is not the frame's: it ends before the next frame starts.
                game->WaitForSaves();
            }
            else
            {
                plainCpu.push_back(cpu);
                plainWall.push_back(wall);
                plainAllocations.push_back(static_cast<double>(made));
            }
            if (++m_frame == kSaves * kSaveEvery)
            {
                done = true;
                m_measuring = false;
                if (IEngine* engine = engGetEngine())
                    engine->RequestShutdown();
            }
            return;
        }
        if (done || !game || game->IsLoading() || benchsupport::AnswerStartMenu(*game))
            return;
        if (++m_playFrames == kWarmFrames)
        {
            engLog::Instance()->SaveToFile();
            // The first save makes the slot's folder and files; the measured ones replace them.
            game->SaveGame();
            game->WaitForSaves();
            m_measuring = true;
            if (getenv("QM_TRACE_ALLOCATIONS"))
            {
                // The first back trace loads what it needs: before the hook is set.
                void* frames[4];
                backtrace(frames, 4);
                m_trace = true;
            }
        }
    }

    bool done = false;
    bool failed = false;
    std::vector<double> saveCpu, saveWall, saveAllocations;
    std::vector<double> plainCpu, plainWall, plainAllocations;
    long long mainThreadSyncs = 0;

private:
    bool m_measuring = false;
    bool m_saving = false;
    bool m_trace = false;
    int m_frame = 0;
    int m_playFrames = 0;
    int m_savesBefore = 0;
    double m_frameCpu = 0.0;
    Clock::time_point m_frameWall;
    long long m_frameAllocations = 0;
    long long m_frameSyncs = 0;
};

void BM_AutosaveFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::string home = benchsupport::PrepareGameRun(state, "/tmp/qm_autosave_XXXXXX");
        if (home.empty())
            return;
        static char program[] = "quarrymoot";
        static char* argv[] = {program, nullptr};
        s_mainThread = gettid();
        Tarnex::LinuxEngine::Create(1, argv);
        MeasuredApp app;
        app.Run();
        std::filesystem::remove_all(home);
        if (!app.done || app.failed)
        {
            state.SkipWithError("the game did not reach its measured frames or did not save");
            return;
        }
        state.SetIterationTime(Median(app.saveWall));
        state.counters["save_frame_cpu_ms"] = Median(app.saveCpu) * 1000.0;
        state.counters["save_frame_allocations"] = Median(app.saveAllocations);
        state.counters["plain_frame_cpu_ms"] = Median(app.plainCpu) * 1000.0;
        state.counters["plain_frame_wall_ms"] = Median(app.plainWall) * 1000.0;
        state.counters["plain_frame_allocations"] = Median(app.plainAllocations);
        state.counters["main_thread_fsyncs_per_save"] =
            static_cast<double>(app.mainThreadSyncs) / static_cast<double>(app.saveCpu.size());
    }
}
BENCHMARK(BM_AutosaveFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

// Counts the main thread's calls of fsync on their way to the system's own.
extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    if (gettid() == s_mainThread.load(std::memory_order_relaxed))
        s_mainThreadSyncs.fetch_add(1, std::memory_order_relaxed);
    return real(fd);
}
