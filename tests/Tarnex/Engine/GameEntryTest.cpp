// The game program runs headless on the packs installed next to it, writes its log, ends with 0
// when asked to stop, waits between frames instead of spinning, and ends with a failure when its
// engine cannot start.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Tests run in the build's test folder; the program is one folder up.
fs::path GameProgram() { return fs::absolute(fs::path("..") / "quarrymoot"); }

std::optional<fs::path> FindLog(const fs::path& folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == "quarrymoot.log")
            return it->path();
    return std::nullopt;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForExit(pid_t pid, int& status, std::chrono::seconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The processor time the process has used so far (all its threads, user and system), seconds.
double CpuSeconds(pid_t pid)
{
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    // After the program name in parentheses come the state (field 3) ... utime (14), stime (15).
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stoll(field);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The game program in a fresh folder of its own, which is also its user folder.
class GameProcess
{
public:
    // videoDriver: SDL's video driver for the run (the tests' dummy one unless given).
    explicit GameProcess(const char* videoDriver = nullptr)
    {
        const fs::path program = GameProgram();
        m_pid = fork();
        if (m_pid == 0)
        {
            if (chdir(m_dir.Path().c_str()) != 0)
                _exit(90);
            setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
            if (videoDriver)
                setenv("SDL_VIDEODRIVER", videoDriver, 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(91);
        }
    }
    ~GameProcess()
    {
        if (m_pid > 0 && !m_ended)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }

    // The log appears once the loop has run its first update; empty when it does not in time.
    std::optional<fs::path> WaitForLog()
    {
        std::optional<fs::path> log;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(log = FindLog(m_dir.Path())) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return log;
    }

    // The exit status once the program has ended by itself or after the signal (0: none sent).
    std::optional<int> Stop(int signal)
    {
        if (signal)
            kill(m_pid, signal);
        int status = 0;
        if (!WaitForExit(m_pid, status, std::chrono::seconds(20)))
            return std::nullopt;
        m_ended = true;
        return status;
    }

    std::optional<fs::path> Log() const { return FindLog(m_dir.Path()); }

private:
    testsupport::TempDir m_dir;
    pid_t m_pid = -1;
    bool m_ended = false;
};

void RunUntilSignal(int signal)
{
    // The test command builds the program; its absence is a broken build, not a reason to pass.
    ASSERT_TRUE(fs::exists(GameProgram())) << "no game program at " << GameProgram();
    GameProcess game;
    ASSERT_GT(game.Pid(), 0);
    std::optional<fs::path> log = game.WaitForLog();
    std::optional<int> status = game.Stop(signal);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    ASSERT_TRUE(log);
    const std::string text = ReadAll(*log);
    EXPECT_NE(text.find("Engine version 2.1"), std::string::npos) << text;
    EXPECT_NE(text.find("[System] Shutdown"), std::string::npos) << text;
    // Started from a folder without packs, the program runs on the one installed next to it
    // (named by the engine's lower-case path).
    std::string programFolder = GameProgram().lexically_normal().parent_path().string();
    for (char& c : programFolder)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(text.find("[IO] Added '" + programFolder + "/main.pak' pack"), std::string::npos) << text;
}
} // namespace

TEST(GameEntry, EndsCleanlyOnTerminate) { RunUntilSignal(SIGTERM); }

TEST(GameEntry, EndsCleanlyOnInterrupt) { RunUntilSignal(SIGINT); }

TEST(GameEntry, AHeadlessRunWaitsBetweenFramesInsteadOfSpinning)
{
    // With no display to wait for, the loop would run a core flat out: it must pace itself to the
    // frame rate. Each paced frame draws the world (background layers, blocks, grass, water)
    // through the software renderer, which under the sanitizers and a busy machine costs up to
    // about three quarters of a core; a loop that does not wait between frames takes a whole one.
    ASSERT_TRUE(fs::exists(GameProgram())) << "no game program at " << GameProgram();
    GameProcess game;
    ASSERT_TRUE(game.WaitForLog()) << "the game did not start";
    const double before = CpuSeconds(game.Pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double used = CpuSeconds(game.Pid()) - before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double share = used / wall;
    RecordProperty("cpu_share_percent", std::to_string(int(share * 100.0 + 0.5)));
    std::printf("headless run: %.2f s of processor time in %.2f s, %.1f %% of a core\n", used, wall, share * 100.0);
    EXPECT_LT(share, 0.9) << "a core at " << share * 100.0 << " %";
    std::optional<int> status = game.Stop(SIGTERM);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(GameEntry, AnEngineThatCannotStartEndsTheProgramWithAFailure)
{
    // No video driver of that name: no window, so the engine's start fails and the program must
    // not enter its loop.
    ASSERT_TRUE(fs::exists(GameProgram())) << "no game program at " << GameProgram();
    GameProcess game("no-such-video-driver");
    std::optional<int> status = game.Stop(0);
    ASSERT_TRUE(status) << "the program kept running";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    std::optional<fs::path> log = game.Log();
    ASSERT_TRUE(log) << "the log says why";
    const std::string text = ReadAll(*log);
    EXPECT_NE(text.find("Init failed"), std::string::npos) << text;
    EXPECT_NE(text.find("The engine did not start"), std::string::npos) << text;
}
