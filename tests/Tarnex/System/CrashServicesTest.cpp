// The crash reporter's services: the facts of the process, the user folder the engine will make,
// paths as the disk spells them, installed programs, memory in use and file times.
#include "Tarnex/src/System/ICrashServices.h"
#include "tests/Tarnex/System/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using Tarnex::ICrashServices;

// The accessor needs no engine object to exist, and a second call must give the very same pointer.
TEST(CrashServices, ExistBeforeAnyEngineAndStayTheSame)
{
    ICrashServices* services = GetCrashServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(GetCrashServices(), services);
}

TEST(CrashServices, ProcessFactsAreTheSystemsAndThisProgram)
{
    // The facts are compared with what uname reports here, so the test holds on whatever machine
    // runs it.
    const ICrashServices::ProcessFacts facts = GetCrashServices()->GetProcessFacts();
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    EXPECT_EQ(facts.systemName, system.sysname);
    EXPECT_EQ(facts.systemRelease, system.release);
    EXPECT_EQ(facts.machine, system.machine);
    // The file name keeps its upper-case S, since this path is given as the disk spells it.
    // Renaming the test program means changing this text.
    EXPECT_EQ(std::filesystem::path(facts.programFile).filename(), "test_tarnex_System");
    // On Linux /proc/self/exe links to the running executable, and canonical follows that link to
    // the real file.
    EXPECT_EQ(facts.programFile, std::filesystem::canonical("/proc/self/exe").string());
    // The offset is taken for the present moment because daylight saving can change it over the
    // year. tm_gmtoff counts seconds east of UTC, so one hour ahead is 3600.
    const time_t now = time(nullptr);
    tm local{};
    ASSERT_TRUE(localtime_r(&now, &local));
    EXPECT_EQ(facts.utcOffset, local.tm_gmtoff);
}

TEST(CrashServices, UserFolderIsTheOneTheEngineMakesAsTheDiskSpellsIt)
{
    testsupport::TempDir dir;
    // Only this mixed-case folder exists. The first two cases find it, or its parent, through
    // differently spelled names.
    dir.Write("Data/Tolvarin/My Game 2/kept.txt", "x");
    struct Case
    {
        // An empty or relative value is passed over, and the folder is then built below HOME in
        // .local/share.
        std::string xdg;
        const char* home;
        std::u16string app;
        // The expected folder ends in a slash. "Other: Game!" becomes "other game/": the existing
        // Data/Tolvarin keeps its capitals, while the missing last folder is lowered and loses its
        // colon and exclamation mark.
        std::string folder;
    } cases[] = {
        // Existing folders keep their letter case; missing ones are lower case, as the engine
        // makes them.
        {dir / "data", "/home/ann", u"My Game 2", dir / "Data/Tolvarin/My Game 2/"},
        {dir / "Data", "/home/ann", u"Other: Game!", dir / "Data/Tolvarin/other game/"},
        {"", "/home/ann", u"Quarrymoot", "/home/ann/.local/share/tolvarin/quarrymoot/"},
        {"relative", "/home/ann", u"Quarrymoot", "/home/ann/.local/share/tolvarin/quarrymoot/"},
        // No data folder: no user folder.
        {"", "", u"Quarrymoot", ""},
    };
    for (const Case& c : cases)
    {
        // Both variables are set for each case, so the settings of whoever runs the tests cannot
        // decide the result.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg.c_str()), home("HOME", c.home);
        EXPECT_EQ(GetCrashServices()->UserFolderOf(c.app), c.folder) << c.xdg;
    }
}

TEST(CrashServices, DiskPathOfAnEnginePath)
{
    testsupport::TempDir dir;
    dir.Write("Logs/Quarrymoot.log", "x");
    // Despite its name, this is the temporary folder's path as it stands. Only the parts added in
    // the cases differ in letter case from the disk.
    const std::u16string lower = std::filesystem::path(dir.Path()).u16string();
    struct Case
    {
        // A missing last name is kept as asked below the disk's spelling of its folder, and a
        // trailing slash is dropped. Relative, empty and overlong paths give an empty result; the
        // last one has 5001 characters, beyond Linux's path limit of 4096.
        std::u16string asked;
        std::string expected;
    } cases[] = {
        {lower + u"/logs/quarrymoot.log", dir / "Logs/Quarrymoot.log"},
        {lower + u"/logs/", dir / "Logs"},
        {lower + u"/logs/missing.log", dir / "Logs/missing.log"},
        {u"relative/file.log", ""},
        {u"", ""},
        {u"/" + std::u16string(5000, u'a'), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCrashServices()->DiskPath(c.asked), c.expected) << c.expected;
}

TEST(CrashServices, FindsInstalledProgramsOnTheSearchPath)
{
    testsupport::TempDir dir;
    dir.Write("bin/tool", "#!/bin/sh\n");
    dir.Write("bin/plain", "not a program");
    // Only "tool" gets the execute bits, which is what sets it apart from "plain" in the checks
    // below.
    chmod((dir / "bin/tool").c_str(), 0755);
    // The relative entry and the missing folder come first, so the search has to get past both
    // before it reaches bin.
    ScopedEnv path("PATH", ("relative:" + (dir / "missing") + ":" + (dir / "bin")).c_str());
    ICrashServices* services = GetCrashServices();
    EXPECT_EQ(services->FindProgram("tool"), dir / "bin/tool");
    EXPECT_EQ(services->FindProgram("plain"), "") << "a file that cannot run is no program";
    EXPECT_EQ(services->FindProgram("absent"), "");
}

TEST(CrashServices, MemoryInUseAndFileTimes)
{
    ICrashServices* services = GetCrashServices();
    uint64_t resident = 0;
    ASSERT_TRUE(services->ResidentMemory(resident));
    // A test program with its sanitizers holds megabytes, and less than the machine has.
    EXPECT_GT(resident, 1024u * 1024u);
    // Pages times page size is the physical memory in bytes: 4194304 pages of 4096 bytes are 16
    // GiB. The casts make the product 64 bits wide.
    EXPECT_LT(resident, uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)));

    testsupport::TempDir dir;
    dir.Write("dated.txt", "x");
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "dated.txt").c_str(), times, 0), 0);
    int64_t seconds = 0;
    ASSERT_TRUE(services->FileModifiedTime((dir / "dated.txt").c_str(), seconds));
    EXPECT_EQ(seconds, 1700000000);
    EXPECT_FALSE(services->FileModifiedTime((dir / "missing.txt").c_str(), seconds));
}

TEST(CrashServices, FoldersAndWholeFiles)
{
    testsupport::TempDir dir;
    ICrashServices* services = GetCrashServices();
    // Neither level exists yet, so one call has to create both. The trailing slash lets the file
    // name be appended directly further down.
    const std::string folder = dir / "One/Two/";
    EXPECT_TRUE(services->MakeFolders(folder.c_str()));
    EXPECT_TRUE(services->IsFolder(folder.c_str()));
    dir.Write("file", "x");
    EXPECT_FALSE(services->MakeFolders((dir / "file/below/").c_str())) << "no folder below a file";

    const uint8_t first[] = {'a', 'b', 'c'};
    const uint8_t second[] = {'d'};
    const std::string path = folder + "report.dmz";
    EXPECT_TRUE(services->WriteFile(path.c_str(), first, sizeof first));
    EXPECT_EQ(dir.Read("One/Two/report.dmz"), "abc");
    // The new content is shorter than the old on purpose: bytes left over from "abc" would show up
    // as "dbc".
    EXPECT_TRUE(services->ReplaceFile(path.c_str(), second, sizeof second));
    EXPECT_EQ(dir.Read("One/Two/report.dmz"), "d");
    // A regular file stands where the path needs a folder, so the file cannot be created and the
    // call must report it.
    EXPECT_FALSE(services->WriteFile((dir / "file/below/report.dmz").c_str(), first, sizeof first));
}
