// The file system's lookup order: disk over packs, later packs over earlier ones, and the
// language folder over the plain name for reads.
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/Tarnex/IO/StreamTestSupport.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/Tarnex/IO/ZipBuilder.h"

#include <gtest/gtest.h>

using namespace Tarnex;

namespace
{
// Runs FileSystem on real files and on zip packs built during the test, so an expectation covers
// the whole way from an engine path, through the disk provider or a mounted archive, to the bytes
// read. Mount puts a zip on disk, opens it through the same FileSystem and adds it as a provider,
// so the order of Mount calls is the lookup order being tested. The sources of one name hold
// different texts, and the text Read returns tells which source won. Streams opened for writing
// are reset before the file is read back, so that the data has reached the disk.
class FileSystemTest : public ::testing::Test
{
protected:
    FileSystemTest() { m_fs.SetProvider(std::make_shared<POSIXFileProvider>(m_log)); }

    // Writes a zip to the working folder and mounts it.
    std::shared_ptr<FileArchive> Mount(const std::string& name, const std::vector<iotest::ZipEntryPlan>& entries)
    {
        m_work.Dir().Write(name, iotest::BuildZip(entries));
        auto s = m_fs.Open(Path(Utf8ToWideString(name)), kStreamRead);
        // The cast leaves an empty pointer if the loader gives nothing or another kind of
        // provider. EXPECT does not stop the test, so the empty pointer then goes to AddProvider,
        // which refuses it and adds a second failure.
        auto pack = std::dynamic_pointer_cast<FileArchive>(
            ZipFileArchiveLoader().Load(FileArchiveLoaderValues(Path(), ""), s, m_log));
        EXPECT_TRUE(pack);
        EXPECT_TRUE(m_fs.AddProvider(pack));
        return pack;
    }
    std::string Read(const char16_t* name)
    {
        auto s = m_fs.Open(Path(name), kStreamRead);
        // The marker keeps a failed open apart from an empty file, which would read as an empty
        // string.
        return s ? iotest::ReadAll(*s) : std::string("<missing>");
    }

    // Declared first, so the working folder is set up before the file system and outlives it,
    // along with the packs it still holds.
    iotest::WorkingFolder m_work;
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
    FileSystem m_fs;
};
} // namespace

TEST_F(FileSystemTest, LooseFilesWinOverPacksAndLaterPacksOverEarlierOnes)
{
    Mount("main.pak",
          {{"data/blocks.xml", "main", 0, {}}, {"data/only_main.xml", "m", 0, {}}, {"data/both.xml", "main", 0, {}}});
    Mount("lang.pak", {{"data/both.xml", "lang", 8, {}}});
    // The capitals matter: the disk copy has to be found by the lower-case name before it can win
    // over the pack.
    m_work.Dir().Write("Data/Blocks.XML", "disk");
    EXPECT_EQ(Read(u"data/blocks.xml"), "disk");
    EXPECT_EQ(Read(u"data/both.xml"), "lang");
    EXPECT_EQ(Read(u"data/only_main.xml"), "m");
    EXPECT_EQ(Read(u"data/none.xml"), "<missing>");
    EXPECT_EQ(m_fs.GetStats(Path(u"data/blocks.xml")).size, 4);
    EXPECT_EQ(m_fs.GetStats(Path(u"data/both.xml")).size, 4);
    EXPECT_TRUE(m_fs.IsFile(Path(u"data/only_main.xml")));
    EXPECT_TRUE(m_fs.IsDirectory(Path(u"data")));
    EXPECT_FALSE(m_fs.GetStats(Path(u"nothing")).valid);
}

TEST_F(FileSystemTest, LanguageFolderWinsForReadsOnly)
{
    Mount("main.pak", {{"data/local.xml", "plain", 0, {}}, {"lang/english/data/local.xml", "english", 0, {}}});
    m_fs.SetRoot(Path(u"lang/english"));
    EXPECT_EQ(Read(u"data/local.xml"), "english");
    // No entry exists under this root, so the read falls back to the plain name.
    m_fs.SetRoot(Path(u"lang/russian"));
    EXPECT_EQ(Read(u"data/local.xml"), "plain");

    // Existence and stats never look under the root.
    m_fs.SetRoot(Path(u"lang/english"));
    m_work.Dir().Write("lang/english/only_localised.txt", "x");
    // The file does exist under lang/english, but only a read tries that prefix.
    EXPECT_FALSE(m_fs.Exists(Path(u"only_localised.txt")));
    EXPECT_EQ(Read(u"only_localised.txt"), "x");

    // Writing ignores the root.
    m_work.Dir().Write("data/keep", "");
    // The keep file above is there to make the data folder on disk, since opening for writing does
    // not create missing folders.
    auto w = m_fs.Open(Path(u"data/local.xml"), kStreamWrite);
    ASSERT_TRUE(w);
    w->Write("written", 7);
    w.reset();
    EXPECT_EQ(m_work.Dir().Read("data/local.xml"), "written");
    // The disk now holds a plain data/local.xml, yet the pack's localised entry still wins: the
    // name under the root is tried in the disk and the packs before the plain name is tried at
    // all.
    EXPECT_EQ(Read(u"data/local.xml"), "english");
}

TEST_F(FileSystemTest, PathsWithADriveAreNeverPrefixedWithTheRoot)
{
    // The entry under the root is a decoy. If the root were put in front of a drive path, the read
    // would give "prefixed".
    Mount("main.pak", {{"lang/english/c:/x.txt", "prefixed", 0, {}}, {"c:/x.txt", "plain", 0, {}}});
    m_fs.SetRoot(Path(u"lang/english"));
    EXPECT_EQ(Read(u"c:/x.txt"), "plain");
}

TEST_F(FileSystemTest, WritesFallThroughPacksToTheDisk)
{
    Mount("main.pak", {{"saves/a.txt", "pack", 0, {}}});
    m_work.Dir().Write("saves/keep", "");
    auto w = m_fs.Open(Path(u"saves/a.txt"), kStreamWrite);
    ASSERT_TRUE(w);
    w->Write("disk", 4);
    w.reset();
    EXPECT_EQ(Read(u"saves/a.txt"), "disk");
    // Deleting removes the disk copy and uncovers the pack's entry. The second delete fails
    // because only the pack still has the name, and packs are not changed.
    EXPECT_TRUE(m_fs.Delete(Path(u"saves/a.txt")));
    EXPECT_EQ(Read(u"saves/a.txt"), "pack");
    EXPECT_FALSE(m_fs.Delete(Path(u"saves/a.txt")));
}

TEST_F(FileSystemTest, MakeDirsCreatesTheChain)
{
    // A single missing folder reports false here, while the same path reports true further down,
    // once the two-part call has made it.
    EXPECT_FALSE(m_fs.MakeDirs(Path(u"saves")));
    EXPECT_TRUE(m_fs.MakeDirs(Path(u"saves/a")));
    EXPECT_TRUE(m_fs.IsDirectory(Path(u"saves")));
    EXPECT_TRUE(m_fs.IsDirectory(Path(u"saves/a")));
    EXPECT_TRUE(m_fs.MakeDirs(Path(u"saves")));
    // An existing folder of another spelling is reused, not doubled.
    m_work.Dir().Write("Mods/Keep", "");
    EXPECT_TRUE(m_fs.MakeDirs(Path(u"mods/new/deeper")));
    // Asks the disk directly with the capital M, so a second, lower-case mods folder would not
    // satisfy it on a case-sensitive disk.
    EXPECT_TRUE(std::filesystem::is_directory(m_work.Dir() / "Mods/new/deeper"));
    // An absolute path stays absolute.
    const std::string abs = m_work.Dir() / "abs/one";
    // Path folds the whole text to lower case, so capitals in the temporary folder's own name must
    // be matched against the disk. The new parts are lower case already and are created just as
    // spelled.
    EXPECT_TRUE(m_fs.MakeDirs(Path(Utf8ToWideString(abs))));
    EXPECT_TRUE(std::filesystem::is_directory(abs));
}

TEST_F(FileSystemTest, EnumerateListsDiskThenPacksInMountOrder)
{
    Mount("one.pak", {{"dir/a.txt", "1", 0, {}}, {"dir/shared.txt", "1", 0, {}}});
    Mount("two.pak", {{"dir/b.txt", "2", 0, {}}, {"dir/shared.txt", "2", 0, {}}});
    m_work.Dir().Write("Dir/Disk.txt", "d");
    std::vector<std::u16string> names;
    // One disk name plus two from each pack makes five: shared.txt is listed twice, as duplicates
    // are not merged.
    EXPECT_EQ(m_fs.Enumerate(Path(u"dir"), names), 5);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], u"Disk.txt");
    // Searches the half-open range from..to. Order inside one pack is left open, so the test only
    // fixes which slots belong to which pack: 0 to the disk, 1 and 2 to one.pak, 3 and 4 to
    // two.pak.
    auto inRange = [&](size_t from, size_t to, const std::u16string& n) {
        return std::find(names.begin() + from, names.begin() + to, n) != names.begin() + to;
    };
    EXPECT_TRUE(inRange(1, 3, u"a.txt"));
    EXPECT_TRUE(inRange(1, 3, u"shared.txt"));
    EXPECT_TRUE(inRange(3, 5, u"b.txt"));
    EXPECT_TRUE(inRange(3, 5, u"shared.txt"));
}

TEST_F(FileSystemTest, ProvidersAreMountedOnce)
{
    auto pack = Mount("one.pak", {{"a", "1", 0, {}}});
    EXPECT_FALSE(m_fs.AddProvider(pack));
    EXPECT_FALSE(m_fs.AddProvider(nullptr));
    // The refused duplicate and the null leave the count alone, and the disk provider set by the
    // fixture is not counted as a pack.
    EXPECT_EQ(m_fs.PackCount(), 1u);
}

TEST_F(FileSystemTest, APackInsideAPackIsReadFromMemory)
{
    const std::string inner = iotest::BuildZip({{"inner.txt", "nested", 8, {}}});
    Mount("outer.pak", {{"inner.pak", inner, 0, {}}});
    auto s = m_fs.Open(Path(u"inner.pak"), kStreamRead);
    ASSERT_TRUE(s);
    // The name gives the size of the inner zip, which shows that the whole entry was unpacked into
    // a memory stream. That stream can then be handed to the loader like a file on disk.
    EXPECT_EQ(s->Name(), "memory(" + std::to_string(inner.size()) + ")");
    auto pack = std::dynamic_pointer_cast<FileArchive>(
        ZipFileArchiveLoader().Load(FileArchiveLoaderValues(Path(u"inner.pak"), ""), s, m_log));
    ASSERT_TRUE(pack);
    EXPECT_TRUE(m_fs.AddProvider(pack));
    EXPECT_EQ(Read(u"inner.txt"), "nested");
}

TEST_F(FileSystemTest, WithoutProviderNothingIsFound)
{
    // Takes away the disk provider the fixture set. No pack is mounted either, so the calls below
    // have nowhere to look and must fail quietly.
    m_fs.SetProvider(nullptr);
    EXPECT_FALSE(m_fs.Exists(Path(u"x")));
    EXPECT_FALSE(m_fs.Open(Path(u"x"), kStreamWrite));
    EXPECT_FALSE(m_fs.MakeDirs(Path(u"a/b")));
    std::vector<std::u16string> names;
    EXPECT_EQ(m_fs.Enumerate(Path(), names), 0);
}
