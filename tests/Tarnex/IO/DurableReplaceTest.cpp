// The replace sequence of a save on disk: the new file under the name, the old one kept as the
// backup by a second name (never a copy), and refusals that change nothing.
#include "Tarnex/src/IO/POSIX/DurableReplace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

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
    EXPECT_STREQ(done.step, "unlink");
    EXPECT_EQ(done.error, EISDIR);
    EXPECT_EQ(dir.Read("a.sav"), "new");
    EXPECT_EQ(dir.Read("a.sav.bak/keep.txt"), "k");
}
