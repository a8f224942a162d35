// The game program runs headless on the packs installed next to it, writes its log, ends with 0
// when asked to stop, waits between frames instead of spinning, and ends with a failure when its
// engine cannot start; a save that fails at quit is told on the terminal; its sanitizer build
// forgives the leak of the desktop's D-Bus library only.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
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

// The number of times the thread gave up the processor of its own accord, from /proc's status.
long VoluntarySwitches(const std::string& thread)
{
    std::istringstream status(ReadAll(thread + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// True when /proc's system-call line of a thread shows it blocked in a timed sleep (the first
// field is the call's number; a running thread reads "running").
bool IsInTimedWait(const std::string& line)
{
    long number = -1;
    if (std::sscanf(line.c_str(), "%ld", &number) != 1)
        return false;
    return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

// The game program in a fresh folder of its own, which is also its user folder.
class GameProcess
{
public:
    // videoDriver: SDL's video driver for the run (the tests' dummy one unless given).
    explicit GameProcess(const char* videoDriver = nullptr) : GameProcess(videoDriver, {}, false) {}
    // With variables of the environment set (an empty value removes the variable), and the
    // program's standard error stream kept in a file when asked (Terminal).
    // prepare runs in the new process before the program starts, with the program's folder.
    GameProcess(const char* videoDriver, const std::vector<std::pair<std::string, std::string>>& variables,
                bool keepTerminal, const std::function<void(const fs::path&)>& prepare = nullptr)
    {
        const fs::path program = GameProgram();
        const std::string terminal = m_dir / "terminal.txt";
        m_pid = fork();
        if (m_pid == 0)
        {
            if (chdir(m_dir.Path().c_str()) != 0)
                _exit(90);
            if (prepare)
                prepare(m_dir.Path());
            setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
            if (videoDriver)
                setenv("SDL_VIDEODRIVER", videoDriver, 1);
            for (const auto& [name, value] : variables)
            {
                if (value.empty())
                    unsetenv(name.c_str());
                else
                    setenv(name.c_str(), value.c_str(), 1);
            }
            if (keepTerminal)
            {
                const int fd = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0 || dup2(fd, 2) < 0)
                    _exit(92);
            }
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

    // True once the log holds the text; false when it does not in time.
    bool WaitForLogLine(const std::string& text, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            if (const std::optional<fs::path> log = Log(); log && ReadAll(*log).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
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
    // What the program wrote to its standard error stream, when it was kept.
    std::string Terminal() const { return ReadAll(m_dir / "terminal.txt"); }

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
    // frame rate, sleeping out what is left of each frame. How much is left depends on the
    // machine (under the sanitizers and a busy machine a frame of the world takes most of its
    // time), so the processor share says little; what a spinning loop never does is sleep. The
    // program's main thread is watched until it is seen in a timed wait.
    ASSERT_TRUE(fs::exists(GameProgram())) << "no game program at " << GameProgram();
    GameProcess game;
    ASSERT_TRUE(game.WaitForLog()) << "the game did not start";
    const std::string mainThread = "/proc/" + std::to_string(game.Pid()) + "/task/" + std::to_string(game.Pid());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    int samples = 0;
    bool sleeping = false;
    if (!ReadAll(mainThread + "/syscall").empty())
        while (!sleeping && std::chrono::steady_clock::now() < end)
        {
            sleeping = IsInTimedWait(ReadAll(mainThread + "/syscall"));
            ++samples;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    else
    {
        // Kernels that do not show a thread's system call: a paced loop gives up the processor
        // tens of times a second, a spinning one only by chance.
        const long before = VoluntarySwitches(mainThread);
        while (!sleeping && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sleeping = before >= 0 && VoluntarySwitches(mainThread) - before >= 30;
            ++samples;
        }
    }
    std::printf("headless run: %s after %d looks at the main thread\n", sleeping ? "a wait seen" : "no wait seen",
                samples);
    EXPECT_TRUE(sleeping) << "the main thread never waited between frames";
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

// The main menu waits for the player with the new world behind it, which holds nothing worth
// saving yet: a quit from the menu ends the program cleanly and writes no save, so a saves folder
// that cannot be written costs nothing and nothing is told. (A save that fails is told on the
// frame after it in play, and its error lines reach the terminal once the window is gone, as
// every error line does.) A file holds the saves folder's name, so nothing could be written
// beneath it.
TEST(GameQuit, AQuitFromTheMainMenuEndsCleanlyAndWritesNoSave)
{
    ASSERT_TRUE(fs::exists(GameProgram())) << "no game program at " << GameProgram();
    GameProcess game(nullptr, {}, true, [](const fs::path& home) {
        fs::create_directories(home / "tolvarin" / "quarrymoot");
        std::ofstream(home / "tolvarin" / "quarrymoot" / "saves") << "not a folder";
    });
    // The main menu is up once the loading has ended.
    ASSERT_TRUE(game.WaitForLogLine("Post loading..", std::chrono::seconds(120))) << game.Terminal();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::optional<int> status = game.Stop(SIGTERM);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const std::string terminal = game.Terminal();
    const std::string log = ReadAll(*game.Log());
    EXPECT_EQ(terminal.find("Cannot save"), std::string::npos) << terminal;
    EXPECT_EQ(log.find("Cannot save"), std::string::npos) << log;
    EXPECT_NE(log.find("Closing app"), std::string::npos) << log;
}

#ifdef __SANITIZE_ADDRESS__
// The sanitizer build's game program carries LeakSanitizer's suppressions of the libraries beneath
// it: the desktop's D-Bus library loses a kilobyte at every exit, and a clean run must still end
// with 0 by hand as well as here, while a leak of anyone else fails the run. A library preloaded
// under each name loses one; no suppressions come from the environment.
TEST(GameLeakCheck, ALeakOfTheDBusLibraryIsForgivenAndAnyOtherFailsTheRun)
{
    ASSERT_TRUE(fs::exists(GameProgram())) << "no game program at " << GameProgram();
    const struct
    {
        const char* library;
        bool forgiven;
    } cases[] = {{"dbus-1/libdbus-1.so", true}, {"qmleak/libqmleak.so", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.library);
        const fs::path library = fs::absolute(fs::path("leaklibs") / c.library);
        ASSERT_TRUE(fs::exists(library)) << library;
        // The preloaded library comes before the sanitizer's runtime, which it would refuse.
        GameProcess game(
            nullptr,
            {{"LD_PRELOAD", library.string()}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}, {"LSAN_OPTIONS", ""}},
            true);
        ASSERT_TRUE(game.WaitForLog()) << game.Terminal();
        const std::optional<int> status = game.Stop(SIGTERM);
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFEXITED(*status));
        const std::string terminal = game.Terminal();
        if (c.forgiven)
        {
            EXPECT_EQ(WEXITSTATUS(*status), 0) << terminal;
            EXPECT_EQ(terminal.find("LeakSanitizer"), std::string::npos) << terminal;
        }
        else
        {
            EXPECT_NE(WEXITSTATUS(*status), 0);
            EXPECT_NE(terminal.find("LeakSanitizer: detected memory leaks"), std::string::npos) << terminal;
            EXPECT_NE(terminal.find("1024 byte(s) leaked"), std::string::npos) << terminal;
        }
    }
}
#endif
