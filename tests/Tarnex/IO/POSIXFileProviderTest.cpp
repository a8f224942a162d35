// The disk provider: lower-case engine paths find mixed-case disk names, and the stream rules.
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/Tarnex/IO/StreamTestSupport.h"
#include "tests/support/TempDir.h"

#include "Tarnex/portable/Portable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Tarnex;
using iotest::ReadAll;

namespace
{
// Runs the disk provider alone on a temporary folder. The folder helper writes and reads files by
// their exact names, while the provider gets paths that At has folded to lower case, so the tests
// can compare what it finds with what is really on the disk. The logger keeps what the provider
// reports. Creating the provider logs one line, so a count of one later means nothing more was
// said, and the test that counts errors clears the log first.
class POSIXFileProviderTest : public ::testing::Test
{
protected:
    // The temporary folder's own name has capitals, like a home folder would.
    Path At(const std::string& relative) const { return Path(Utf8ToWideString(m_dir / relative)); }

    testsupport::TempDir m_dir;
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
    // Must stay below m_log: members are initialised in the order they are declared, and this one
    // is built from the logger.
    POSIXFileProvider m_disk{m_log};
};
} // namespace

TEST_F(POSIXFileProviderTest, LogsItsCreation)
{
    ASSERT_EQ(m_log->lines.size(), 1u);
    EXPECT_EQ(m_log->lines[0].text, u"Create POSIXFileProvider");
}

TEST_F(POSIXFileProviderTest, FindsMixedCaseNamesOnEveryComponent)
{
    m_dir.Write("Home/User/Game/Data/Blocks.XML", "<blocks/>");
    m_dir.Write("Home/User/Game/Data/\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.txt", "map"); // "Карта"
    Path p = At("home/user/game/data/blocks.xml");
    // Makes sure the path really was folded, or the lookups below would prove nothing about case.
    EXPECT_NE(p.Text().find(u"home/user"), std::u16string::npos);
    EXPECT_TRUE(m_disk.Exists(p));
    FileStats st = m_disk.GetStats(p);
    EXPECT_TRUE(st.valid);
    EXPECT_EQ(st.size, 9);
    EXPECT_FALSE(st.IsDirectory());
    EXPECT_TRUE(m_disk.GetStats(At("HOME/user")).IsDirectory());
    auto s = m_disk.Open(p, kStreamRead);
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadAll(*s), "<blocks/>");
    // The name on disk starts with a capital Cyrillic letter and this one with the small letter,
    // so matching has to fold more than ASCII.
    auto cyr = m_disk.Open(At("home/user/game/data/\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.txt"), kStreamRead);
    ASSERT_TRUE(cyr);
    EXPECT_EQ(ReadAll(*cyr), "map");
    // Still just the creation line: finding a file under another spelling is not reported.
    EXPECT_EQ(m_log->lines.size(), 1u);
}

TEST_F(POSIXFileProviderTest, NamesDifferingOnlyInCasePickOneSpellingEveryTime)
{
    m_dir.Write("Dup/data.txt", "lower");
    m_dir.Write("Dup/Data.txt", "mixed");
    m_dir.Write("Dup/DATA.TXT", "upper");
    m_dir.Write("Two/Data.txt", "mixed");
    m_dir.Write("Two/DATA.TXT", "upper");
    // The exact (lower-case) spelling first, otherwise the smallest name.
    auto exact = m_disk.Open(At("dup/data.txt"), kStreamRead);
    ASSERT_TRUE(exact);
    EXPECT_EQ(ReadAll(*exact), "lower");
    // "DATA.TXT" sorts before "Data.txt" because A (0x41) is less than a (0x61), so the choice
    // does not depend on the order in which the folder lists its names.
    auto other = m_disk.Open(At("two/data.txt"), kStreamRead);
    ASSERT_TRUE(other);
    EXPECT_EQ(ReadAll(*other), "upper");
}

TEST_F(POSIXFileProviderTest, WritesIntoTheExistingSpelling)
{
    m_dir.Write("Saves/Config.XML", "old");
    auto w = m_disk.Open(At("saves/config.xml"), kStreamWrite);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Write("new", 3).ok);
    w.reset();
    EXPECT_EQ(m_dir.Read("Saves/Config.XML"), "new");
    // Writing must not leave a second, lower-case file beside the old one on a case-sensitive
    // disk.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Saves/config.xml"));

    // A new file in an existing folder keeps the folder's spelling and the given name.
    auto n = m_disk.Open(At("saves/slot1.sav"), kStreamWrite);
    ASSERT_TRUE(n);
    // Nothing is written: opening for writing is enough to create the file.
    n.reset();
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Saves/slot1.sav"));
    // A missing folder is not created by opening.
    EXPECT_FALSE(m_disk.Open(At("nowhere/x.txt"), kStreamWrite));
}

// What a save needs the log to say: the file that could not be written and the system's reason,
// and an old file that could not be kept as the backup, both as errors (the running game's log
// keeps no warnings).
TEST_F(POSIXFileProviderTest, AFileThatCannotBeWrittenAndABackupNotKeptAreErrorsWithTheReason)
{
    m_dir.Write("blocker", "a file where a folder should be");
    // Drops the creation line, so that the count below is for the failed open alone.
    m_log->lines.clear();
    EXPECT_FALSE(m_disk.Open(At("blocker/info.tmp"), kStreamWrite));
    ASSERT_EQ(m_log->lines.size(), 1u);
    EXPECT_EQ(m_log->lines[0].level, kLogError);
    // The system refuses to walk through a plain file as if it were a folder. The log is expected
    // to carry the system's text, the error number (ENOTDIR, 20 on Linux) and then the path.
    EXPECT_TRUE(iotest::Has(*m_log, u"Not a directory:20 for '")) << WideToUtf8String(m_log->lines[0].text);
    EXPECT_TRUE(iotest::Has(*m_log, u"blocker/info.tmp'"));

    m_dir.Write("game1.sav", "old");
    m_dir.Write("game1.sav.tmp", "new");
    // Makes a folder with the backup's name. A plain file cannot be renamed over a folder, so
    // keeping the old save as the backup must fail.
    m_dir.Write("game1.sav.bak/kept.txt", "a folder that holds the backup's name");
    m_log->lines.clear();
    // Losing the backup does not stop the replacement: the call still succeeds and the new text is
    // in place, with one error logged.
    EXPECT_TRUE(m_disk.ReplaceFile(At("game1.sav.tmp"), At("game1.sav"), At("game1.sav.bak")));
    EXPECT_EQ(m_dir.Read("game1.sav"), "new");
    ASSERT_EQ(m_log->lines.size(), 1u);
    EXPECT_EQ(m_log->lines[0].level, kLogError);
    EXPECT_TRUE(iotest::Has(*m_log, u"game1.sav.bak' (rename: Is a directory)"))
        << WideToUtf8String(m_log->lines[0].text);
}

TEST_F(POSIXFileProviderTest, MissingFilesAreSilent)
{
    EXPECT_FALSE(m_disk.Open(At("missing.txt"), kStreamRead));
    EXPECT_FALSE(m_disk.Exists(At("missing.txt")));
    EXPECT_FALSE(m_disk.GetStats(At("missing/deeper.txt")).valid);
    std::vector<std::u16string> names;
    EXPECT_EQ(m_disk.Enumerate(At("missing"), names), 0);
    // An empty path is treated as missing, not as the current folder.
    EXPECT_EQ(m_disk.Enumerate(Path(), names), 0);
    EXPECT_FALSE(m_disk.Exists(Path()));
    EXPECT_FALSE(m_disk.GetStats(Path()).valid);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(m_log->lines.size(), 1u);
}

TEST_F(POSIXFileProviderTest, EnumerateListsFilesAndFolders)
{
    m_dir.Write("Dir/A.txt", "a");
    m_dir.Write("Dir/sub/b.txt", "b");
    // The entry already in the list must survive, as Enumerate adds to the list and returns only
    // the number it added.
    std::vector<std::u16string> names{u"kept"};
    EXPECT_EQ(m_disk.Enumerate(At("dir"), names), 2);
    // Folder order is not fixed, so the new names are sorted before comparing, leaving the first
    // entry alone. The search does not go deeper: sub is listed but b.txt inside it is not.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"kept", u"A.txt", u"sub"}));
}

TEST_F(POSIXFileProviderTest, MakeDirAndDelete)
{
    m_dir.Write("Full/x.txt", "x");
    EXPECT_TRUE(m_disk.MakeDir(At("empty")));
    EXPECT_TRUE(m_disk.GetStats(At("empty")).IsDirectory());
    EXPECT_TRUE(m_disk.Delete(At("empty")));
    EXPECT_FALSE(m_disk.Exists(At("empty")));

    // An empty folder can be deleted like a file, but one that still holds something is refused
    // and logged.
    EXPECT_FALSE(m_disk.Delete(At("full")));
    EXPECT_TRUE(iotest::Has(*m_log, u"Delete - "));
    EXPECT_TRUE(m_disk.Delete(At("full/X.TXT")));
    EXPECT_FALSE(m_disk.Delete(At("full/x.txt")));

    // MakeDir makes one level only and fails when the parent is missing. FileSystem::MakeDirs is
    // the call that builds a chain.
    EXPECT_FALSE(m_disk.MakeDir(At("no/such/parent")));
    EXPECT_TRUE(iotest::Has(*m_log, u"MakeDir - "));
}

TEST_F(POSIXFileProviderTest, StreamModes)
{
    m_dir.Write("ten.bin", "0123456789");
    auto r = m_disk.Open(At("ten.bin"), kStreamRead);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Mode(), 0);
    EXPECT_FALSE(r->Write("x", 1).ok);
    EXPECT_EQ(r->Size(), 10);
    // Four back from the end of ten bytes is 6. Reading one byte moves to 7, which leaves three,
    // so the request for eight below gets three and reaches the end.
    StreamResult p = r->Seek(2, -4);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.value, 6u);
    char c = 0;
    r->Read(&c, 1);
    EXPECT_EQ(c, '6');
    EXPECT_EQ(r->Remaining().value, 3u);
    char rest[8];
    EXPECT_EQ(r->Read(rest, 8).value, 3u);
    EXPECT_TRUE(r->IsEOF());
    // Moving back must also clear the end-of-file state, or later reads would seem finished.
    EXPECT_TRUE(r->SetPosition(0));
    EXPECT_FALSE(r->IsEOF());
    EXPECT_FALSE(r->Seek(1, -100).ok);

    auto a = m_disk.Open(At("ten.bin"), kStreamAppend);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->CanRead());
    EXPECT_TRUE(a->CanWrite());
    EXPECT_EQ(a->Write("AB", 2).value, 2u);
    // Append mode can read from anywhere in the file. The two bytes were added after the old ten,
    // and the first byte is still '0'.
    a->SetPosition(0);
    char first = 0;
    EXPECT_EQ(a->Read(&first, 1).value, 1u);
    EXPECT_EQ(first, '0');
    a.reset();
    EXPECT_EQ(m_dir.Read("ten.bin"), "0123456789AB");

    auto w = m_disk.Open(At("out.bin"), kStreamWrite);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->CanRead());
    EXPECT_FALSE(w->Read(&c, 1).ok);
}

TEST_F(POSIXFileProviderTest, FoldersDoNotOpenAsFiles)
{
    m_dir.Write("Folder/x", "x");
    // On Linux the system itself lets a folder be opened for reading, so a successful system open
    // is not enough to make a stream.
    EXPECT_FALSE(m_disk.Open(At("folder"), kStreamRead));
}
