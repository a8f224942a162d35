// How long the game takes from its launch to its first frame of play: the real engine (headless:
// SDL's dummy drivers), the real application object and the loading sequence on the default
// content (main.pak of the build folder), in a fresh user folder (no saves: a new world). One
// start per process, as the engine is made once per process: run the program several times for
// a spread (scripts/first-frame-time.sh does).
//   build/release/bench/bench_GameStartBench
// Reports the time from the engine's creation to the end of the first frame drawn after the last
// loading step, and the same from the process's launch (counter from_launch_ms, to 10 ms), and
// the processor time all the process's threads took from the launch to that frame (cpu_ms),
// split into the time while the logo screen is shown (cpu_logo_ms: from the start of the first
// frame of the loading sequence's logo step to the start of the first frame after it) and the
// rest (cpu_without_logo_ms).
#include "Source/Game/app/Game.h"
#include "Source/Game/app/GameStart.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/GameProgramRun.h"
#include "framework/engBaseObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Seconds since the process was launched, from the kernel's start time of the process.
double SecondsSinceLaunch()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22 (start time in clock ticks after boot) counts from the field after the name.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        ;
    const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
}

// The processor time all the process's threads have taken so far, in seconds.
double ProcessCpuSeconds()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
}

// The application that ends the run at the first frame drawn after the loading sequence ended.
class TimedApp : public QuarrymootApp
{
public:
    using QuarrymootApp::Update;
    // Takes the processor time at the start of the logo step's first frame and at the start of
    // the first frame after the logo step.
    void Update(float dt) override
    {
        if (const Game* game = GetGame(); game && game->IsLoading())
        {
            const bool logo = game->GetLoadingStep() == GameStart::kFirstLoadingStep;
            if (logo && logoStartCpu < 0.0)
                logoStartCpu = ProcessCpuSeconds();
            else if (!logo && logoStartCpu >= 0.0 && logoEndCpu < 0.0)
                logoEndCpu = ProcessCpuSeconds();
        }
        QuarrymootApp::Update(dt);
    }
    void Draw() override
    {
        QuarrymootApp::Draw();
        const Game* game = GetGame();
        if (!game || game->IsLoading() || done)
            return;
        // The frame in which the last loading step ran is not yet a frame of play.
        if (!m_sawLoaded)
        {
            m_sawLoaded = true;
            return;
        }
        done = true;
        end = Clock::now();
        fromLaunch = SecondsSinceLaunch();
        cpuSeconds = ProcessCpuSeconds();
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }
    bool done = false;
    Clock::time_point end;
    double fromLaunch = 0.0;
    double cpuSeconds = 0.0;
    double logoStartCpu = -1.0;
    double logoEndCpu = -1.0;

private:
    bool m_sawLoaded = false;
};

void BM_GameStartToFirstPlayFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::string home = benchsupport::PrepareGameRun(state, "/tmp/qm_gamestart_XXXXXX");
        if (home.empty())
            return;
        static char program[] = "quarrymoot";
        static char* argv[] = {program, nullptr};
        const Clock::time_point start = Clock::now();
        Tarnex::LinuxEngine::Create(1, argv);
        TimedApp app;
        app.Run();
        if (!app.done)
        {
            state.SkipWithError("the game did not reach play");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(app.end - start).count());
        state.counters["from_launch_ms"] = app.fromLaunch * 1000.0;
        state.counters["cpu_ms"] = app.cpuSeconds * 1000.0;
        const double logoSeconds = app.logoEndCpu >= app.logoStartCpu ? app.logoEndCpu - app.logoStartCpu : 0.0;
        state.counters["cpu_logo_ms"] = logoSeconds * 1000.0;
        state.counters["cpu_without_logo_ms"] = (app.cpuSeconds - logoSeconds) * 1000.0;
        std::filesystem::remove_all(home);
    }
}
BENCHMARK(BM_GameStartToFirstPlayFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
