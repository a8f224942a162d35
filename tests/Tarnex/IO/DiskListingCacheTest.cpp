// The disk provider's kept folder listings: repeated lookups ask the disk nothing, the lookup
// rules stay those of the uncached provider, changes made through the file layer are seen at
// once, and changes made by other programs once the system's reports are taken.
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "Tarnex/src/Resource/AssetCache.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/Tarnex/IO/StreamTestSupport.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/Tarnex/IO/ZipBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace Tarnex;

namespace
{
class DiskListingCacheTest : public ::testing::Test
{
protected:
    DiskListingCacheTest() { m_fs->SetProvider(m_disk); }

    void Mount(const std::string& name, const std::vector<iotest::ZipEntryPlan>& entries)
    {
        m_work.Dir().Write(name, iotest::BuildZip(entries));
        m_disk->InvalidateCache(); // written here behind the provider's back
        auto s = m_fs->Open(Path(Utf8ToWideString(name)), kStreamRead);
        auto pack = std::dynamic_pointer_cast<FileArchive>(
            ZipFileArchiveLoader().Load(FileArchiveLoaderValues(Path(), ""), s, m_log));
        ASSERT_TRUE(pack);
        ASSERT_TRUE(m_fs->AddProvider(pack));
    }
    std::string Read(const char16_t* name)
    {
        auto s = m_fs->Open(Path(name), kStreamRead);
        return s ? iotest::ReadAll(*s) : std::string("<missing>");
    }

    iotest::WorkingFolder m_work;
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
    std::shared_ptr<POSIXFileProvider> m_disk = std::make_shared<POSIXFileProvider>(m_log, true);
    std::shared_ptr<FileSystem> m_fs = std::make_shared<FileSystem>();
};
} // namespace

TEST_F(DiskListingCacheTest, RepeatedLookupsOfPackedNamesAskTheDiskNothing)
{
    m_work.Dir().Write("Data/Blocks.XML", "disk");
    Mount("main.pak", {{"data/blocks.xml", "pack", 0, {}},
                       {"data/d3/file3.xml", "packed", 8, {}},
                       {"data/local.xml", "plain", 0, {}},
                       {"lang/english/data/local.xml", "english", 0, {}}});
    m_fs->SetRoot(Path(u"lang/english"));

    auto lookAll = [&] {
        EXPECT_EQ(Read(u"data/d3/file3.xml"), "packed");
        EXPECT_EQ(Read(u"data/local.xml"), "english");
        EXPECT_TRUE(m_fs->Exists(Path(u"data/d3/file3.xml")));
        EXPECT_TRUE(m_fs->IsFile(Path(u"data/d3/file3.xml")));
        EXPECT_TRUE(m_fs->GetStats(Path(u"data/local.xml")).valid);
        EXPECT_FALSE(m_fs->Exists(Path(u"data/none.xml")));
        EXPECT_FALSE(m_fs->Open(Path(u"nowhere/at/all.xml"), kStreamRead));
        EXPECT_TRUE(m_fs->Exists(Path(u"data/blocks.xml"))); // loose: known from the listing
    };
    lookAll();
    const uint64_t warm = m_disk->DiskAccesses();
    EXPECT_GT(warm, 0u);
    for (int i = 0; i < 3; ++i)
        lookAll();
    EXPECT_EQ(m_disk->DiskAccesses(), warm);

    // Reading a loose file still opens it, and only that.
    EXPECT_EQ(Read(u"data/blocks.xml"), "disk");
    EXPECT_EQ(m_disk->DiskAccesses(), warm + 1);
    EXPECT_EQ(m_log->lines.size(), 1u); // the provider's creation line only

    // Without kept listings every lookup asks the disk again.
    POSIXFileProvider uncached(nullptr);
    EXPECT_FALSE(uncached.Exists(Path(u"data/d3/file3.xml")));
    const uint64_t once = uncached.DiskAccesses();
    EXPECT_GT(once, 0u);
    EXPECT_FALSE(uncached.Exists(Path(u"data/d3/file3.xml")));
    EXPECT_EQ(uncached.DiskAccesses(), 2 * once);
}

TEST_F(DiskListingCacheTest, LookupRulesMatchTheUncachedProvider)
{
    m_work.Dir().Write("Data/Blocks.XML", "disk");
    m_work.Dir().Write("Home/User/Game/Data/\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.txt", "map"); // "Карта"
    m_work.Dir().Write("Dup/data.txt", "lower");
    m_work.Dir().Write("Dup/Data.txt", "mixed");
    m_work.Dir().Write("Dup/DATA.TXT", "upper");
    m_work.Dir().Write("Two/Data.txt", "mixed");
    m_work.Dir().Write("Two/DATA.TXT", "upper");
    m_work.Dir().Write("Folder/x", "x");
    m_work.Dir().Write("lang/english/only_localised.txt", "x");
    std::filesystem::create_symlink("nowhere", m_work.Dir() / "Broken");
    std::filesystem::create_symlink("Dup", m_work.Dir() / "Linked");
    Mount("main.pak", {{"data/blocks.xml", "main", 0, {}},
                       {"data/both.xml", "main", 0, {}},
                       {"data/local.xml", "plain", 0, {}},
                       {"lang/english/data/local.xml", "english", 0, {}}});
    Mount("lang.pak", {{"data/both.xml", "lang", 8, {}}});
    m_fs->SetRoot(Path(u"lang/english"));

    // Twice: once listing the folders, once from the kept listings.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        const struct
        {
            const char16_t* name;
            const char* read;
        } cases[] = {
            {u"data/blocks.xml", "disk"},   {u"data/both.xml", "lang"},
            {u"data/local.xml", "english"}, {u"home/user/game/data/\x043A\x0430\x0440\x0442\x0430.txt", "map"},
            {u"dup/data.txt", "lower"},     {u"two/data.txt", "upper"},
            {u"linked/data.txt", "lower"},  {u"only_localised.txt", "x"},
            {u"folder", "<missing>"},       {u"broken", "<missing>"},
            {u"folder/x/y", "<missing>"},   {u"data/none.xml", "<missing>"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Read(c.name), c.read) << WideToUtf8String(c.name);
        EXPECT_FALSE(m_fs->Exists(Path(u"only_localised.txt")));
        EXPECT_FALSE(m_fs->Exists(Path(u"broken")));
        EXPECT_FALSE(m_fs->GetStats(Path(u"broken")).valid);
        EXPECT_TRUE(m_fs->IsDirectory(Path(u"linked")));
        EXPECT_TRUE(m_fs->IsDirectory(Path(u"HOME/user")));
        EXPECT_EQ(m_fs->GetStats(Path(u"data/blocks.xml")).size, 4);
        std::vector<std::u16string> names;
        EXPECT_EQ(m_fs->Enumerate(Path(u"two"), names), 2);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::u16string>{u"DATA.TXT", u"Data.txt"}));
    }
    // An absolute path walks from the top of the disk.
    const std::string abs = m_work.Dir() / "data/blocks.xml";
    EXPECT_TRUE(m_disk->Exists(Path(Utf8ToWideString(abs))));
    EXPECT_EQ(m_log->lines.size(), 1u);
}

TEST_F(DiskListingCacheTest, ChangesThroughTheFileLayerAreSeenAtOnce)
{
    m_work.Dir().Write("Saves/keep", "");
    Mount("main.pak", {{"saves/a.txt", "pack", 0, {}}});
    EXPECT_EQ(Read(u"saves/a.txt"), "pack");
    EXPECT_FALSE(m_disk->Exists(Path(u"saves/a.txt")));

    auto w = m_fs->Open(Path(u"saves/a.txt"), kStreamWrite);
    ASSERT_TRUE(w);
    w->Write("disk", 4);
    w.reset();
    EXPECT_EQ(Read(u"saves/a.txt"), "disk");
    EXPECT_TRUE(std::filesystem::exists(m_work.Dir() / "Saves/a.txt"));

    EXPECT_TRUE(m_fs->Delete(Path(u"saves/a.txt")));
    EXPECT_EQ(Read(u"saves/a.txt"), "pack");

    EXPECT_FALSE(m_fs->IsDirectory(Path(u"saves/deep/er")));
    EXPECT_TRUE(m_fs->MakeDirs(Path(u"saves/deep/er")));
    EXPECT_TRUE(m_fs->IsDirectory(Path(u"saves/deep/er")));
    EXPECT_TRUE(std::filesystem::is_directory(m_work.Dir() / "Saves/deep/er"));
    EXPECT_TRUE(m_fs->Delete(Path(u"saves/deep/er")));
    EXPECT_FALSE(m_fs->Exists(Path(u"saves/deep/er")));

    auto a = m_fs->Open(Path(u"saves/log.txt"), kStreamAppend);
    ASSERT_TRUE(a);
    a.reset();
    EXPECT_TRUE(m_fs->IsFile(Path(u"saves/log.txt")));
}

TEST_F(DiskListingCacheTest, ChangesBehindTheProgramsBackWaitForAnInvalidation)
{
    EXPECT_FALSE(m_fs->Exists(Path(u"dropped.txt")));
    m_work.Dir().Write("Dropped.txt", "by hand");
    EXPECT_FALSE(m_fs->Exists(Path(u"dropped.txt"))); // the kept listing does not know it yet
    m_disk->InvalidateCache();
    EXPECT_EQ(Read(u"dropped.txt"), "by hand");

    // Writing, making folders and deleting always ask the disk, so a folder made or a file
    // placed without the file layer is used rather than missed or refused.
    EXPECT_FALSE(m_fs->Exists(Path(u"made")));
    std::filesystem::create_directory(m_work.Dir() / "Made");
    m_work.Dir().Write("Placed.txt", "p");
    EXPECT_TRUE(m_fs->MakeDirs(Path(u"made/inner")));
    EXPECT_TRUE(std::filesystem::is_directory(m_work.Dir() / "Made/inner"));
    std::filesystem::create_directory(m_work.Dir() / "Made/Other");
    auto w = m_fs->Open(Path(u"made/other/x.txt"), kStreamWrite);
    ASSERT_TRUE(w);
    w.reset();
    EXPECT_TRUE(std::filesystem::exists(m_work.Dir() / "Made/Other/x.txt"));
    EXPECT_FALSE(m_fs->Exists(Path(u"made/third")));
    std::filesystem::create_directory(m_work.Dir() / "Made/Third");
    EXPECT_TRUE(m_disk->MakeDir(Path(u"made/third")));
    EXPECT_FALSE(m_disk->MakeDir(Path(u"made/third"))); // known to exist: refused as before
    EXPECT_TRUE(iotest::Has(*m_log, u"MakeDir - "));
    m_log->lines.clear();
    m_work.Dir().Write("Behind.txt", "b");
    EXPECT_TRUE(m_fs->Delete(Path(u"behind.txt")));
    EXPECT_FALSE(std::filesystem::exists(m_work.Dir() / "Behind.txt"));
    EXPECT_TRUE(m_log->lines.empty());

    // The engine lets the provider forget when the language changes or a pack is mounted.
    auto cache = std::make_shared<AssetCache>(m_fs, m_log);
    EngineFileOps ops(m_fs, cache, std::make_shared<ResourceDB>(m_log), m_log);
    ops.InitIO();
    m_work.Dir().Write("extra.pak", iotest::BuildZip({{"inside.txt", "in", 0, {}}}));
    m_disk->InvalidateCache();
    EXPECT_FALSE(m_fs->Exists(Path(u"later.txt")));
    m_work.Dir().Write("Later.txt", "x");
    ops.SetLanguage(u"english");
    EXPECT_TRUE(m_fs->Exists(Path(u"later.txt")));

    EXPECT_FALSE(m_fs->Exists(Path(u"third.txt")));
    m_work.Dir().Write("Third.txt", "x");
    EXPECT_TRUE(ops.AddPack(u"extra.pak"));
    EXPECT_TRUE(m_fs->Exists(Path(u"third.txt")));
    EXPECT_EQ(Read(u"inside.txt"), "in");
}

namespace
{
// Runs a shell command in the working folder: another program changing the disk.
void AnotherProgram(const char* command) { ASSERT_EQ(std::system(command), 0) << command; }
} // namespace

TEST_F(DiskListingCacheTest, ChangesByAnotherProgramAreSeenOnceTheChangesAreTaken)
{
    m_work.Dir().Write("Mods/Old/info.xml", "old");
    m_work.Dir().Write("Data/blocks.xml", "b");
    EXPECT_FALSE(m_fs->Exists(Path(u"mods/new/info.xml")));
    EXPECT_TRUE(m_fs->Exists(Path(u"mods/old/info.xml")));
    EXPECT_TRUE(m_fs->Exists(Path(u"data/blocks.xml")));

    AnotherProgram("mkdir Mods/New && printf new > Mods/New/Info.xml && rm -r Mods/Old");
    // Until the engine takes the system's reports (once a frame) the kept listings answer.
    EXPECT_FALSE(m_fs->Exists(Path(u"mods/new/info.xml")));
    m_disk->ForgetChangedListings();
    EXPECT_EQ(Read(u"mods/new/info.xml"), "new");
    EXPECT_FALSE(m_fs->Exists(Path(u"mods/old/info.xml")));
    EXPECT_FALSE(m_fs->Exists(Path(u"mods/old")));

    // Folders nobody touched keep their listings: looking there again asks the disk nothing.
    m_disk->ForgetChangedListings();
    const uint64_t before = m_disk->DiskAccesses();
    EXPECT_TRUE(m_fs->Exists(Path(u"data/blocks.xml")));
    EXPECT_TRUE(m_fs->Exists(Path(u"mods/new/info.xml")));
    EXPECT_EQ(m_disk->DiskAccesses(), before);

    // A folder replaced as a whole under its name: what was kept beneath it goes too.
    EXPECT_FALSE(m_fs->Exists(Path(u"mods/new/extra.xml")));
    AnotherProgram("mv Mods Mods.old && mkdir -p Mods/New && printf replaced > Mods/New/Extra.xml");
    m_disk->ForgetChangedListings();
    EXPECT_EQ(Read(u"mods/new/extra.xml"), "replaced");
    EXPECT_FALSE(m_fs->Exists(Path(u"mods/new/info.xml")));
    EXPECT_EQ(m_log->lines.size(), 1u) << "the provider's creation line only";
}
