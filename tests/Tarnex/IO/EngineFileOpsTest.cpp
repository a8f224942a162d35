// The engine's file operations over the disk and mounted packs: handles, searches, copies,
// packs and the language folder.
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoader.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Resource/AssetCache.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/Tarnex/IO/ZipBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace Tarnex;

namespace
{
// Drives EngineFileOps against real files in a working folder and packs built on the spot, and
// checks return values, the bytes on disk and the recorded log lines. The fixture wires the
// operations to a file system, an asset cache and a resource table, which tests also reach
// directly to add loaders, register a foreign handle or read the language root. A pack written to
// the folder serves files after AddPack has mounted it, and a later pack answers before an earlier
// one. One search at a time is held inside the operations, so FindFileNext depends on the
// FindFileFirst before it. Many tests clear the log first, because they look for or rule out lines
// in it.
class OtherResource : public AbstractEngineResourceT<kResourceImage>
{
};

// A valid asset that is no archive: the load itself succeeds, so AddPack has to notice the wrong
// kind by itself.
class NotAPack : public AbstractAssetT<NotAPack>
{
};

// A pack loader for names ending ".fake" that answers whatever asset it was given.
class FixedLoader : public FileArchiveLoader
{
public:
    explicit FixedLoader(std::shared_ptr<IAsset> answer) : m_answer(std::move(answer)) {}
    bool CanLoad(std::u16string_view path) const override { return path.ends_with(u".fake"); }
    // The stream is ignored, so the content of a ".fake" file does not matter. Repeated loads
    // return the same shared object, which is what lets a test offer one archive for mounting
    // twice.
    std::shared_ptr<IAsset> Load(const AssetLoadValues&, const std::shared_ptr<IStream>&,
                                 const std::shared_ptr<ILogger>&) override
    {
        return m_answer;
    }

private:
    std::shared_ptr<IAsset> m_answer;
};

class EngineFileOpsTest : public ::testing::Test
{
protected:
    // Creating the disk provider writes one line to m_log, so a fresh log is not empty. A test
    // that counts lines has to expect that line or clear the log first.
    EngineFileOpsTest()
    {
        m_fs->SetProvider(std::make_shared<POSIXFileProvider>(m_log));
        m_ops.InitIO();
    }

    // Sizes the buffer by the whole file, reads with an element size of 1 so that the result is a
    // byte count, and cuts the string to what really arrived. A short read therefore shows as a
    // shorter string, not as trailing zero bytes.
    std::string ReadHandle(int handle)
    {
        std::string out(m_ops.GetFileSize(handle), '\0');
        out.resize(m_ops.ReadFile(handle, out.data(), 1, static_cast<int>(out.size())));
        return out;
    }
    // "<missing>" keeps a file that does not open apart from an empty one, which gives "". The
    // handle is closed before returning, so repeated calls leave none open.
    std::string ReadPath(const char16_t* path)
    {
        int h = m_ops.OpenFile(path, 1);
        if (h < 0)
            return "<missing>";
        std::string s = ReadHandle(h);
        m_ops.CloseFile(h);
        return s;
    }
    // Collects a whole search in the order the operations give it; null ends the list. Names are
    // copied at once, so the result does not depend on how long the returned pointers stay valid.
    // Starting another search inside the loop would disturb this one, since FindFileNext takes no
    // argument to tell them apart.
    std::vector<std::u16string> Find(const char16_t* pattern, int kind)
    {
        std::vector<std::u16string> names;
        for (const char16_t* n = m_ops.FindFileFirst(pattern, kind); n; n = m_ops.FindFileNext())
            names.emplace_back(n);
        return names;
    }
    // Writes the archive file and no more: its entries cannot be read until a test passes the same
    // name to AddPack.
    void WritePack(const std::string& name, const std::vector<iotest::ZipEntryPlan>& entries)
    {
        m_work.Dir().Write(name, iotest::BuildZip(entries));
    }

    // The order of these members matters. The initialisers below use the ones above them, and
    // destruction runs backwards, so the operations go first and the working folder last.
    iotest::WorkingFolder m_work;
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
    std::shared_ptr<FileSystem> m_fs = std::make_shared<FileSystem>();
    std::shared_ptr<AssetCache> m_cache = std::make_shared<AssetCache>(m_fs, m_log);
    std::shared_ptr<ResourceDB> m_db = std::make_shared<ResourceDB>(m_log);
    EngineFileOps m_ops{m_fs, m_cache, m_db, m_log};
};
} // namespace

TEST_F(EngineFileOpsTest, WriteCreatesTheFolderThenReadsBack)
{
    std::filesystem::create_directory("Saves");
    // The folder on disk is "Saves" but the path says "saves": the write must land in the existing
    // folder and create just the missing "a" below it.
    int h = m_ops.OpenFile(u"saves/a/b.dat", 0);
    ASSERT_GE(h, 1000);
    // Takes an element size and a count and answers in bytes: 5 * 2 = 10, where fwrite would
    // answer 2.
    EXPECT_EQ(m_ops.WriteFile(h, "0123456789", 5, 2), 10u);
    EXPECT_TRUE(m_ops.CloseFile(h));
    // The first close gave the handle up, so a second one reports failure.
    EXPECT_FALSE(m_ops.CloseFile(h));
    EXPECT_EQ(m_work.Dir().Read("Saves/a/b.dat"), "0123456789");

    // Any mode other than 0 and 2 reads.
    int r = m_ops.OpenFile(u"SAVES\\A\\B.DAT", 5);
    ASSERT_GE(r, 1000);
    // The closed handle's number is not given out again here, so a stale copy of h does not reach
    // the newly opened file.
    EXPECT_NE(r, h);
    // Two bytes more than the file holds. They stay zero and end the string built from the buffer
    // below.
    char buf[12] = {};
    EXPECT_EQ(m_ops.WriteFile(r, "x", 1, 1), 0u);
    EXPECT_EQ(m_ops.ReadFile(r, buf, 4, 0), 0u);
    // Asks for 4 * 3 = 12 bytes with 10 left and gets 10: the incomplete third element is
    // delivered and counted, where fread would answer 2.
    EXPECT_EQ(m_ops.ReadFile(r, buf, 4, 3), 10u);
    EXPECT_EQ(std::string(buf), "0123456789");
    EXPECT_TRUE(m_ops.IsEndOfFile(r));
    m_ops.CloseFile(r);

    // Append adds to the end.
    int a = m_ops.OpenFile(u"saves/a/b.dat", 2);
    EXPECT_EQ(m_ops.WriteFile(a, "AB", 1, 2), 2u);
    m_ops.CloseFile(a);
    EXPECT_EQ(ReadPath(u"saves/a/b.dat"), "0123456789AB");
}

TEST_F(EngineFileOpsTest, AWriteTheSystemCannotFinishFailsTheClose)
{
    // The system takes the bytes into its buffer and fails only when writing them out, as on a
    // full disk.
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    int h = m_ops.OpenFile(u"/dev/full", 0);
    ASSERT_GE(h, 1000);
    // All 4 bytes are reported as written although none can be stored. A caller learns of the loss
    // from CloseFile, so its result must be checked after writing.
    EXPECT_EQ(m_ops.WriteFile(h, "lost", 1, 4), 4u);
    EXPECT_FALSE(m_ops.CloseFile(h));
    EXPECT_TRUE(iotest::Has(*m_log, u"CloseFile - Can't finish writing '/dev/full'"));
    EXPECT_FALSE(m_ops.CloseFile(h)) << "the handle is gone all the same";
}

TEST_F(EngineFileOpsTest, FailuresAreLoggedOnlyForWrites)
{
    m_work.Dir().Write("blocker", "a file where a folder should be");
    EXPECT_EQ(m_ops.OpenFile(u"missing.txt", 1), -1);
    EXPECT_EQ(m_log->lines.size(), 1u); // only the disk provider's creation line
    // "blocker" is a file, so the folder "blocker/sub" cannot be made. The open then fails too,
    // and both failures are logged.
    EXPECT_EQ(m_ops.OpenFile(u"blocker/sub/x.txt", 0), -1);
    EXPECT_TRUE(iotest::Has(*m_log, u"[IO] "));
    EXPECT_TRUE(iotest::Has(*m_log, u"OpenFile - Failed to create 'blocker/sub' directory"));
    EXPECT_TRUE(iotest::Has(*m_log, u"OpenFile - Can't write to 'blocker/sub/x.txt' file"));
    EXPECT_EQ(m_ops.OpenFile(u"blocker/y.txt", 2), -1);
    EXPECT_TRUE(iotest::Has(*m_log, u"OpenFile - Can't append to 'blocker/y.txt' file"));
    EXPECT_EQ(m_ops.OpenFile(nullptr, 1), -1);
    EXPECT_TRUE(iotest::Has(*m_log, u"OpenFile - Argument 'wcs' is null"));
    // Tag, source location, operation, text.
    EXPECT_EQ(m_log->lines.back().level, kLogError);
    // rfind with position 0 tests for a prefix. The source line number after the colon is left
    // open, so edits to that file do not break the test.
    EXPECT_EQ(m_log->lines.back().text.rfind(u"[IO] EngineFileOps.cpp:", 0), 0u);
    EXPECT_EQ(m_ops.OpenFile(u"../outside.txt", 0), -1);
}

TEST_F(EngineFileOpsTest, SeekCountsBackFromTheEnd)
{
    m_work.Dir().Write("ten.bin", "0123456789");
    int h = m_ops.OpenFile(u"ten.bin", 1);
    struct Case
    {
        int32_t offset;
        int origin;
        int expected;
    };
    // The cases share one handle and must run in this order, since origin 1 counts from where the
    // last successful seek ended: 3 from the start gives 3, then +2 gives 5, then -5 gives 0, and
    // a further -1 would pass the start and fails. Origin 2 subtracts, unlike fseek: 10 - 4 = 6,
    // while 10 - 11 is refused. Success answers the new position and not 0.
    const Case cases[] = {{0, 2, 10}, {4, 2, 6},   {-1, 0, -1}, {3, 0, 3}, {2, 1, 5},
                          {-5, 1, 0}, {-1, 1, -1}, {11, 2, -1}, {1, 9, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(m_ops.SeekFile(h, c.offset, c.origin), c.expected) << c.offset << " " << c.origin;
    // The size is that of the whole file and does not depend on the position the seeks left.
    EXPECT_EQ(m_ops.GetFileSize(h), 10u);
    EXPECT_EQ(m_ops.SeekFile(-1, 0, 0), -1);
}

TEST_F(EngineFileOpsTest, HandlesThatNameNoFile)
{
    // A live handle of another kind. The file operations must reject it by its type, as its number
    // alone looks valid.
    int image = m_db->Register(std::make_shared<OtherResource>(), u"pic", 0, -1);
    for (int h : {-1, 0, 999, image, 123456})
    {
        EXPECT_FALSE(m_ops.CloseFile(h));
        EXPECT_EQ(m_ops.SeekFile(h, 0, 0), -1);
        // A handle without a file counts as being at its end, so a loop that reads until the end
        // stops instead of running forever.
        EXPECT_TRUE(m_ops.IsEndOfFile(h));
        EXPECT_EQ(m_ops.GetFileSize(h), 0u);
        char b;
        EXPECT_EQ(m_ops.ReadFile(h, &b, 1, 1), 0u);
        EXPECT_EQ(m_ops.WriteFile(h, &b, 1, 1), 0u);
    }
    // The CloseFile call in the loop must not have released the image: the kind is checked before
    // anything is closed.
    EXPECT_TRUE(m_db->IsType(image, kResourceImage));
}

TEST_F(EngineFileOpsTest, PacksMountAndLog)
{
    WritePack("main.pak", {{"data/a.xml", "main", 8, {}}, {"data/b.xml", "b", 0, {}}});
    // Holds the same "data/a.xml" as main.pak with other content, so what is read tells which pack
    // answered.
    WritePack("lang.pak", {{"data/a.xml", "lang", 12, {}}});
    WritePack("data.bin", {{"x", "x", 0, {}}});
    WritePack("broken.pak", {});
    m_work.Dir().Write("junk.zip", "this is not a zip");
    // The single entry's name is not valid UTF-8. It is not taken in, and the pack is then refused
    // as empty.
    WritePack("badnames.pak", {{"\xFF", "x", 0, {}}});
    // Drops the provider's creation line, which would otherwise spoil the check for an empty log
    // below.
    m_log->lines.clear();

    // The content is a proper zip, but no loader takes the ".bin" name. Unclaimed, missing and
    // empty names give a quiet false; a file that a loader claims and cannot read is logged as a
    // failure.
    EXPECT_FALSE(m_ops.AddPack(u"data.bin"));
    EXPECT_FALSE(m_ops.AddPack(u"missing.pak"));
    EXPECT_FALSE(m_ops.AddPack(u""));
    EXPECT_TRUE(m_log->lines.empty());

    EXPECT_TRUE(m_ops.AddPack(u"main.pak"));
    EXPECT_TRUE(iotest::Has(*m_log, u"[IO] Added 'main.pak' pack"));
    // Names the file "lang.pak" in another letter case, which the disk lookup must bridge.
    EXPECT_TRUE(m_ops.AddPack(u"Lang.PAK", nullptr));
    EXPECT_EQ(ReadPath(u"data/a.xml"), "lang");
    // The newer pack has no "data/b.xml", so the lookup falls through to main.pak.
    EXPECT_EQ(ReadPath(u"data/b.xml"), "b");

    EXPECT_FALSE(m_ops.AddPack(u"junk.zip"));
    EXPECT_TRUE(iotest::Has(*m_log, u"Failed to load 'junk.zip' as pack"));
    EXPECT_FALSE(m_ops.AddPack(u"broken.pak"));
    EXPECT_FALSE(m_ops.AddPack(u"badnames.pak"));
    EXPECT_TRUE(iotest::Has(*m_log, u"[IO] [badnames.pak] zip is empty"));
    EXPECT_FALSE(m_ops.AddPack(nullptr));
    EXPECT_TRUE(iotest::Has(*m_log, u"AddPack - Argument 'wcs' is null"));

    // The same file twice is two archives; the second answers first.
    EXPECT_TRUE(m_ops.AddPack(u"main.pak"));
    EXPECT_EQ(ReadPath(u"data/a.xml"), "main");
}

TEST_F(EngineFileOpsTest, LoadersThatAnswerWronglyAreReported)
{
    m_work.Dir().Write("wrong.fake", "x");
    m_work.Dir().Write("twice.fake", "x");
    m_cache->AddLoader(std::make_shared<FixedLoader>(std::make_shared<NotAPack>()));
    EXPECT_FALSE(m_ops.AddPack(u"wrong.fake"));
    EXPECT_TRUE(iotest::Has(*m_log, u"Wrong resource type, load '"));
    EXPECT_TRUE(iotest::Has(*m_log, u"Failed to load 'wrong.fake' as pack"));

    // One archive object handed out twice is mounted once.
    const std::string zip = iotest::BuildZip({{"a.txt", "a", 0, {}}});
    auto stream =
        std::make_shared<FixedMemoryStream>(std::make_shared<VectorData>(std::vector<uint8_t>(zip.begin(), zip.end())));
    auto pack = ZipFileArchiveLoader().Load(FileArchiveLoaderValues(Path(), ""), stream, m_log);
    ASSERT_TRUE(pack);
    // A cache of its own is needed, because m_cache already holds a loader that answers ".fake"
    // names with the wrong asset.
    auto cache = std::make_shared<AssetCache>(m_fs, m_log);
    cache->AddLoader(std::make_shared<FixedLoader>(pack));
    // Shares m_fs with the fixture, so a pack mounted through these operations can be read through
    // m_ops.
    EngineFileOps ops(m_fs, cache, m_db, m_log);
    EXPECT_TRUE(ops.AddPack(u"twice.fake"));
    // The same archive object again, so it is refused. Loading "main.pak" twice in the test above
    // makes two objects, and both are mounted.
    EXPECT_FALSE(ops.AddPack(u"twice.fake"));
    EXPECT_TRUE(iotest::Has(*m_log, u"Failed to add provider 'twice.fake'"));
    EXPECT_EQ(ReadPath(u"a.txt"), "a");
}

TEST_F(EngineFileOpsTest, APackWithoutExtensionIsTried)
{
    WritePack("content", {{"x.txt", "x", 0, {}}});
    // No extension does not mean declined, unlike a foreign one such as "data.bin".
    EXPECT_TRUE(m_ops.AddPack(u"content"));
    EXPECT_EQ(ReadPath(u"x.txt"), "x");
}

TEST_F(EngineFileOpsTest, SearchListsLocalisedThenLooseThenPackedNamesOnce)
{
    WritePack("main.pak", {{"data/blocks.xml", "p", 0, {}},
                           {"data/items.xml", "p", 0, {}},
                           {"data/notes.txt", "p", 0, {}},
                           {"data/sub/", "", 0, {}},
                           {"lang/english/data/local.xml", "l", 0, {}}});
    ASSERT_TRUE(m_ops.AddPack(u"main.pak"));
    m_work.Dir().Write("Data/Blocks.xml", "d");
    m_work.Dir().Write("Data/extra.xml", "d");

    // Disk names in the disk's order, then the pack's in its own; a name is listed once.
    auto found = Find(u"data/*.xml", 0);
    ASSERT_EQ(found.size(), 4u);
    // The order within a source is not fixed, so the disk's two names and the pack's two are
    // sorted apart. Sorting all four together would hide a pack name listed before a disk name.
    // The size check above keeps begin() + 2 within the list.
    std::sort(found.begin(), found.begin() + 2);
    std::sort(found.begin() + 2, found.end());
    // "Blocks.xml" and "blocks.xml" both appear: repeated names are dropped by exact spelling, not
    // ignoring case.
    EXPECT_EQ(found, (std::vector<std::u16string>{u"Blocks.xml", u"extra.xml", u"blocks.xml", u"items.xml"}));
    m_ops.SetLanguage(u"English");
    auto names = Find(u"data/*.xml", 0);
    ASSERT_FALSE(names.empty());
    // With a language set, "lang/english/data" is searched first, so its one file leads and the
    // four earlier names follow, which makes five.
    EXPECT_EQ(names.front(), u"local.xml");
    EXPECT_EQ(names.size(), 5u);
    // Kind 1 lists folders. "sub" exists just through the pack entry whose name ends in a slash.
    EXPECT_EQ(Find(u"data/*", 1), (std::vector<std::u16string>{u"sub"}));
    EXPECT_EQ(Find(u"data/?tems.xml", 2), (std::vector<std::u16string>{u"items.xml"}));
    EXPECT_TRUE(Find(u"data/*.png", 2).empty());
    EXPECT_TRUE(Find(u"data/*.xml", 7).empty());

    EXPECT_NE(m_ops.FindFileFirst(u"data/*.txt", 0), nullptr);
    // "notes.txt" is the one match, so the search is over here. Asking again after the end must go
    // on answering null.
    EXPECT_EQ(m_ops.FindFileNext(), nullptr);
    EXPECT_EQ(m_ops.FindFileNext(), nullptr);
    EXPECT_NE(m_ops.FindFileFirst(u"data/*.xml", 0), nullptr);
    // More names were still to come; closing drops them, and the next call answers as after a
    // finished search.
    m_ops.FindFileClose();
    EXPECT_EQ(m_ops.FindFileNext(), nullptr);
    EXPECT_EQ(m_ops.FindFileFirst(nullptr, 0), nullptr);
}

TEST_F(EngineFileOpsTest, ExistenceIgnoresTheLanguageFolder)
{
    m_work.Dir().Write("lang/english/only.txt", "x");
    m_ops.SetLanguage(u"English");
    // Opening tries the language folder and this check does not: the same name reads as "x" below.
    // A caller that tests for existence before opening would miss a localised file.
    EXPECT_FALSE(m_ops.IsFileExist(u"only.txt"));
    EXPECT_TRUE(m_ops.IsFileExist(u"LANG/english/only.txt"));
    EXPECT_EQ(ReadPath(u"only.txt"), "x");
    EXPECT_FALSE(m_ops.IsFileExist(nullptr));
    EXPECT_TRUE(iotest::Has(*m_log, u"IsFileExist - Argument 'wcs' is null"));
    EXPECT_FALSE(m_ops.IsFileExistInFS(u"lang/english/only.txt"));
}

TEST_F(EngineFileOpsTest, CopyAndDelete)
{
    WritePack("main.pak", {{"data/template.sav", std::string(5000, 'T'), 8, {}}});
    ASSERT_TRUE(m_ops.AddPack(u"main.pak"));
    // Made by hand because FileCopy does not create the target's folder, as the "nofolder/x" case
    // shows; opening a file for writing does.
    std::filesystem::create_directory("saves");
    // The source lies in a pack and the copy becomes a loose file on disk.
    EXPECT_TRUE(m_ops.FileCopy(u"data/template.sav", u"saves/slot.sav"));
    EXPECT_EQ(m_work.Dir().Read("saves/slot.sav"), std::string(5000, 'T'));
    // A copy onto itself would empty the file first: refused.
    EXPECT_FALSE(m_ops.FileCopy(u"saves/slot.sav", u"SAVES/slot.sav"));
    EXPECT_EQ(m_work.Dir().Read("saves/slot.sav").size(), 5000u);
    EXPECT_FALSE(m_ops.FileCopy(u"missing", u"saves/x"));
    EXPECT_FALSE(m_ops.FileCopy(u"data/template.sav", u"nofolder/x"));
    EXPECT_FALSE(m_ops.FileCopy(nullptr, u"x"));
    EXPECT_FALSE(m_ops.FileCopy(u"x", nullptr));
    EXPECT_TRUE(iotest::Has(*m_log, u"FileCopy - Argument 'from_wcs' is null"));
    EXPECT_TRUE(iotest::Has(*m_log, u"FileCopy - Argument 'to_wcs' is null"));

    EXPECT_TRUE(m_ops.DeleteFile(u"saves/slot.sav"));
    EXPECT_FALSE(m_ops.DeleteFile(u"saves/slot.sav"));
    // The name can still be read from the pack, but a packed file cannot be deleted.
    EXPECT_FALSE(m_ops.DeleteFile(u"data/template.sav"));
    EXPECT_FALSE(m_ops.DeleteFile(nullptr));
}

TEST_F(EngineFileOpsTest, FileDatesComeFromTheFile)
{
    WritePack("main.pak", {{"packed.txt", "x", 0, {}}});
    ASSERT_TRUE(m_ops.AddPack(u"main.pak"));
    m_work.Dir().Write("loose.txt", "x");
    // Sets the time outright, so the year check below rests on the system clock alone.
    std::filesystem::last_write_time("loose.txt", std::filesystem::file_time_type::clock::now());

    EngineDate date;
    EngineTime time;
    EXPECT_TRUE(m_ops.GetFileDateTime(u"loose.txt", &date, &time));
    EXPECT_GE(date.year, 2024);
    EXPECT_GE(date.month, 1);
    EXPECT_LE(date.month, 12);
    EXPECT_LT(time.hours, 24);

    // The zip's DOS stamp 0x5A210000: 1 January 2025, midnight, a Wednesday.
    EXPECT_TRUE(m_ops.GetFileDateTime(u"packed.txt", &date, nullptr));
    // The upper half of the stamp, 0x5A21, is the date: the top seven bits give 45, and 1980 + 45
    // = 2025; the next four give month 1 and the last five day 1. The lower half, the time, is
    // zero.
    EXPECT_EQ(date.year, 2025);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.weekday, 3);
    // Either output may be null on its own, so a caller can ask for just the date or just the
    // time. Both null is an error, checked below.
    EXPECT_TRUE(m_ops.GetFileDateTime(u"packed.txt", nullptr, &time));
    EXPECT_EQ(time.hours, 0);

    EXPECT_FALSE(m_ops.GetFileDateTime(u"missing.txt", &date, &time));
    EXPECT_FALSE(m_ops.GetFileDateTime(u"loose.txt", nullptr, nullptr));
    EXPECT_TRUE(iotest::Has(*m_log, u"GetFileDateTime - Arguments 'date, time' is null"));
    EXPECT_FALSE(m_ops.GetFileDateTime(nullptr, &date, &time));
    EXPECT_TRUE(iotest::Has(*m_log, u"GetFileDateTime - Argument 'wcs' is null"));
}

TEST_F(EngineFileOpsTest, LanguageFileSelectsTheRoot)
{
    struct Case
    {
        std::string content;
        std::u16string root;
    };
    // The first line counts, without a byte order mark or surrounding blanks, and is lower-cased
    // beyond ASCII too: "  Deutsch \t\r\nignored" gives "lang/deutsch". The "Fran" literal is
    // split because a hex escape takes in as many hex digits as follow, and both "F" and "a" are
    // hex digits.
    const Case cases[] = {
        {"Russian\r\n", u"lang/russian"},
        {"Russian\n", u"lang/russian"},
        {"  Deutsch \t\r\nignored", u"lang/deutsch"},
        {"\xEF\xBB\xBF"
         "Fran\xC3\xA7"
         "ais",
         u"lang/fran\u00E7ais"},
        {"\xD0\xA0\xD1\x83\xD1\x81", u"lang/\u0440\u0443\u0441"},
        {"English", u"lang/english"},
    };
    for (const Case& c : cases)
    {
        // Clears the root before each case. Several cases expect the same root, so a load that did
        // nothing could otherwise pass on the last one's result.
        m_ops.SetLanguage(u"");
        m_work.Dir().Write("lang.txt", c.content);
        m_ops.LoadLanguageList(Path());
        EXPECT_EQ(m_fs->GetRoot().Text(), c.root) << c.content;
    }
}

TEST_F(EngineFileOpsTest, LanguageFileCannotMoveTheRootElsewhere)
{
    // Sets a known language first, so a refused one shows as no change in both the root and the
    // name.
    m_ops.SetLanguage(u"English");
    for (const char* bad : {"../x", "..", "a/b", "a\\b", "c:", ".", "   ", "", "\r\n"})
    {
        m_work.Dir().Write("lang.txt", bad);
        m_ops.LoadLanguageList(Path());
        EXPECT_EQ(m_fs->GetRoot().Text(), u"lang/english") << bad;
        EXPECT_EQ(m_ops.GetLanguage(), u"English");
    }
    EXPECT_TRUE(iotest::Has(*m_log, u"Refused language '../x'"));
    // A name of plain letters, refused for its length alone.
    m_work.Dir().Write("lang.txt", std::string(300, 'x'));
    m_ops.LoadLanguageList(Path());
    EXPECT_EQ(m_fs->GetRoot().Text(), u"lang/english");

    // Text that is not UTF-8 empties the language and so the root.
    m_work.Dir().Write("lang.txt", "\xFF\xFE");
    // Unlike a refused name, which keeps the former language, unreadable text clears it.
    m_ops.LoadLanguageList(Path());
    EXPECT_TRUE(m_fs->GetRoot().IsEmpty());
    EXPECT_TRUE(m_ops.GetLanguage().empty());

    // The root is already empty here, so this shows that a path given directly, without a file,
    // does not get into it either.
    m_ops.SetLanguage(u"../../etc");
    EXPECT_TRUE(m_fs->GetRoot().IsEmpty());
}

TEST_F(EngineFileOpsTest, LanguageFileOfAFolderAndMissingFiles)
{
    std::filesystem::remove("lang.txt");
    m_ops.SetLanguage(u"English");
    // The folder has no language file yet, and a missing one leaves the language as it was.
    m_ops.LoadLanguageList(Path(u"User"));
    EXPECT_EQ(m_fs->GetRoot().Text(), u"lang/english");
    m_work.Dir().Write("User/Lang.txt", "Polski\r\n");
    m_ops.LoadLanguageList(Path(u"user"));
    EXPECT_EQ(m_fs->GetRoot().Text(), u"lang/polski");
    // The language keeps the spelling of the file; the root made from it is lower-cased.
    EXPECT_EQ(m_ops.GetLanguage(), u"Polski");
}

TEST_F(EngineFileOpsTest, OpenWithExtensionsTriesEachInOrder)
{
    m_work.Dir().Write("sfx/hit.wav", "wav");
    m_work.Dir().Write("sfx/hit.mp3", "mp3");
    // ".ogg" does not exist, so ".wav" is taken and ".mp3" is not reached. Both files are 3 bytes
    // long, so the content has to tell them apart.
    auto s = EngineFileOps::OpenWithExtensions(*m_fs, Path(u"sfx/hit"), {u".ogg", u".wav", u".mp3"}, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Size(), 3);
    char b[3];
    s->Read(b, 3);
    EXPECT_EQ(std::string(b, 3), "wav");
    // With no extensions the path is tried as it stands: "sfx/hit" is no file, while "sfx/hit.mp3"
    // is.
    EXPECT_FALSE(EngineFileOps::OpenWithExtensions(*m_fs, Path(u"sfx/hit"), {}, 0));
    EXPECT_TRUE(EngineFileOps::OpenWithExtensions(*m_fs, Path(u"sfx/hit.mp3"), {}, 0));
}

TEST_F(EngineFileOpsTest, TheBuiltGameDataPackMounts)
{
    // The build packs content/ into main.pak beside the tests' user folder.
    const char* home = std::getenv("XDG_DATA_HOME");
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_TRUE(home && source);
    const std::filesystem::path pak = std::filesystem::path(home).parent_path() / "main.pak";
    ASSERT_TRUE(std::filesystem::exists(pak)) << "main.pak is not built at " << pak;
    ASSERT_TRUE(m_ops.AddPack(Utf8ToWideString(pak.string()).c_str()));
    // Reads the expected text with the standard library and in binary, so the engine's own reading
    // is not used to check itself.
    std::ifstream in(std::filesystem::path(source) / "content/data/world.xml", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A source file that cannot be opened reads as an empty string, which would otherwise be
    // mistaken for the expected content.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(ReadPath(u"Data/World.xml"), expected);
}

TEST_F(EngineFileOpsTest, SevenZipMainPakServesDataLikeAZip)
{
    // A solid 7z archive named like the game's pack: the zip loader declines it silently and the
    // 7z loader mounts it.
    m_work.Dir().Write("src/data/world.xml", "<world/>");
    // "Data" and "data" are two folders on a case-sensitive disk, and so in the archive. Lookups
    // that ignore case must find the files of both.
    m_work.Dir().Write("src/Data/Blocks.xml", "<blocks/>");
    const std::string cmd =
        "cd '" + (m_work.Dir() / "src") + "' && 7zz a -bd -bso0 -bsp0 -t7z -ms=on ../main.7z . >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::filesystem::rename(m_work.Dir() / "main.7z", m_work.Dir() / "main.pak");
    // Leaves the archive as the one place the content can come from.
    std::filesystem::remove_all(m_work.Dir() / "src");
    m_log->lines.clear();

    ASSERT_TRUE(m_ops.AddPack(u"main.pak"));
    EXPECT_TRUE(iotest::Has(*m_log, u"[IO] Added 'main.pak' pack"));
    EXPECT_FALSE(iotest::Has(*m_log, u"Failed"));
    EXPECT_EQ(ReadPath(u"data/world.xml"), "<world/>");
    EXPECT_EQ(ReadPath(u"data/blocks.xml"), "<blocks/>");
    EXPECT_TRUE(m_ops.IsFileExist(u"DATA/WORLD.XML"));
}

TEST_F(EngineFileOpsTest, PasswordPackMountsOnlyWithItsPassword)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "'zip' is not installed: this case needs it to make its fixture";
    m_work.Dir().Write("src/data/secret.xml", "<secret/>");
    ASSERT_EQ(
        std::system(("cd '" + (m_work.Dir() / "src") + "' && zip -q -r -P opensesame -X ../locked.pak data").c_str()),
        0);

    // Without the password, or with a wrong one, nothing can be read: the pack is not mounted.
    for (const char* password : {static_cast<const char*>(nullptr), "wrong"})
    {
        // The loop gives null first and then "wrong". Clearing on both passes keeps the first
        // refusal's lines from satisfying the checks of the second.
        m_log->lines.clear();
        EXPECT_FALSE(m_ops.AddPack(u"locked.pak", password));
        EXPECT_TRUE(iotest::Has(*m_log, u"Failed to load 'locked.pak' as pack"));
        EXPECT_TRUE(iotest::Has(*m_log, u"[locked.pak] ")); // the entry's own reason, in the pack's log
    }
    // A refused pack must leave nothing mounted, not even the entry's name with unreadable
    // content.
    EXPECT_EQ(ReadPath(u"data/secret.xml"), "<missing>");

    m_log->lines.clear();
    // The earlier refusals do not stick: the same file mounts once the right password is given.
    ASSERT_TRUE(m_ops.AddPack(u"locked.pak", "opensesame"));
    EXPECT_TRUE(iotest::Has(*m_log, u"Added 'locked.pak' pack"));
    EXPECT_EQ(ReadPath(u"data/secret.xml"), "<secret/>");
}

// The replace prepared for another thread: the disk names found here (folder made, letter case
// as on disk), the bytes written and put in place on a thread of its own, the old file kept.
TEST_F(EngineFileOpsTest, AReplacePreparedHereRunsOnAnotherThread)
{
    std::filesystem::create_directory("Saves");
    m_work.Dir().Write("Saves/Game1.sav", "old");
    DetachedReplace task = m_ops.PrepareReplaceFile(u"saves/slot1/x.tmp", u"saves/slot1/x", u"saves/slot1/x.bak");
    ASSERT_TRUE(task);
    EXPECT_TRUE(std::filesystem::is_directory("Saves/slot1")) << "the folder is made as a write makes it";
    // The target exists, so "SAVES/GAME1.SAV" resolves to "Saves/Game1.sav". The temporary and
    // backup names are new, so they keep the case asked for inside the real folder.
    DetachedReplace kept = m_ops.PrepareReplaceFile(u"saves/game1.sav.tmp", u"SAVES/GAME1.SAV", u"saves/game1.sav.bak");
    ASSERT_TRUE(kept);
    bool first = false, second = false;
    // Success must leave the caller's text alone; the error is written on failure, and the pointer
    // may be null.
    std::string error = "untouched";
    std::thread worker([&] {
        first = task("new", 3, nullptr);
        second = kept("whole", 5, &error);
    });
    // The results and the error text are written by the worker without a lock, so they may be read
    // here only after the join.
    worker.join();
    EXPECT_TRUE(first && second);
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(m_work.Dir().Read("Saves/slot1/x"), "new");
    EXPECT_EQ(m_work.Dir().Read("Saves/Game1.sav"), "whole") << "the name as it is on disk";
    EXPECT_EQ(m_work.Dir().Read("Saves/game1.sav.bak"), "old");
    // Looks for a leftover under both spellings, since the temporary name could follow the disk's
    // case or the caller's.
    EXPECT_FALSE(std::filesystem::exists("Saves/Game1.sav.tmp"));
    EXPECT_FALSE(std::filesystem::exists("Saves/game1.sav.tmp"));

    // A name that cannot be written (a folder holds it) fails on the thread: the old file stays,
    // no temporary file is left, and the reason comes back.
    std::filesystem::create_directory("Saves/busy.tmp");
    // The folder "busy.tmp" stands where the temporary file should go. Preparing still succeeds,
    // because the file is not opened until the task runs. The null backup name asks for no backup.
    DetachedReplace refused = m_ops.PrepareReplaceFile(u"saves/busy.tmp", u"saves/game1.sav", nullptr);
    ASSERT_TRUE(refused);
    std::thread([&] { second = refused("x", 1, &error); }).join();
    EXPECT_FALSE(second);
    // The reason begins with the step that failed, here the opening of the temporary file.
    EXPECT_EQ(error.rfind("open: ", 0), 0u) << error;
    EXPECT_EQ(m_work.Dir().Read("Saves/Game1.sav"), "whole");
    // Replacing a name by itself is refused here, before any thread.
    EXPECT_FALSE(m_ops.PrepareReplaceFile(u"saves/a", u"saves/a", nullptr));
}
