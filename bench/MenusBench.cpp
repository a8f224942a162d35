// The main menu of the whole game program, headless (SDL's dummy drivers) on the default content
// of the build folder, in a fresh user folder:
//   to_menu_ms       from the engine's creation to the first frame that draws the main menu, in
//                    a user folder that already holds a saved game (as a second start has);
//   after_logo_ms    the same from the frame after the logos closed (they hold about five
//                    seconds, or until a click or the space bar);
//   menu_allocs      the most allocations of the main thread in one of 120 menu frames once its
//                    figures have come in and the colony behind it has been founded (at least
//                    120 frames and 30 seconds after its first), the update of the world the
//                    menu stands over included; menu_draw_allocs the most of one frame's drawing;
//   continue_ms      from the menu's "Play" (which continues the saved game) to the first frame of
//                    play drawn after the load, the board's push before the load included;
//   load_ms          from the last frame that drew the menu to that frame of play (the load).
// A first process makes the saved game (the world the loading makes, a few frames of play, a
// save into the first slot); a second one measures. Each is a child of the benchmark: the engine is made once per
// process.
//   build/release/bench/bench_MenusBench
// With QM_TRACE_ALLOCATIONS set, every allocation of a counted menu frame prints its back trace
// (addr2line -f -C -e bench/bench_MenusBench <addresses> names them), under a line that names the
// menu frame and whether its update or its drawing made it.
#include "Source/Game/app/Game.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/GameProgramRun.h"
#include "framework/engBaseObject.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Frames of the menu left out before its frames are counted (its figures come in), and counted.
constexpr int kMenuSettleFrames = 120;
constexpr int kMenuCountedFrames = 120;
// The seconds of the world behind the menu left out as well: the saved colony has no dwarf yet,
// and its first dwarves come through the warehouse's portal one after another over about twenty
// seconds (each arrival makes a dwarf; the first also reads the skeletons of the dwarves, their
// action icons and the parachute).
constexpr float kMenuSettleSeconds = 30.0f;
// Frames of play before the first process saves; the most frames any process runs.
constexpr int kPlayFrames = 20;
constexpr int kFrameLimit = 200000;
// The loading sequence's step that shows the logos.
constexpr int32_t kLogoStep = -4;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Set on the main thread while a counted menu frame runs in a traced run.
thread_local bool t_tracing = false;

// The allocation hook of a traced run.
void PrintAllocation(size_t size)
{
    if (!t_tracing)
        return;
    void* frames[40];
    const int count = backtrace(frames, 40);
    std::fprintf(stderr, "allocation of %zu bytes:\n", size);
    backtrace_symbols_fd(frames, count, 2);
}

bool MenuUp(const Game& game)
{
    const Dialog* menu = game.GetStartDialog();
    return game.GetScreenState() == GameScreens::kScreenStartDialog && menu && menu->IsShown() && !game.IsLoading();
}

bool Playing(const Game& game) { return game.GetScreenState() == GameScreens::kScreenPlay && !game.IsLoading(); }

// The first process: goes on with the world behind the menu, plays a few frames and saves it.
class SavingApp : public QuarrymootApp
{
public:
    void Update(float dt) override
    {
        QuarrymootApp::Update(dt);
        Game* game = GetGame();
        if (!game || ++m_frames > kFrameLimit)
            return Stop();
        if (game->IsLoading())
            return;
        if (benchsupport::AnswerStartMenu(*game))
            return;
        if (Playing(*game) && ++m_played == kPlayFrames)
        {
            // A first start has played no slot yet: the world goes into the first.
            Profile::Instance()->SetCurrentSlot(0);
            saved = game->SaveGame();
            Stop();
        }
    }
    bool saved = false;

private:
    void Stop()
    {
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }
    int m_frames = 0;
    int m_played = 0;
};

// The second process: the menu's first frame, its frames' allocations, and its "Play" to the first
// frame of play.
class MenuApp : public QuarrymootApp
{
public:
    explicit MenuApp(Clock::time_point start) : m_start(start) {}

    void Draw() override
    {
        const long long before = benchsupport::ThreadAllocationCount();
        t_tracing = m_trace && !m_clicked && Settled();
        if (t_tracing)
            std::fprintf(stderr, "menu frame %d: draw\n", m_menuFrames);
        QuarrymootApp::Draw();
        t_tracing = false;
        Game* game = GetGame();
        if (!game || done)
            return;
        if (m_clicked)
        {
            // The board's push runs while the menu stays up; the load follows in one update or
            // over several frames of the loading screen.
            if (MenuUp(*game))
                m_lastMenuAt = Clock::now();
            else if (Playing(*game))
            {
                const Clock::time_point now = Clock::now();
                continueMs = Milliseconds(m_clickedAt, now);
                loadMs = Milliseconds(m_lastMenuAt, now);
                done = true;
                if (IEngine* engine = engGetEngine())
                    engine->RequestShutdown();
            }
            return;
        }
        if (!MenuUp(*game))
            return;
        if (toMenuMs < 0.0)
        {
            toMenuMs = Milliseconds(m_start, Clock::now());
            afterLogoMs = m_logoClosedAt == Clock::time_point() ? -1.0 : Milliseconds(m_logoClosedAt, Clock::now());
        }
        ++m_menuFrames;
        // The frame's allocations: its update (counted in Update) and its drawing.
        if (Settled())
        {
            ++m_countedFrames;
            const long long update = m_updateAllocations;
            const long long draw = benchsupport::ThreadAllocationCount() - before;
            menuAllocations = std::max(menuAllocations, update + draw);
            menuDrawAllocations = std::max(menuDrawAllocations, draw);
        }
    }

    void Update(float dt) override
    {
        const long long before = benchsupport::ThreadAllocationCount();
        t_tracing = m_trace && !m_clicked && Settled();
        if (t_tracing)
            std::fprintf(stderr, "menu frame %d: update\n", m_menuFrames);
        if (m_menuFrames > 0 && !m_clicked)
            m_menuSeconds += dt;
        QuarrymootApp::Update(dt);
        t_tracing = false;
        m_updateAllocations = benchsupport::ThreadAllocationCount() - before;
        Game* game = GetGame();
        // The logos hold about five seconds before the loading starts.
        if (game && game->IsLoading() && game->GetLoadingStep() == kLogoStep)
            m_logoUp = true;
        else if (game && m_logoUp && m_logoClosedAt == Clock::time_point())
            m_logoClosedAt = Clock::now();
        if (!game || ++m_frames > kFrameLimit)
        {
            std::fprintf(stderr, "The run ended after %d frames on screen %d\n", m_frames,
                         game ? game->GetScreenState() : -1);
            if (IEngine* engine = engGetEngine())
                engine->RequestShutdown();
            return;
        }
        if (!m_clicked && m_countedFrames >= kMenuCountedFrames && MenuUp(*game))
            ClickPlay(*game);
    }

    double toMenuMs = -1.0;
    double afterLogoMs = -1.0;
    double continueMs = -1.0;
    double loadMs = -1.0;
    long long menuAllocations = 0;
    long long menuDrawAllocations = 0;
    bool done = false;

private:
    bool Settled() const { return m_menuFrames > kMenuSettleFrames && m_menuSeconds >= kMenuSettleSeconds; }

    // A release of the pointer over the menu's "Play" button, as the layout reports a click.
    void ClickPlay(Game& game)
    {
        Dialog* menu = game.GetStartDialog();
        engLayoutObject* button = menu ? menu->FindElement("go") : nullptr;
        if (!button)
            return;
        const vec2f at = button->GetWorldPosition();
        menu->GetLayout()->HandleInput(engLayoutObject::kMove,
                                       vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
        menu->GetLayout()->PushRequest(button, engLayoutObject::kRequestEvent, button->GetName(),
                                       engRequestParam::FromText("unclick"));
        m_clicked = true;
        m_clickedAt = Clock::now();
        m_lastMenuAt = m_clickedAt;
    }

    Clock::time_point m_start;
    Clock::time_point m_clickedAt;
    Clock::time_point m_lastMenuAt;
    Clock::time_point m_logoClosedAt;
    bool m_logoUp = false;
    bool m_clicked = false;
    int m_frames = 0;
    int m_menuFrames = 0;
    int m_countedFrames = 0;
    // The time the world behind the menu has lived since the menu's first frame.
    float m_menuSeconds = 0.0f;
    long long m_updateAllocations = 0;
    const bool m_trace = std::getenv("QM_TRACE_ALLOCATIONS") != nullptr;
};

// Runs body in a child process; true when it ended with 0.
template <class Body>
bool InChild(Body body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        const int code = body() ? 0 : 1;
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_MainMenu(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::string home = benchsupport::PrepareGameRun(state, "/tmp/qm_menus_XXXXXX");
        if (home.empty())
            return;
        static char program[] = "quarrymoot";
        static char novsync[] = "-novsync";
        static char* argv[] = {program, novsync, nullptr};
        const bool saved = InChild([] {
            Tarnex::LinuxEngine::Create(2, argv);
            SavingApp app;
            app.Run();
            return app.saved;
        });
        if (!saved)
        {
            state.SkipWithError("the first process saved no game");
            std::filesystem::remove_all(home);
            return;
        }
        const std::string figures = home + "/figures.txt";
        const bool measured = InChild([&figures] {
            const Clock::time_point start = Clock::now();
            Tarnex::LinuxEngine::Create(2, argv);
            if (std::getenv("QM_TRACE_ALLOCATIONS"))
                benchsupport::g_allocationHook = &PrintAllocation;
            MenuApp app(start);
            app.Run();
            std::ofstream(figures) << app.toMenuMs << ' ' << app.continueMs << ' ' << app.menuAllocations << ' '
                                   << app.loadMs << ' ' << app.afterLogoMs << ' ' << app.menuDrawAllocations << '\n';
            return app.done;
        });
        double toMenu = -1.0;
        double toPlay = -1.0;
        long long allocations = -1;
        double load = -1.0;
        double afterLogo = -1.0;
        long long drawAllocations = -1;
        std::ifstream(figures) >> toMenu >> toPlay >> allocations >> load >> afterLogo >> drawAllocations;
        std::filesystem::remove_all(home);
        if (!measured)
        {
            state.SkipWithError("the menu's \"Play\" did not reach play");
            return;
        }
        state.SetIterationTime(toMenu / 1000.0);
        state.counters["to_menu_ms"] = toMenu;
        state.counters["continue_ms"] = toPlay;
        state.counters["load_ms"] = load;
        state.counters["after_logo_ms"] = afterLogo;
        state.counters["menu_allocs"] = static_cast<double>(allocations);
        state.counters["menu_draw_allocs"] = static_cast<double>(drawAllocations);
    }
}
BENCHMARK(BM_MainMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
