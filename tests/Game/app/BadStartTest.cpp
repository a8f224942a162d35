// Starts that cannot go as asked. Each case runs the program's own entry steps in a child process
// with the environment, working folder and command line of the case, its terminal written to a
// file; then the test reads what the player was told, what the log kept, and the exit code.
#include "Source/Game/app/ProgramEntry.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/libs/store/LoopbackBroker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The data pack that the build makes next to the game program, one folder up from the tests.
fs::path BuiltPack() { return fs::absolute(fs::path("..") / "main.pak"); }

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The start of a zip entry and nothing of the directory at a zip's end: a pack cut short.
std::string CutShortZip() { return std::string("PK\x03\x04", 4) + std::string(200, 'x'); }

// How the child runs the program.
struct Start
{
    std::vector<std::string> args;
    // The program is asked to quit at its first frame, so that a start that works ends by itself.
    bool quitAtFirstFrame = false;
    // The working folder is removed once the child is in it: nothing can be written there.
    bool removeWorkingFolder = false;
};

// The variables the cases change, put back after each.
const char* const kVariables[] = {"XDG_DATA_HOME", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                                  "AUDIODEV",      "DISPLAY",         "WAYLAND_DISPLAY"};

class BadStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (const char* name : kVariables)
        {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        if (!m_root.empty() && !HasFailure())
            fs::remove_all(m_root);
    }

    // Fresh folders for a case, the same in this process and in the child that re-runs the test:
    // home/ is the data folder, work/ the working folder.
    void UseFolders(const std::string& name)
    {
        m_root = fs::current_path() / ("bad-start-" + name);
        fs::remove_all(m_root);
        fs::create_directories(Work());
        fs::create_directories(Home());
        setenv("XDG_DATA_HOME", Home().c_str(), 1);
    }
    fs::path Work() const { return m_root / "work"; }
    fs::path Home() const { return m_root / "home"; }
    fs::path LogFile() const { return Home() / "tolvarin" / "quarrymoot" / "quarrymoot.log"; }
    // What the child wrote to its terminal.
    std::string Terminal() const { return ReadText(m_root / "terminal.txt"); }
    void CopyBuiltPackToWork() const
    {
        ASSERT_TRUE(fs::exists(BuiltPack())) << "the build makes " << BuiltPack();
        fs::copy_file(BuiltPack(), Work() / "main.pak", fs::copy_options::overwrite_existing);
    }

    // In the child: the terminal becomes a file, the working folder the case's, then the program
    // runs and its exit code ends the child.
    [[noreturn]] void RunProgramInChild(const Start& start) const
    {
        const int terminal = open((m_root / "terminal.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (terminal < 0 || dup2(terminal, STDERR_FILENO) < 0 || chdir(Work().c_str()) != 0)
            _exit(90);
        close(terminal);
        if (start.removeWorkingFolder)
            fs::remove_all(Work());
        if (start.quitAtFirstFrame)
            QuarrymootApp::RequestQuit();
        std::vector<const char*> argv{"quarrymoot"};
        for (const std::string& arg : start.args)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        std::exit(RunProgram(static_cast<int>(argv.size() - 1), argv.data()));
    }

    fs::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Each expected text appears, in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& part : parts)
    {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "'" << part << "' after position " << at << " in:\n" << text;
        at = found + part.size();
    }
}
} // namespace

TEST_F(BadStart, NoGameDataAnywhereIsToldAndEndsWithAFailure)
{
    UseFolders("nodata");
    EXPECT_EXIT(RunProgramInChild({}), testing::ExitedWithCode(1), "");
    const std::string programFolder = fs::current_path().string() + "/";
    ExpectInOrder(Terminal(), {"Quarrymoot: No game data: main.pak is neither in the working folder nor next to the "
                               "program (" +
                                   programFolder + ")\n",
                               "Quarrymoot: The application cannot start\n",
                               "Quarrymoot could not start; see " + LogFile().string() + "\n"});
    ExpectInOrder(ReadText(LogFile()),
                  {"c No game data: main.pak is neither in the working folder", "c The application cannot start"});
    EXPECT_EQ(ReadText(LogFile()).find("Window created"), std::string::npos) << "no window opens";
}

TEST_F(BadStart, AMainPackCutShortGivesTheReaderReason)
{
    UseFolders("cutpack");
    WriteText(Work() / "main.pak", CutShortZip());
    EXPECT_EXIT(RunProgramInChild({}), testing::ExitedWithCode(1), "");
    const std::vector<std::string> told = {
        "[IO] [main.pak] ",
        "OpenZip - Bad zip file:-103 the zip has no central directory at its end: the file is "
        "cut short or damaged\n",
        "[IO] ", "Failed to load 'main.pak' as pack\n", "No game data: main.pak cannot be read\n"};
    ExpectInOrder(Terminal(), told);
    ExpectInOrder(ReadText(LogFile()), told);
}

TEST_F(BadStart, PacksOfTheCommandLineThatAreMissingOrDamagedAreNamed)
{
    UseFolders("pakoption");
    CopyBuiltPackToWork();
    WriteText(Work() / "broken.pak", CutShortZip());
    EXPECT_EXIT(RunProgramInChild({{"-pak:missing.pak", "-pak:broken.pak"}, true}), testing::ExitedWithCode(0), "");
    const std::string terminal = Terminal();
    ExpectInOrder(terminal, {"Quarrymoot: Pack 'missing.pak' of the command line (-pak) was not found\n"});
    ExpectInOrder(terminal, {"Quarrymoot: Pack 'broken.pak' of the command line (-pak) could not be mounted\n"});
    ExpectInOrder(terminal,
                  {"[IO] [broken.pak] ", "OpenZip - Bad zip file:-103", "Failed to load 'broken.pak' as pack"});
    ExpectInOrder(ReadText(LogFile()), {"e Pack 'missing.pak' of the command line (-pak) was not found",
                                        "e Pack 'broken.pak' of the command line (-pak) could not be mounted"});
    // The game ran on its own data all the same.
    EXPECT_NE(ReadText(LogFile()).find("[IO] Added 'main.pak' pack"), std::string::npos);
}

TEST_F(BadStart, UnknownOptionsAreNamedAndTheGameStartsAllTheSame)
{
    UseFolders("unknownoption");
    CopyBuiltPackToWork();
    EXPECT_EXIT(RunProgramInChild({{"+connect_lobby", "4711", "-frobnicate", "--help", "-debug"}, true}),
                testing::ExitedWithCode(0), "");
    const std::string terminal = Terminal();
    const std::vector<std::string> told = {"Unknown option '-frobnicate' is ignored; the README lists the options\n",
                                           "Unknown option '--help' is ignored; the README lists the options\n"};
    ExpectInOrder(terminal, {"Quarrymoot: " + told[0], "Quarrymoot: " + told[1]});
    ExpectInOrder(ReadText(LogFile()), told);
    // The lobby join and its id, and the options the game knows, are not named.
    EXPECT_EQ(terminal.find("4711"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("connect_lobby"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("-debug"), std::string::npos) << terminal;
    // The game ran.
    EXPECT_NE(ReadText(LogFile()).find("[IO] Added 'main.pak' pack"), std::string::npos);
}

TEST_F(BadStart, TheLoopbackOptionsGiveTheGameItsOwnUserFolderUserAndBroker)
{
    UseFolders("loopback");
    CopyBuiltPackToWork();
    // A port free a moment ago: no broker answers there, so the game runs one.
    uint16_t port = 0;
    {
        Store::LoopbackBroker probe;
        ASSERT_TRUE(probe.Start(0));
        port = probe.GetPort();
    }
    // Relative to the working folder the program starts in.
    const fs::path annFolder = "ann";
    EXPECT_EXIT(
        RunProgramInChild({{"-loopback:" + std::to_string(port), "-user:Ann", "-userdir:" + annFolder.string()}, true}),
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Terminal().find("Unknown option"), std::string::npos) << Terminal();
    EXPECT_FALSE(fs::exists(LogFile())) << "the usual user folder is not used";
    const std::string log = ReadText(Work() / annFolder / "tolvarin" / "quarrymoot" / "quarrymoot.log");
    // (The child re-runs the test from its start and probes a port of its own.)
    ExpectInOrder(log, {"Loopback store: this game runs the broker on port ", "Loopback broker: 'Ann' joined",
                        "Loopback store: playing as 'Ann'"});
}

TEST_F(BadStart, WithoutADisplayTheGameSaysSoInsteadOfRunningUnseen)
{
    UseFolders("nodisplay");
    CopyBuiltPackToWork();
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(name);
    EXPECT_EXIT(RunProgramInChild({}), testing::ExitedWithCode(1), "");
    ExpectInOrder(Terminal(), {"NewWindow - No display found (neither X11 nor Wayland answered); set "
                               "SDL_VIDEODRIVER=dummy to run the game without a window\n",
                               "Init failed - Can't create Window\n",
                               "Quarrymoot: The engine did not start; the application ends\n",
                               "Quarrymoot could not start; see " + LogFile().string() + "\n"});
    const std::string log = ReadText(LogFile());
    ExpectInOrder(log, {"No display found", "The engine did not start"});
    EXPECT_EQ(log.find("Window created"), std::string::npos);
    EXPECT_EQ(log.find("did not answer"), std::string::npos) << "without a named display nothing is waited for";
}

TEST_F(BadStart, WithoutASoundDeviceTheLogSaysItOnceAndTheTerminalStaysQuiet)
{
    UseFolders("nosound");
    CopyBuiltPackToWork();
    // ALSA's own driver on a device that does not exist: what a machine without a sound card
    // gives, wherever the test runs.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "hw:97,5", 1);
    EXPECT_EXIT(RunProgramInChild({{}, true}), testing::ExitedWithCode(0), "");
    EXPECT_EQ(Terminal(), "") << "neither the sound library's nor the game's lines reach the terminal";
    const std::string log = ReadText(LogFile());
    const std::string line = "[Audio] No sound output: the game runs without sound\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said once";
}

TEST_F(BadStart, AnUnwritableUserFolderIsToldOnceAndTheLogGoesToTheWorkingFolder)
{
    UseFolders("userfolder");
    CopyBuiltPackToWork();
    // A data folder below a file can never be made.
    WriteText(m_root / "blocker", "a file");
    setenv("XDG_DATA_HOME", (m_root / "blocker" / "data").c_str(), 1);
    EXPECT_EXIT(RunProgramInChild({{}, true}), testing::ExitedWithCode(0), "");
    const std::string notice = "Quarrymoot: the log cannot be written to " +
                               (m_root / "blocker/data/tolvarin/quarrymoot/Quarrymoot.log").string() +
                               "; it goes to Quarrymoot.log in the working folder\n";
    EXPECT_EQ(Terminal(), notice);
    ExpectInOrder(ReadText(Work() / "quarrymoot.log"), {"Log Started", "[System] Shutdown"});
}

TEST_F(BadStart, WhenNoFolderCanBeWrittenTheLogGoesToTheTerminal)
{
    UseFolders("nofolder");
    WriteText(m_root / "blocker", "a file");
    setenv("XDG_DATA_HOME", (m_root / "blocker" / "data").c_str(), 1);
    ASSERT_TRUE(fs::exists(BuiltPack()));
    EXPECT_EXIT(RunProgramInChild({{"-pak:" + BuiltPack().string()}, true, true}), testing::ExitedWithCode(0), "");
    const std::string terminal = Terminal();
    ExpectInOrder(terminal, {"Quarrymoot: the log cannot be written to " +
                                 (m_root / "blocker/data/tolvarin/quarrymoot/Quarrymoot.log").string() +
                                 " nor to Quarrymoot.log in the working folder; it goes to the standard error stream\n",
                             "Log Started", "[IO] Added '" + BuiltPack().string() + "' pack", "[System] Shutdown"});
    EXPECT_EQ(terminal.find("the log cannot be written"), terminal.rfind("the log cannot be written")) << "told once";
}
