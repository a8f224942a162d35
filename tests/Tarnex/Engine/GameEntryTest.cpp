// The game program runs headless, writes its log and ends with 0 when asked to stop.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Tests run in the build's test folder; the program is one folder up.
fs::path GameProgram()
{
    return fs::absolute(fs::path("..") / "quarrymoot");
}

std::optional<fs::path> FindLog(const fs::path& folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == "quarrymoot.log")
            return it->path();
    return std::nullopt;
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

void RunUntilSignal(int signal)
{
    fs::path program = GameProgram();
    // The test command builds the program; its absence is a broken build, not a reason to pass.
    ASSERT_TRUE(fs::exists(program)) << "no game program at " << program;
    testsupport::TempDir dir;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(90);
        setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    }
    // The log appears once the loop has run its first update.
    std::optional<fs::path> log;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(log = FindLog(dir.Path())) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, signal);
    int status = 0;
    bool ended = WaitForExit(pid, status, std::chrono::seconds(20));
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(log);
    std::ifstream in(*log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Engine version 2.1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("[System] Shutdown"), std::string::npos) << text.str();
}
} // namespace

TEST(GameEntry, EndsCleanlyOnTerminate)
{
    RunUntilSignal(SIGTERM);
}

TEST(GameEntry, EndsCleanlyOnInterrupt)
{
    RunUntilSignal(SIGINT);
}
