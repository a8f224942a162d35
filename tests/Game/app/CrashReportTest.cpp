// Crash reports: the version text, the dump number and file name, the folder of the copies, the
// report's lines, the last log messages, and processes that really crash.
#include "Source/Game/app/CrashReport.h"
#include "Source/Game/app/GameVersion.h"
#include "Source/Game/app/ProgramEntry.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/app/RecentLogLines.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/LinuxEngine.h"
#include "core/AutoUpdate.h"
#include "core/Config.h"
#include "framework/engLog.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/utsname.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string ProgramPath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string SystemLine()
{
    utsname system{};
    uname(&system);
    return std::string(system.sysname) + ":  " + system.release + ", " + system.machine;
}

// The report's lines, as UTF-8.
std::vector<std::string> Lines(std::u16string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        size_t end = text.find(u"\r\n", start);
        lines.push_back(WideToUtf8String(text.substr(start, end == std::u16string_view::npos ? end : end - start)));
        if (end == std::u16string_view::npos)
            return lines;
        start = end + 2;
    }
}

std::u16string ReadUtf16File(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    return text;
}

// Each expected start begins a line after the line of the previous one; gives the index of the
// line of each, or an empty list after reporting the first that is missing.
std::vector<size_t> ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& starts)
{
    std::vector<size_t> found;
    size_t next = 0;
    for (const std::string& start : starts)
    {
        size_t i = next;
        while (i < lines.size() && lines[i].rfind(start, 0) != 0)
            ++i;
        if (i == lines.size())
        {
            std::string all;
            for (const std::string& line : lines)
                all += line + "\n";
            ADD_FAILURE() << "no line starting with '" << start << "' after line " << next << " in:\n" << all;
            return {};
        }
        found.push_back(i);
        next = i + 1;
    }
    return found;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// The reports in a folder.
std::vector<fs::path> Reports(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".dmz")
            found.push_back(entry.path());
    return found;
}

// The file name of a report gives the time; its dump number is the hour times 60 plus the minute.
void ExpectReportName(const fs::path& report)
{
    const std::string name = report.filename().string();
    CrashTime time;
    int number = -1;
    ASSERT_EQ(std::sscanf(name.c_str(), "crashdump-%4d-%2d-%2d-%2d-%2d-%2d_N%d.dmz", &time.year, &time.month, &time.day,
                          &time.hour, &time.minute, &time.second, &number),
              7)
        << name;
    EXPECT_EQ(number, time.hour * 60 + time.minute) << name;
    char expected[128];
    ASSERT_GT(FormatCrashFileName(time, expected, sizeof expected), 3u);
    std::string text = expected;
    text.replace(text.size() - 3, 3, "dmz");
    EXPECT_EQ(name, text);
}

// "[module], <path ending with file> : <line>", then " in <function>" where the function is known
bool IsFrameWithSourceLine(const std::string& line, const std::string& file)
{
    const size_t module = line.find("], ");
    const size_t at = line.find(file + " : ");
    if (line.empty() || line[0] != '[' || module == std::string::npos || at == std::string::npos || at < module)
        return false;
    const std::string rest = line.substr(at + file.size() + 3);
    const std::string number = rest.substr(0, rest.find(" in "));
    return !number.empty() && number[0] != '0' && number.find_first_not_of("0123456789") == std::string::npos;
}

// The function a frame names after its source line; empty when it names none.
std::string FrameFunction(const std::string& line)
{
    const size_t at = line.find(" in ");
    return at == std::string::npos ? std::string() : line.substr(at + 4);
}

bool IsMemoryLine(const std::string& line)
{
    const std::string start = "Memory usage: ";
    if (line.rfind(start, 0) != 0 || line.size() < start.size() + 2 || line.back() != 'M')
        return false;
    const std::string number = line.substr(start.size(), line.size() - start.size() - 1);
    return number[0] != '0' && number.find_first_not_of("0123456789") == std::string::npos;
}

class CrashReportApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(UserFolder().string() + "/");
        app = std::make_unique<QuarrymootApp>();
    }
    void TearDown() override
    {
        app.reset();
        Config::ReleaseInstance();
        engSetEngine(nullptr);
    }
    fs::path UserFolder() const { return fs::path(dir.Path()) / "User Data"; }

    FakeAppEngine engine;
    testsupport::TempDir dir;
    std::unique_ptr<QuarrymootApp> app;
};

__attribute__((noinline)) void SomeCodeOfThisProgram() { asm volatile(""); }
} // namespace

TEST(GameVersion, IsOnePointEightBuildThree)
{
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ(FormatVersionString(), "1.8.003");
        EXPECT_EQ(FormatVersionStringW(), u"1.8.003");
    }
    FakeAppEngine engine;
    engSetEngine(&engine);
    EXPECT_EQ(FormatVersionStringW(), u"1.8.003");
    engSetEngine(nullptr);
}

TEST(CrashReport, DumpNumberAndFileNameOfATime)
{
    struct Case
    {
        CrashTime time;
        int number;
        const char* name;
    } cases[] = {
        {{2031, 5, 7, 23, 59, 12}, 1439, "crashdump-2031-05-07-23-59-12_N1439.dmp"},
        {{2031, 5, 8, 0, 0, 0}, 0, "crashdump-2031-05-08-00-00-00_N0.dmp"},
        {{2024, 12, 31, 9, 5, 7}, 545, "crashdump-2024-12-31-09-05-07_N545.dmp"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CrashDumpNumber(c.time), c.number) << c.name;
        char name[128];
        EXPECT_EQ(FormatCrashFileName(c.time, name, sizeof name), std::string(c.name).size());
        EXPECT_STREQ(name, c.name);
        // A name that does not fit is not written at all.
        char small[20];
        EXPECT_EQ(FormatCrashFileName(c.time, small, sizeof small), 0u);
        EXPECT_STREQ(small, "");
    }
}

// The handler cannot call localtime: its own calendar must agree with the C library's.
TEST(CrashReport, CalendarTimeOfSecondsAndOffset)
{
    const int64_t seconds[] = {
        0, 951782400 /* 2000-02-29 */, 946684799, 1961877552 /* 2032-03-04 */, 4107542400 /* 2100-03-01 */, -86401};
    const int64_t offsets[] = {0, 3600, -5 * 3600, 19800};
    for (int64_t s : seconds)
        for (int64_t offset : offsets)
        {
            const time_t shifted = static_cast<time_t>(s + offset);
            tm expected{};
            ASSERT_TRUE(gmtime_r(&shifted, &expected));
            const CrashTime t = CrashTimeFromEpoch(s, offset);
            EXPECT_EQ(t.year, expected.tm_year + 1900) << s << " " << offset;
            EXPECT_EQ(t.month, expected.tm_mon + 1) << s << " " << offset;
            EXPECT_EQ(t.day, expected.tm_mday) << s << " " << offset;
            EXPECT_EQ(t.hour, expected.tm_hour) << s << " " << offset;
            EXPECT_EQ(t.minute, expected.tm_min) << s << " " << offset;
            EXPECT_EQ(t.second, expected.tm_sec) << s << " " << offset;
        }
}

// The debugpath setting comes from data that mods replace: copies stay inside the user folder.
TEST(CrashReport, CopyFolderStaysInsideTheUserFolder)
{
    const std::string user = "/home/p/.local/share/tolvarin/quarrymoot/";
    struct Case
    {
        std::string debugPath;
        std::string folder; // empty: no copies
    } cases[] = {
        {"", ""},
        {"dbg", user + "dbg/crash/"},
        {"./dbg/sub/", user + "dbg/sub/crash/"},
        {"dbg\\win", user + "dbg/win/crash/"},
        {"..", ""},
        {"../other", ""},
        {"dbg/../../other", ""},
        {"/", ""},
        {"/etc", ""},
        {"/home/p/.local/share/tolvarin/quarrymootx/dbg", ""},
        {"/home/p/.local/share/tolvarin/quarrymoot", user + "crash/"},
        {"/home/p/.local/share/tolvarin/quarrymoot/dbg", user + "dbg/crash/"},
        {"/home/p/.local/share/tolvarin/quarrymoot/../x", ""},
    };
    for (const Case& c : cases)
    {
        char out[256];
        const size_t length = CrashCopyFolder(user, c.debugPath, out, sizeof out);
        EXPECT_EQ(std::string(out, length), c.folder) << "'" << c.debugPath << "'";
        EXPECT_EQ(std::string(out), c.folder) << "'" << c.debugPath << "'";
    }
    char small[48];
    EXPECT_EQ(CrashCopyFolder(user, "dbg", small, sizeof small), 0u) << "a folder that does not fit is none";
    char out[256];
    EXPECT_EQ(CrashCopyFolder("", "dbg", out, sizeof out), 0u) << "no user folder, no copies";
}

TEST_F(CrashReportApp, KeepsTheLastFiveLogMessages)
{
    for (int i = 1; i <= 7; ++i)
        engLog::Instance()->WriteText("message " + std::to_string(i));
    EXPECT_EQ(RecentLogLines::Lines(),
              (std::vector<std::u16string>{u"message 3", u"message 4", u"message 5", u"message 6", u"message 7"}));

    // Only messages that pass the level mask count.
    engLog::Instance()->SetLevelMask(engLogError);
    engLog::Instance()->WriteText("dropped");
    engLog::Instance()->Write(engLogMessage(engLogError, "kept"));
    engLog::Instance()->SetLevelMask(engLog::kAllLevels);
    EXPECT_EQ(RecentLogLines::Lines().back(), u"kept");

    // A very long message is cut, not lost.
    engLog::Instance()->WriteText(std::string(5000, 'x'));
    EXPECT_EQ(RecentLogLines::Lines().back(), std::u16string(RecentLogLines::kMaxLineUnits, u'x'));

    // Once the application is gone its listener is too.
    app.reset();
    engLog::Instance()->WriteText("after the application");
    EXPECT_NE(RecentLogLines::Lines().back(), u"after the application");
}

TEST_F(CrashReportApp, StoreWarningsAreLoggedAsInfo)
{
    struct Recorder : engLog::Listener
    {
        void OnLogMessage(const std::u16string& text, int32_t level) override { seen.emplace_back(text, level); }
        std::vector<std::pair<std::u16string, int32_t>> seen;
    } recorder;
    engLog::Instance()->AddListener(&recorder);
    for (int severity : {0, 1, 7})
        StoreWarningHook(severity, "store says hello");
    engLog::Instance()->RemoveListener(&recorder);
    ASSERT_EQ(recorder.seen.size(), 3u);
    for (const auto& [text, level] : recorder.seen)
    {
        EXPECT_EQ(text, u"store says hello");
        EXPECT_EQ(level, engLogInfo);
    }
}

#if defined(__x86_64__)
// The lines of a report for faults as the machine describes them.
TEST_F(CrashReportApp, ReportNamesTheFaultItsModuleAndItsAccess)
{
    engLog::Instance()->WriteText("the last words");
    const uintptr_t code = reinterpret_cast<uintptr_t>(&SomeCodeOfThisProgram);
    constexpr long kPageFault = 14;
    struct Case
    {
        const char* name;
        int signal;
        int code;
        long trap;
        long error;
        uintptr_t pc;
        const char* access; // the access line, empty when there is none
    } cases[] = {
        {"write", SIGSEGV, SEGV_ACCERR, kPageFault, 7, code, "Write Address:  00000000DEADB000"},
        {"read", SIGSEGV, SEGV_MAPERR, kPageFault, 4, code, "Read Address:  00000000DEADB000"},
        {"sent by a process", SIGSEGV, SI_USER, 0, 0, code, ""},
        {"general protection", SIGSEGV, SI_KERNEL, 13, 0, code, ""},
        {"bus error", SIGBUS, BUS_ADRERR, kPageFault, 6, code, ""},
        {"outside every module", SIGFPE, FPE_INTDIV, 0, 0, 0x10, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        siginfo_t info{};
        info.si_signo = c.signal;
        info.si_code = c.code;
        info.si_addr = reinterpret_cast<void*>(0xDEADB000);
        ucontext_t context{};
        context.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(c.pc);
        context.uc_mcontext.gregs[REG_TRAPNO] = c.trap;
        context.uc_mcontext.gregs[REG_ERR] = c.error;
        const std::vector<std::string> lines = Lines(DescribeAccessViolation(&info, &context).View());

        char code8[16];
        std::snprintf(code8, sizeof code8, "%08X", c.signal);
        const bool inModule = c.pc == code;
        std::vector<std::string> expected = {SystemLine(), "Process:  " + ProgramPath(), "Game version: 1.8.003"};
        if (inModule)
        {
            expected.push_back("Module:  " + ProgramPath());
            expected.push_back("Date Modified:  ");
        }
        else
            expected.push_back("Exception Addr:  0000000000000010");
        expected.push_back(std::string("Exception Code:  ") + code8);
        if (c.access[0] != 0)
            expected.push_back(c.access);
        expected.push_back("Memory usage: ");
        expected.push_back("Call Stack:");
        // The stack starts at the faulting instruction.
        expected.push_back(inModule ? "[" + fs::path(ProgramPath()).filename().string() + "], "
                                    : std::string("0000000000000010"));
        expected.push_back("Last log messages:");
        expected.push_back("the last words");
        std::vector<size_t> at = ExpectInOrder(lines, expected);
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at[0], 0u) << "the report begins with the system line";
        EXPECT_EQ(lines[at[1]], "Process:  " + ProgramPath());
        const size_t stackStart = at[at.size() - 4];
        EXPECT_EQ(at[at.size() - 3], stackStart + 1) << "the first frame follows the stack's heading";
        EXPECT_EQ(HasLineStarting(lines, "Write Address:") || HasLineStarting(lines, "Read Address:"),
                  c.access[0] != 0);
        EXPECT_EQ(HasLineStarting(lines, "Module:"), inModule);
        EXPECT_TRUE(IsMemoryLine(lines[at[at.size() - 5]])) << lines[at[at.size() - 5]];
        // Frames: one line each, at most 26.
        size_t frames = 0;
        for (size_t i = stackStart + 1; i < lines.size() && !lines[i].empty(); ++i)
            ++frames;
        EXPECT_GE(frames, 2u);
        EXPECT_LE(frames, static_cast<size_t>(kCrashMaxFrames));
    }
}
#endif

// A report written in the process: its file in the user folder, with source lines, and its copy
// only in a crash folder inside the user folder.
TEST_F(CrashReportApp, WritesTheReportAndCopiesItOnlyInsideTheUserFolder)
{
    const fs::path outside = fs::path(dir.Path()) / "outside";
    struct Case
    {
        std::string debugPath;
        fs::path crashFolder; // made before the report, when not empty
        bool copied;
    } cases[] = {
        {"dbg", UserFolder() / "dbg" / "crash", true},
        {(UserFolder() / "abs").string(), UserFolder() / "abs" / "crash", true},
        {"../outside", outside / "crash", false},
        {outside.string(), outside / "crash", false},
        {"missing", fs::path(), false},
        {"", fs::path(), false},
    };
    const std::string programName = fs::path(ProgramPath()).filename().string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE("debugpath '" + c.debugPath + "'");
        fs::remove_all(UserFolder());
        fs::remove_all(outside);
        if (!c.crashFolder.empty())
            fs::create_directories(c.crashFolder);
        Config::Instance()->debugpath = c.debugPath;
        engLog::Instance()->WriteText("before the report");

        WriteCrashDump(nullptr, nullptr, true, false);

        const std::vector<fs::path> reports = Reports(UserFolder());
        ASSERT_EQ(reports.size(), 1u);
        ExpectReportName(reports[0]);
        const std::vector<std::string> lines = Lines(ReadUtf16File(reports[0]));
        std::vector<size_t> at = ExpectInOrder(lines, {SystemLine(), "Process:  ", "Game version: 1.8.003",
                                                       "Memory usage: ", "Call Stack:", "[" + programName + "], ",
                                                       "Last log messages:", "before the report"});
        ASSERT_FALSE(at.empty());
        EXPECT_FALSE(HasLineStarting(lines, "Exception Code:")) << "no fault was given";
        // The first frame is this test, with its source line.
        EXPECT_TRUE(IsFrameWithSourceLine(lines[at[4] + 1], "CrashReportTest.cpp")) << lines[at[4] + 1];

        const fs::path copy = c.crashFolder / (reports[0].stem().string() + ".dmp.dmz");
        EXPECT_EQ(!c.crashFolder.empty() && fs::exists(copy), c.copied);
        if (c.copied)
        {
            EXPECT_EQ(ReadUtf16File(copy), ReadUtf16File(reports[0]));
        }
        EXPECT_FALSE(fs::exists(UserFolder() / "missing" / "crash")) << "the crash folder is never made";
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir.Path(), ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            EXPECT_NE(it->path().extension(), ".tmp") << it->path();
    }
}

// ---------------------------------------------------------------------------------------------
// Processes that crash

namespace
{
// A folder for one crashing child, the same in this process and in the child that re-runs the
// test: the child's reports appear in its user folder below it.
fs::path ChildHome(const char* name) { return fs::current_path() / (std::string("crash-home-") + name); }

fs::path ChildUserFolder(const fs::path& home) { return home / "tolvarin" / "quarrymoot"; }

__attribute__((noinline)) void WriteToUnmappedMemory()
{
    // The lowest pages are never mapped.
    *reinterpret_cast<volatile int*>(uintptr_t{0x1000}) = 1;
}

// Crashes in the application's first frame.
struct CrashOnFirstFrame : AutoUpdate
{
    void OnFrame(float) override
    {
        engLog::Instance()->Write(engLogMessage(engLogError, "the frame before the fault"));
        WriteToUnmappedMemory();
    }
};

// The program's entry steps, with a crash in the first frame. The game's data are those the
// build packs next to the game program, one folder up from the tests.
void RunProgramThatCrashes()
{
    if (chdir("..") != 0)
        std::exit(90);
    InstallCrashHandlers();
    const char* argv[] = {"quarrymoot", nullptr};
    Tarnex::LinuxEngine::Create(1, argv);
    CrashOnFirstFrame crash;
    CreateAppAndRun();
    std::exit(0);
}

std::vector<std::string> OnlyReport(const fs::path& folder)
{
    const std::vector<fs::path> reports = Reports(folder);
    EXPECT_EQ(reports.size(), 1u) << folder;
    if (reports.size() != 1)
        return {};
    ExpectReportName(reports[0]);
    return Lines(ReadUtf16File(reports[0]));
}

class CrashingChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_previousHome = previous ? previous : "";
    }
    void TearDown() override
    {
        setenv("XDG_DATA_HOME", m_previousHome.c_str(), 1);
        if (!m_home.empty() && !HasFailure())
            fs::remove_all(m_home);
    }
    // A fresh home for the child, whose data folder it becomes.
    void UseHome(const char* name)
    {
        m_home = ChildHome(name);
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        setenv("XDG_DATA_HOME", m_home.c_str(), 1);
    }

    fs::path m_home;
    std::string m_previousHome;
};
} // namespace

// The whole program: handlers, engine, application, and a write fault in its frame loop. The
// handlers are installed in the child's main flow, after the address sanitizer's own, so they
// take precedence over it.
TEST_F(CrashingChild, WriteFaultInTheFrameLoopLeavesAReportAndExitsWithTheSignal)
{
    UseHome("segv");
    // The terminal names the report's file and folder.
    EXPECT_EXIT(RunProgramThatCrashes(), testing::ExitedWithCode(CrashExitCode(SIGSEGV)),
                "CrashDump: Dump number: [0-9]+, report crashdump-[-0-9]+_N[0-9]+\\.dmz in "
                ".*/crash-home-segv/tolvarin/quarrymoot/\n");

    const std::vector<std::string> lines = OnlyReport(ChildUserFolder(m_home));
    ASSERT_FALSE(lines.empty());
    std::vector<size_t> at = ExpectInOrder(
        lines, {SystemLine(), "Process:  " + ProgramPath(), "Game version: 1.8.003", "Module:  " + ProgramPath(),
                "Date Modified:  ", "Exception Code:  0000000B", "Write Address:  0000000000001000",
                "Memory usage: ", "Call Stack:", "Last log messages:"});
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at[0], 0u);
    // The first frame is the faulting function, with its source line; the application's update
    // is among its callers.
    EXPECT_TRUE(IsFrameWithSourceLine(lines[at[8] + 1], "CrashReportTest.cpp")) << lines[at[8] + 1];
    EXPECT_EQ(FrameFunction(lines[at[8] + 1]), "(anonymous namespace)::WriteToUnmappedMemory()");
    bool updateFrame = false;
    for (size_t i = at[8] + 1; i < at[9]; ++i)
        updateFrame = updateFrame || IsFrameWithSourceLine(lines[i], "AutoUpdate.cpp");
    EXPECT_TRUE(updateFrame);
    // Frames, then the empty line before the log messages.
    EXPECT_LE(at[9] - at[8] - 2, static_cast<size_t>(kCrashMaxFrames));
    EXPECT_EQ(lines[at[9] - 1], "");
    // At most five log messages, the last the one written just before the fault.
    ASSERT_GE(lines.size(), at[9] + 2);
    EXPECT_LE(lines.size() - at[9] - 2, static_cast<size_t>(RecentLogLines::kMaxLines));
    EXPECT_EQ(lines[lines.size() - 2], "the frame before the fault");
    EXPECT_EQ(lines.back(), "") << "each log message ends with a line break";
}

// An abort before the engine exists: the report goes to the user folder that the engine would
// make, and its copy to the crash folder that debugpath names inside it.
TEST_F(CrashingChild, AbortBeforeTheEngineLeavesAReportAndItsCopy)
{
    UseHome("abrt");
    fs::create_directories(ChildUserFolder(m_home) / "dbg" / "crash");
    EXPECT_EXIT(
        {
            InstallCrashHandlers();
            Config::Instance()->debugpath = "dbg";
            std::abort();
        },
        testing::ExitedWithCode(CrashExitCode(SIGABRT)), "CrashDump: Dump number: [0-9]+");

    const std::vector<std::string> lines = OnlyReport(ChildUserFolder(m_home));
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(ExpectInOrder(lines, {SystemLine(), "Process:  ", "Game version: 1.8.003",
                                       "Module:  ", "Exception Code:  00000006",
                                       "Memory usage: ", "Call Stack:", "Last log messages:"})
                     .empty());
    EXPECT_FALSE(HasLineStarting(lines, "Write Address:") || HasLineStarting(lines, "Read Address:"));
    const std::vector<fs::path> copies = Reports(ChildUserFolder(m_home) / "dbg" / "crash");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].stem().extension(), ".dmp");
    EXPECT_EQ(Lines(ReadUtf16File(copies[0])), lines);
}

namespace
{
// Set only in the child of the exit test.
bool s_faultAtTheEndOfExit = false;

// The program's own finalizer: it runs last in exit, after the exit handlers and the destructors
// of the statics, the crash reporter's among them.
__attribute__((destructor)) void FaultAtTheEndOfExit()
{
    if (s_faultAtTheEndOfExit)
        WriteToUnmappedMemory();
}
} // namespace

// The handlers stay installed until the process is gone: a fault while it exits, once its statics
// are destroyed, still leaves its report.
TEST_F(CrashingChild, AFaultAfterTheStaticsAreDestroyedLeavesAReport)
{
    UseHome("exit");
    EXPECT_EXIT(
        {
            InstallCrashHandlers();
            s_faultAtTheEndOfExit = true;
            std::exit(0);
        },
        testing::ExitedWithCode(CrashExitCode(SIGSEGV)), "CrashDump: Dump number: [0-9]+, report crashdump-");

    const std::vector<std::string> lines = OnlyReport(ChildUserFolder(m_home));
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(ExpectInOrder(lines, {SystemLine(), "Game version: 1.8.003", "Exception Code:  0000000B",
                                       "Write Address:  0000000000001000", "Call Stack:"})
                     .empty());
}

// A report that cannot be written (its folder cannot be made) is no silent loss: the message says
// so and names the folder.
TEST_F(CrashingChild, AReportThatCannotBeWrittenIsSaidSo)
{
    UseHome("unwritable");
    // A data folder below a file can never be made.
    {
        std::ofstream blocker(m_home / "blocker");
        blocker << "a file";
    }
    setenv("XDG_DATA_HOME", (m_home / "blocker" / "data").c_str(), 1);
    EXPECT_EXIT(
        {
            InstallCrashHandlers();
            std::abort();
        },
        testing::ExitedWithCode(CrashExitCode(SIGABRT)),
        "CrashDump: Dump number: [0-9]+; the report could not be written to "
        ".*/crash-home-unwritable/blocker/data/tolvarin/quarrymoot/\n");
    EXPECT_TRUE(Reports(m_home).empty());
}
