// The replace sequence of a save on disk: the new file under the name, the old one kept as the
// backup by a second name (never a copy), refusals that change nothing, and a replace that fails
// or is killed at each of its steps.
#include "Tarnex/src/IO/POSIX/DurableReplace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Tarnex;
namespace fs = std::filesystem;

namespace
{
ino_t Inode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

TEST(DurableReplace, PutsTheNewFileInPlaceAndKeepsTheOldOneAsTheBackup)
{
    testsupport::TempDir dir;
    const std::string name = dir / "game1.sav", temp = name + ".tmp", backup = name + ".bak";

    // The first save has no old file to keep.
    dir.Write("game1.sav.tmp", "first");
    DurableReplaceResult done = DurableReplace(temp, name, backup);
    EXPECT_TRUE(done.replaced && done.flushed);
    EXPECT_FALSE(done.backupKept);
    EXPECT_EQ(done.step, nullptr);
    EXPECT_EQ(dir.Read("game1.sav"), "first");
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(backup));

    // The second keeps the file that held the name: the same file on disk, not a copy of it.
    const ino_t first = Inode(name);
    dir.Write("game1.sav.tmp", "second");
    done = DurableReplace(temp, name, backup);
    EXPECT_TRUE(done.replaced && done.flushed && done.backupKept);
    EXPECT_EQ(dir.Read("game1.sav"), "second");
    EXPECT_EQ(dir.Read("game1.sav.bak"), "first");
    EXPECT_EQ(Inode(backup), first);
    EXPECT_FALSE(fs::exists(temp));

    // A former backup gives way to the next.
    dir.Write("game1.sav.tmp", "third");
    EXPECT_TRUE(DurableReplace(temp, name, backup).backupKept);
    EXPECT_EQ(dir.Read("game1.sav"), "third");
    EXPECT_EQ(dir.Read("game1.sav.bak"), "second");

    // Without a backup name the old file goes, and an older backup stays as it was.
    dir.Write("game1.sav.tmp", "fourth");
    done = DurableReplace(temp, name, "");
    EXPECT_TRUE(done.replaced && !done.backupKept);
    EXPECT_EQ(dir.Read("game1.sav"), "fourth");
    EXPECT_EQ(dir.Read("game1.sav.bak"), "second");
}

TEST(DurableReplace, RefusalsAndFailedRenamesChangeNothing)
{
    struct Case
    {
        const char* what;
        const char* temp;   // written with "new" unless null; a name ending in '/' is a folder
        const char* target; // the name replaced; "old" is written there unless it ends in '/'
        const char* backup;
        const char* step;
        int error;
    };
    const Case cases[] = {
        {"no temporary file", nullptr, "a.sav", "a.sav.bak", "fsync", ENOENT},
        {"a temporary folder", "a.sav.tmp/", "a.sav", "a.sav.bak", "fsync", EISDIR},
        {"a target that is a folder", "a.sav.tmp", "a.sav/", "a.sav.bak", "rename", EISDIR},
        {"the temporary file as the target", "a.sav", "a.sav", "a.sav.bak", "arguments", EINVAL},
        {"the target as the backup", "a.sav.tmp", "a.sav", "a.sav", "arguments", EINVAL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string target = c.target;
        const bool targetFolder = target.back() == '/';
        if (targetFolder)
            fs::create_directories(dir / target);
        else
            dir.Write(target, "old");
        const std::string temp = c.temp ? c.temp : "a.sav.tmp";
        if (c.temp && temp.back() == '/')
            fs::create_directories(dir / temp);
        else if (c.temp && temp != target)
            dir.Write(temp, "new");

        auto strip = [](std::string s) { return s.back() == '/' ? s.substr(0, s.size() - 1) : s; };
        const DurableReplaceResult done = DurableReplace(dir / strip(temp), dir / strip(target), dir / c.backup);
        EXPECT_FALSE(done.replaced);
        EXPECT_FALSE(done.backupKept);
        ASSERT_NE(done.step, nullptr);
        EXPECT_STREQ(done.step, c.step);
        EXPECT_EQ(done.error, c.error) << std::strerror(done.error);
        if (!targetFolder)
        {
            EXPECT_EQ(dir.Read(target), "old");
        }
        if (c.temp && temp.back() != '/' && temp != target)
        {
            EXPECT_EQ(dir.Read(temp), "new") << "the temporary file is left for the caller";
        }
        if (std::string(c.backup) != target)
        {
            EXPECT_FALSE(fs::exists(dir / c.backup));
        }
    }

    // A rename into a folder that is not there leaves the temporary file where it was.
    testsupport::TempDir dir;
    dir.Write("a.sav.tmp", "new");
    const DurableReplaceResult done =
        DurableReplace(dir / "a.sav.tmp", dir / "missing/a.sav", dir / "missing/a.sav.bak");
    EXPECT_FALSE(done.replaced);
    EXPECT_STREQ(done.step, "rename");
    EXPECT_EQ(done.error, ENOENT);
    EXPECT_EQ(dir.Read("a.sav.tmp"), "new");
}

TEST(DurableReplace, ABackupThatCannotBeKeptDoesNotStopTheSave)
{
    testsupport::TempDir dir;
    dir.Write("a.sav", "old");
    dir.Write("a.sav.tmp", "new");
    // A folder that holds something cannot give way to the backup.
    dir.Write("a.sav.bak/keep.txt", "k");
    const DurableReplaceResult done = DurableReplace(dir / "a.sav.tmp", dir / "a.sav", dir / "a.sav.bak");
    EXPECT_TRUE(done.replaced && done.flushed);
    EXPECT_FALSE(done.backupKept);
    EXPECT_STREQ(done.step, "rename");
    EXPECT_EQ(done.error, EISDIR);
    EXPECT_EQ(dir.Read("a.sav"), "new");
    EXPECT_EQ(dir.Read("a.sav.bak/keep.txt"), "k");
    EXPECT_FALSE(fs::exists(dir / "a.sav.bak.tmp")) << "the second name made for the backup goes again";
}

namespace
{
// The system's operations, each one counted and named; at the chosen step either that one step
// fails (with EIO), or the process is taken to be killed there: that step and every later one
// fail without touching the disk, so the disk stays as the kill left it.
class FaultySteps : public DurableReplaceSteps
{
public:
    enum class Fault
    {
        kNone,
        kFail,
        kKill,
    };
    FaultySteps(int at, Fault fault, bool links) : m_at(at), m_fault(fault), m_links(links) {}

    int Sync(const std::string& path, bool folder) override
    {
        return Run(folder ? std::string("fsync the folder") : "fsync " + Name(path),
                   [&] { return DurableReplaceSteps::Sync(path, folder); });
    }
    int Stat(const std::string& path, struct stat& st) override
    {
        return Run("lstat " + Name(path), [&] { return DurableReplaceSteps::Stat(path, st); });
    }
    int Link(const std::string& from, const std::string& to) override
    {
        // A disk without hard links refuses every one.
        return Run("link " + Name(from) + " " + Name(to),
                   [&] { return m_links ? DurableReplaceSteps::Link(from, to) : EPERM; });
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        return Run("rename " + Name(from) + " " + Name(to), [&] { return DurableReplaceSteps::Rename(from, to); });
    }
    int Unlink(const std::string& path) override
    {
        return Run("unlink " + Name(path), [&] { return DurableReplaceSteps::Unlink(path); });
    }

    // The steps asked for, in order, with the file names alone.
    std::vector<std::string> asked;

private:
    static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }
    int Run(std::string what, const std::function<int()>& real)
    {
        const int step = static_cast<int>(asked.size());
        asked.push_back(std::move(what));
        if ((m_fault == Fault::kKill && step >= m_at) || (m_fault == Fault::kFail && step == m_at))
            return EIO;
        return real();
    }

    int m_at;
    Fault m_fault;
    bool m_links;
};

// The content of a file, or "-" when there is none.
std::string Content(const testsupport::TempDir& dir, const std::string& name)
{
    return fs::exists(dir / name) ? dir.Read(name) : "-";
}
} // namespace

TEST(DurableReplace, TheNewBackupTakesTheOldOnesNameInOneStepBeforeTheFileIsReplaced)
{
    testsupport::TempDir dir;
    dir.Write("a.sav", "old");
    dir.Write("a.sav.bak", "older");
    dir.Write("a.sav.tmp", "new");
    FaultySteps steps(-1, FaultySteps::Fault::kNone, true);
    const DurableReplaceResult done = DurableReplace(dir / "a.sav.tmp", dir / "a.sav", dir / "a.sav.bak", steps);
    EXPECT_TRUE(done.replaced && done.flushed && done.backupKept);
    EXPECT_EQ(steps.asked,
              (std::vector<std::string>{"fsync a.sav.tmp", "lstat a.sav", "lstat a.sav.bak", "unlink a.sav.bak.tmp",
                                        "link a.sav a.sav.bak.tmp", "rename a.sav.bak.tmp a.sav.bak",
                                        "fsync the folder", "rename a.sav.tmp a.sav", "fsync the folder"}))
        << "the backup is never removed: its successor is renamed over it";
    EXPECT_EQ(dir.Read("a.sav"), "new");
    EXPECT_EQ(dir.Read("a.sav.bak"), "old");
    EXPECT_FALSE(fs::exists(dir / "a.sav.bak.tmp"));
}

// Whatever step of a replace fails or is the last before a kill, the name or its backup holds a
// whole good file, a backup that was there is still there, and the next replace puts everything
// in order again.
TEST(DurableReplace, AFailureOrAKillAtAnyStepLeavesTheFileOrItsBackupWhole)
{
    for (const bool links : {true, false})
        for (const bool olderBackup : {true, false})
        {
            // The number of steps of a replace that goes through.
            int count = 0;
            {
                testsupport::TempDir dir;
                dir.Write("a.sav", "old");
                if (olderBackup)
                    dir.Write("a.sav.bak", "older");
                dir.Write("a.sav.tmp", "new");
                FaultySteps steps(-1, FaultySteps::Fault::kNone, links);
                ASSERT_TRUE(DurableReplace(dir / "a.sav.tmp", dir / "a.sav", dir / "a.sav.bak", steps).replaced);
                count = static_cast<int>(steps.asked.size());
            }
            for (const FaultySteps::Fault fault : {FaultySteps::Fault::kFail, FaultySteps::Fault::kKill})
                for (int at = 0; at < count; ++at)
                {
                    testsupport::TempDir dir;
                    dir.Write("a.sav", "old");
                    if (olderBackup)
                        dir.Write("a.sav.bak", "older");
                    dir.Write("a.sav.tmp", "new");
                    FaultySteps steps(at, fault, links);
                    const DurableReplaceResult done =
                        DurableReplace(dir / "a.sav.tmp", dir / "a.sav", dir / "a.sav.bak", steps);
                    SCOPED_TRACE(std::string(links ? "hard links" : "no hard links") +
                                 (olderBackup ? ", an older backup" : ", no backup yet") +
                                 (fault == FaultySteps::Fault::kKill ? ", killed at " : ", failed at ") +
                                 steps.asked[static_cast<size_t>(at)]);

                    const std::string file = Content(dir, "a.sav"), backup = Content(dir, "a.sav.bak");
                    EXPECT_TRUE(file == "old" || file == "new" || (file == "-" && backup == "old"))
                        << "a.sav holds " << file << ", a.sav.bak " << backup;
                    // Without hard links a failed rename puts the old file back under its name,
                    // and so takes it from the backup's.
                    EXPECT_TRUE(backup == "old" || (olderBackup && backup == "older") ||
                                (!olderBackup && backup == "-") || (!links && file == "old" && backup == "-"))
                        << "a.sav.bak holds " << backup;
                    if (fault == FaultySteps::Fault::kFail)
                    {
                        // What the replace answers is what the disk holds; nothing else is left.
                        EXPECT_EQ(file, done.replaced ? "new" : "old");
                        EXPECT_EQ(Content(dir, "a.sav.tmp"), done.replaced ? "-" : "new");
                        if (done.backupKept)
                        {
                            EXPECT_EQ(backup, "old");
                        }
                        EXPECT_FALSE(fs::exists(dir / "a.sav.bak.tmp"));
                    }

                    // The next save, as a reader after the kill found things: from the backup when
                    // the name is missing, and then without making it the backup.
                    const std::string before = file == "-" ? backup : file;
                    dir.Write("a.sav.tmp", "newer");
                    const DurableReplaceResult next =
                        DurableReplace(dir / "a.sav.tmp", dir / "a.sav", dir / "a.sav.bak");
                    EXPECT_TRUE(next.replaced && next.flushed);
                    EXPECT_EQ(next.step, nullptr) << next.step;
                    EXPECT_EQ(dir.Read("a.sav"), "newer");
                    EXPECT_EQ(Content(dir, "a.sav.bak"), file == "-" ? backup : before);
                    EXPECT_FALSE(fs::exists(dir / "a.sav.tmp"));
                    EXPECT_FALSE(fs::exists(dir / "a.sav.bak.tmp")) << "a second name left by the kill is gone";
                }
        }
}
