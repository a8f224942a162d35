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
#include <random>
#include <string>
#include <vector>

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

    // Making folders and deleting always ask the disk, and writing does where a folder on the way
    // is not in the kept listings, so a folder made or a file placed without the file layer is
    // used rather than missed or refused.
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
    // A file placed by hand is written into from the next frame on, when the system's reports
    // have been taken, in the spelling it has.
    m_work.Dir().Write("Placed.txt", "by hand");
    m_disk->ForgetChangedListings();
    auto placed = m_fs->Open(Path(u"placed.txt"), kStreamWrite);
    ASSERT_TRUE(placed);
    placed->Write("rewritten", 9);
    placed.reset();
    EXPECT_EQ(m_work.Dir().Read("Placed.txt"), "rewritten");
    EXPECT_FALSE(std::filesystem::exists(m_work.Dir() / "placed.txt"));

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

TEST_F(DiskListingCacheTest, AReplacePreparedHereIsSeenAtOnceAndNoFolderIsListedAgain)
{
    m_work.Dir().Write("Saves/Slot1/Game1.sav", "old");
    for (int i = 0; i < 40; ++i)
        m_work.Dir().Write("Saves/other" + std::to_string(i), "x");
    EXPECT_TRUE(m_fs->Exists(Path(u"saves/other7")));
    EXPECT_TRUE(m_fs->Exists(Path(u"saves/slot1/game1.sav")));
    const uint64_t listed = m_disk->DiskAccesses();

    // The names come from the kept listings: preparing asks the disk nothing.
    DetachedReplace task = m_disk->PrepareReplace(Path(u"saves/slot1/game1.sav.tmp"), Path(u"saves/slot1/game1.sav"),
                                                  Path(u"saves/slot1/game1.sav.bak"));
    ASSERT_TRUE(task);
    EXPECT_EQ(m_disk->DiskAccesses(), listed);
    // Until the task has run, the names it makes are asked of the disk, which has none yet.
    EXPECT_FALSE(m_fs->Exists(Path(u"saves/slot1/game1.sav.bak")));
    std::string error;
    ASSERT_TRUE(task("new", 3, &error)) << error;

    // Seen at once, before the system's reports are taken; the file keeps its disk spelling.
    EXPECT_EQ(Read(u"saves/slot1/game1.sav"), "new");
    EXPECT_EQ(Read(u"saves/slot1/game1.sav.bak"), "old");
    EXPECT_FALSE(m_fs->Exists(Path(u"saves/slot1/game1.sav.tmp")));
    EXPECT_EQ(m_work.Dir().Read("Saves/Slot1/Game1.sav"), "new");
    std::vector<std::u16string> names;
    m_fs->Enumerate(Path(u"saves/slot1"), names);
    std::sort(names.begin(), names.end());
    // A name that was not on the disk keeps the spelling given, as without kept listings.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Game1.sav", u"game1.sav.bak"}));

    // The reports of what the task did change the kept listing in place: the next lookups list
    // no folder again, at most each new name's kind is looked at once.
    m_disk->ForgetChangedListings();
    const auto lookAll = [&] {
        EXPECT_TRUE(m_fs->Exists(Path(u"saves/other7")));
        EXPECT_TRUE(m_fs->Exists(Path(u"saves/slot1/game1.sav")));
        EXPECT_TRUE(m_fs->Exists(Path(u"saves/slot1/game1.sav.bak")));
        EXPECT_FALSE(m_fs->Exists(Path(u"saves/slot1/game1.sav.tmp")));
    };
    const uint64_t reported = m_disk->DiskAccesses();
    lookAll();
    EXPECT_LE(m_disk->DiskAccesses() - reported, 2u);
    const uint64_t settled = m_disk->DiskAccesses();
    lookAll();
    EXPECT_EQ(m_disk->DiskAccesses(), settled);

    // A file written through the file layer is known at once, without a listing.
    auto w = m_fs->Open(Path(u"saves/slot1/new.txt"), kStreamWrite);
    ASSERT_TRUE(w);
    w.reset();
    const uint64_t written = m_disk->DiskAccesses();
    EXPECT_TRUE(m_fs->IsFile(Path(u"saves/slot1/new.txt")));
    EXPECT_TRUE(m_fs->Exists(Path(u"saves/other7")));
    EXPECT_EQ(m_disk->DiskAccesses(), written + 2) << "the stat and lstat of the stats only";
    EXPECT_EQ(m_log->lines.size(), 1u) << "the provider's creation line only";
}

// Another program adds, removes and renames names that differ only in letter case, and folders
// with files in them; once the reports are taken (a frame), every lookup through the kept
// listings answers as the provider that asks the disk each time.
TEST_F(DiskListingCacheTest, ReportedChangesLeaveEveryLookupAsTheDiskAnswersIt)
{
    const std::vector<std::string> spellings = {"data.txt", "Data.txt", "DATA.TXT",      "dAta.txt",     "Menu",
                                                "MENU",     "menu",     "\xC3\x9Cn.txt", "\xC3\xBCn.txt"};
    const std::vector<std::string> folders = {"Sub", "sub", "SUB"};
    const std::vector<std::u16string> lookups = {u"folder/data.txt", u"folder/menu", u"folder/\x00FCn.txt",
                                                 u"folder/sub/inner.txt", u"folder/keep"};
    m_work.Dir().Write("Folder/keep", "keep");
    POSIXFileProvider plain(nullptr);
    const auto plainRead = [&](const std::u16string& name) {
        auto s = plain.Open(Path(name), kStreamRead);
        return s ? iotest::ReadAll(*s) : std::string("<missing>");
    };
    const auto compare = [&] {
        for (const std::u16string& name : lookups)
        {
            EXPECT_EQ(Read(name.c_str()), plainRead(name)) << WideToUtf8String(name);
            EXPECT_EQ(m_disk->Exists(Path(name)), plain.Exists(Path(name))) << WideToUtf8String(name);
        }
        std::vector<std::u16string> kept, listed;
        m_disk->Enumerate(Path(u"folder"), kept);
        plain.Enumerate(Path(u"folder"), listed);
        std::sort(kept.begin(), kept.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(kept, listed);
    };
    compare();
    const std::filesystem::path folder = m_work.Dir().Path() + "/Folder";
    std::mt19937 rng(11);
    for (int step = 0; step < 240; ++step)
    {
        SCOPED_TRACE(step);
        const std::string& name = spellings[rng() % spellings.size()];
        const std::string& other = spellings[rng() % spellings.size()];
        switch (rng() % 3)
        {
        case 0: // a file comes or goes
            if (std::filesystem::exists(folder / name))
                std::filesystem::remove(folder / name);
            else
                m_work.Dir().Write("Folder/" + name, name);
            break;
        case 1: // a file is renamed to another spelling, over it if it is there
            if (std::filesystem::exists(folder / name))
                std::filesystem::rename(folder / name, folder / other);
            break;
        default: // a folder with a file in it comes or goes
        {
            const std::string& sub = folders[rng() % folders.size()];
            if (std::filesystem::exists(folder / sub))
                std::filesystem::remove_all(folder / sub);
            else
                m_work.Dir().Write("Folder/" + sub + "/inner.txt", sub);
            break;
        }
        }
        if (step % 3 == 2)
        {
            m_disk->ForgetChangedListings();
            compare();
        }
    }
}
