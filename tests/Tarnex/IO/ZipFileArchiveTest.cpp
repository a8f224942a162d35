// Zip packs: every entry method read back byte for byte, names in UTF-8 and the DOS Cyrillic
// code page, and damaged packs refused without a crash.
#include "Tarnex/src/IO/Archive/ZipFileArchive.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "Tarnex/src/IO/VectorData.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/Tarnex/IO/StreamTestSupport.h"
#include "tests/Tarnex/IO/ToolFixtures.h"
#include "tests/Tarnex/IO/ZipBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace Tarnex;
using iotest::MemoryOf;
using iotest::ReadAll;
using iotest::Sample;
using iotest::ZipEntryPlan;

namespace
{
std::string Narrow(const std::u16string& text) { return WideToUtf8String(text); }

// Loads packs from memory and keeps what was logged. Tests that check several packs clear the log
// between them, since a search would otherwise find an older pack's message.
class ZipTest : public ::testing::Test
{
protected:
    std::shared_ptr<FileArchive> Load(const std::string& bytes)
    {
        auto asset = m_loader.Load(FileArchiveLoaderValues(Path(u"test.pak"), ""), MemoryOf(bytes), m_log);
        // Null when the loader refused the data, which is how the tests below detect a refusal.
        return std::dynamic_pointer_cast<FileArchive>(asset);
    }
    std::string ReadEntry(FileArchive& pack, const char16_t* name)
    {
        auto s = pack.Open(Path(name), kStreamRead);
        // The marker tells an entry that cannot be opened from an empty one, which reads as an
        // empty string.
        return s ? ReadAll(*s) : std::string("<missing>");
    }

    ZipFileArchiveLoader m_loader;
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
};
} // namespace

TEST_F(ZipTest, LoaderAcceptsPackNames)
{
    // The accepted names cover an extension in capitals, no extension, and a folder in front. In
    // the refused list x.pak.bak shows that the last extension decides.
    for (const char16_t* yes : {u"main.pak", u"Data.ZIP", u"noextension", u"dir/lang.pak"})
        EXPECT_TRUE(m_loader.CanLoad(yes));
    for (const char16_t* no : {u"data.bin", u"a.7z", u"x.pak.bak"})
        EXPECT_FALSE(m_loader.CanLoad(no));
}

TEST_F(ZipTest, EveryMethodReadsBackByteForByte)
{
    // Large enough that the packed entries are read back in more than a trivial amount, and used
    // for both compressors so their results compare with the same text.
    const std::string big = Sample(300000, 1);
    auto pack = Load(iotest::BuildZip({
        {"Stored.txt", "plain bytes", 0, {}},
        {"data/Deflated.xml", big, 8, {}},
        {"data/bzip.bin", big, 12, {}},
        {"empty.txt", "", 0, {}},
        {"data/", "", 0, {}},
    }));
    ASSERT_TRUE(pack);
    EXPECT_EQ(ReadEntry(*pack, u"stored.txt"), "plain bytes");
    // Lookup ignores letter case and takes a backslash as a separator.
    EXPECT_EQ(ReadEntry(*pack, u"DATA\\deflated.xml"), big);
    EXPECT_EQ(ReadEntry(*pack, u"data/bzip.bin"), big);
    // An empty file is a file; only a name ending in a separator is a folder.
    EXPECT_EQ(ReadEntry(*pack, u"empty.txt"), "");
    EXPECT_FALSE(pack->GetStats(Path(u"empty.txt")).IsDirectory());
    EXPECT_TRUE(pack->GetStats(Path(u"data")).IsDirectory());
    // Unlike a 7z pack, a zip pack gives no stream for a folder, and it logs the attempt.
    EXPECT_FALSE(pack->Open(Path(u"data"), kStreamRead));
    EXPECT_TRUE(iotest::Has(*m_log, u"Open - Can't extract folder 'data'"));
    EXPECT_EQ(pack->GetStats(Path(u"data/bzip.bin")).size, 300000);
    // The DOS date and time that BuildZip writes comes back unconverted.
    EXPECT_EQ(pack->GetStats(Path(u"data/bzip.bin")).modified, 0x5A210000);
    EXPECT_FALSE(pack->GetStats(Path(u"nothing")).valid);

    std::vector<std::u16string> names;
    // The two files inside count; the "data/" entry is the folder itself and adds nothing.
    EXPECT_EQ(pack->Enumerate(Path(u"data"), names), 2);
    std::sort(names.begin(), names.end());
    // Names are listed in lower case, so Deflated.xml comes back as deflated.xml. They are sorted
    // first because the test does not rely on a listing order.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"bzip.bin", u"deflated.xml"}));
    names.clear();
    EXPECT_EQ(pack->Enumerate(Path(), names), 3); // stored.txt, empty.txt, data
}

TEST_F(ZipTest, EntriesAreReadOnlyPrivateCopies)
{
    auto pack = Load(iotest::BuildZip({{"a.txt", "abc", 8, {}}}));
    ASSERT_TRUE(pack);
    EXPECT_FALSE(pack->Open(Path(u"a.txt"), kStreamWrite));
    EXPECT_FALSE(pack->Open(Path(u"a.txt"), kStreamAppend));
    // The pack refuses to be changed in any way: no writing, appending, new folders or deleting.
    EXPECT_FALSE(pack->MakeDir(Path(u"x")));
    EXPECT_FALSE(pack->Delete(Path(u"a.txt")));
    // Two streams of the same entry are open at once. Reading a byte from one must leave the other
    // at position 0, so the position cannot be shared.
    auto one = pack->Open(Path(u"a.txt"), kStreamRead);
    auto two = pack->Open(Path(u"a.txt"), kStreamRead);
    char c;
    one->Read(&c, 1);
    EXPECT_EQ(one->Tell().value, 1u);
    EXPECT_EQ(two->Tell().value, 0u);
    // The number is the unpacked length of "abc", so the stream is a decoded copy in memory and
    // not a view into the pack.
    EXPECT_EQ(one->Name(), "memory(3)");
}

TEST_F(ZipTest, NamesInUtf8AndDosCyrillic)
{
    // BuildZip sets no UTF-8 flag, so the reader has to judge the names by their bytes. The first
    // is valid UTF-8; the second is not and is read as code page 866; the third fits neither and
    // is skipped. The entry behind it shows that skipping one does not end the indexing.
    auto pack = Load(iotest::BuildZip({
        {"\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.xml", "utf8", 0, {}}, // "Карта" in UTF-8
        {"\x80\x9F\xF0.txt", "cp866", 0, {}},                            // "АЯЁ" in code page 866
        {"bad\xB3name.txt", "skipped", 0, {}},
        {"after.txt", "kept", 0, {}},
    }));
    ASSERT_TRUE(pack);
    // The stored name starts with a capital letter and is asked for in lower case, so case is
    // folded for Cyrillic too. The next two lookups do the same for the code page 866 name.
    EXPECT_EQ(ReadEntry(*pack, u"\u043A\u0430\u0440\u0442\u0430.xml"), "utf8");
    EXPECT_EQ(ReadEntry(*pack, u"\u0410\u042F\u0401.TXT"), "cp866");
    EXPECT_TRUE(pack->Exists(Path(u"\u0430\u044F\u0451.txt")));
    EXPECT_EQ(ReadEntry(*pack, u"after.txt"), "kept");
    // Three of the four entries are indexed; no folders are implied by these names.
    EXPECT_EQ(pack->EntryCount(), 3u);
    EXPECT_TRUE(iotest::Has(*m_log, u"Failed to convert filename 'bad\u00B3name.txt' to Path"));
}

TEST_F(ZipTest, SameNameTwiceReachesTheLaterEntry)
{
    // The names differ in case and separator but come down to the same path, data/a.txt.
    auto pack = Load(iotest::BuildZip({{"Data/A.txt", "first", 0, {}}, {"data\\a.TXT", "second", 0, {}}}));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->EntryCount(), 2u); // the one file and the folder its path implies
    EXPECT_EQ(ReadEntry(*pack, u"data/a.txt"), "second");
}

TEST_F(ZipTest, EmptyAndForeignStreamsAreRefused)
{
    // A zip without entries, and one whose every entry is refused, are refused as empty.
    EXPECT_FALSE(Load(iotest::BuildZip({})));
    EXPECT_TRUE(iotest::Has(*m_log, u"zip is empty"));
    m_log->lines.clear();
    // The only name is refused, which leaves nothing to index, so the result is the same as for a
    // zip without entries.
    EXPECT_FALSE(Load(iotest::BuildZip({{"\xFF.txt", "x", 0, {}}})));
    EXPECT_TRUE(iotest::Has(*m_log, u"zip is empty"));
    m_log->lines.clear();
    EXPECT_FALSE(Load("7z\xBC\xAF\x27\x1C not a zip at all"));
    EXPECT_FALSE(Load(""));
    // Neither foreign data nor an empty stream may log anything, as another loader may still
    // accept it.
    EXPECT_TRUE(m_log->lines.empty());
    // A null stream is answered with a null asset.
    EXPECT_FALSE(m_loader.Load(FileArchiveLoaderValues(Path(u"x.pak"), ""), nullptr, m_log));
}

// A damaged zip says why it is refused; data that is no zip at all says nothing, since the next
// pack reader may take it.
TEST_F(ZipTest, DamagedZipsSayWhyTheyAreRefused)
{
    const std::string whole = iotest::BuildZip({{"one.txt", Sample(3000, 4), 8, {}}, {"two.txt", "2", 0, {}}});
    // The directory's record at the end: its entry count, then the directory's size and offset.
    std::string moved = whole;
    // The end record has 22 bytes and no comment, so 6 bytes before the end lies the lowest byte
    // of the directory's offset. Adding one makes it point one byte too far.
    moved[whole.size() - 6] = static_cast<char>(moved[whole.size() - 6] + 1);
    std::string counted = whole;
    // The total count and the count for this disk, at 12 and 14 bytes before the end. Both are set
    // to 9 so that they agree with each other and contradict only the directory, which holds 2
    // entries.
    counted[whole.size() - 12] = 9;
    counted[whole.size() - 14] = 9;
    struct Case
    {
        const char* name;
        std::string bytes;
        std::u16string line; // empty: no line at all
    } cases[] = {
        {"no zip", std::string(300, 'x'), u""},
        {"cut short", whole.substr(0, whole.size() / 2),
         u"OpenZip - Bad zip file:-103 the zip has no central directory at its end: the file is cut short or damaged"},
        {"directory moved", moved, u"OpenZip - Bad zip file:-103 Zip archive inconsistent"},
        {"entry count wrong", counted, u"OpenZip - Bad zip file:-103 Zip archive inconsistent"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_log->lines.clear();
        EXPECT_FALSE(Load(c.bytes));
        if (c.line.empty())
            EXPECT_TRUE(m_log->lines.empty());
        else
        {
            // A damaged pack is explained by exactly one line at error level, and the assert also
            // guards the index below.
            ASSERT_EQ(m_log->lines.size(), 1u);
            EXPECT_NE(m_log->lines[0].text.find(c.line), std::u16string::npos) << Narrow(m_log->lines[0].text);
            EXPECT_EQ(m_log->lines[0].level, kLogError);
        }
    }
}

TEST_F(ZipTest, ImpossibleSizesAndNamesAreRefused)
{
    // Long enough to be refused for its length, yet it fits the 16-bit length field that BuildZip
    // writes.
    const std::string longName(1100, 'n');
    auto pack = Load(iotest::BuildZip({
        {"huge.bin", "tiny", 0, 0xFFFFFFF0u},       // far beyond the pack
        {"bomb.bin", "tiny", 8, 500000000u},        // beyond what deflate can expand to
        {"liar.bin", "short data", 12, 100000000u}, // bzip2 claiming far more than it holds
        {longName, "x", 0, {}},
        {"../escape.txt", "x", 0, {}},
        {"ok.txt", "fine", 0, {}},
    }));
    // Bad entries are dropped one by one while the pack is indexed, so the good entry behind them
    // must still be there.
    ASSERT_TRUE(pack);
    EXPECT_EQ(ReadEntry(*pack, u"ok.txt"), "fine");
    EXPECT_FALSE(pack->Exists(Path(u"huge.bin")));
    // Four bytes of text claim 500000000. Deflate expands by about 1032 to 1 at most, so the index
    // can rule this out without unpacking anything.
    EXPECT_FALSE(pack->Exists(Path(u"bomb.bin")));
    EXPECT_TRUE(iotest::Has(*m_log, u"Entry 'huge.bin' declares an impossible size"));
    EXPECT_TRUE(iotest::Has(*m_log, u"Entry 'bomb.bin' declares an impossible size"));
    EXPECT_TRUE(iotest::Has(*m_log, u"bytes is too long"));
    // The name would climb out of the pack's root, so it is refused and not shortened to
    // escape.txt.
    EXPECT_TRUE(iotest::Has(*m_log, u"Refused entry name '../escape.txt'"));
    // The bzip2 liar is indexed but cannot be opened: its data ends long before its size.
    EXPECT_EQ(ReadEntry(*pack, u"liar.bin"), "<missing>");
    EXPECT_TRUE(iotest::Has(*m_log, u"for 'liar.bin'"));
}

TEST_F(ZipTest, WrongSizesAndCorruptDataFailToOpen)
{
    // A size one byte short or long of the real data.
    auto pack = Load(iotest::BuildZip({
        {"short.bz", "0123456789", 12, 9u},
        {"long.bz", "0123456789", 12, 11u},
        {"short.z", "0123456789", 8, 9u},
        {"long.z", "0123456789", 8, 11u},
    }));
    // Sizes of 9 and 11 for 10 real bytes are believable, so the entries are indexed. The
    // difference shows only once an entry is unpacked at Open.
    ASSERT_TRUE(pack);
    // The message copies the first 7 characters, which all four names have; short.bz is shown as
    // short.b.
    for (const char16_t* name : {u"short.bz", u"long.bz", u"short.z", u"long.z"})
        EXPECT_EQ(ReadEntry(*pack, name), "<missing>") << std::string(name, name + 7);

    std::string bytes = iotest::BuildZip({{"a.bz", Sample(5000, 2), 12, {}}, {"b.z", Sample(5000, 3), 8, {}}});
    // Overwrite the middle of both compressed bodies.
    for (size_t i = 200; i < 260; ++i)
        bytes[i] = static_cast<char>(i * 7);
    // The search meets the name in the local header before the one in the directory. Adding 3
    // skips the name and 200 more goes into the packed data.
    size_t second = bytes.find("b.z") + 3 + 200;
    for (size_t i = second; i < second + 60; ++i)
        bytes[i] = static_cast<char>(i * 13);
    auto broken = Load(bytes);
    // The directory at the end is untouched, so the pack still mounts and the damage has to be
    // caught on opening.
    ASSERT_TRUE(broken);
    EXPECT_EQ(ReadEntry(*broken, u"a.bz"), "<missing>");
    EXPECT_EQ(ReadEntry(*broken, u"b.z"), "<missing>");
}

TEST_F(ZipTest, TruncatedPacksNeverCrash)
{
    const std::string whole = iotest::BuildZip({
        {"one.txt", Sample(3000, 4), 8, {}},
        {"two.bin", Sample(3000, 5), 12, {}},
        {"three.txt", "333", 0, {}},
    });
    // Starts with an empty pack and cuts every seventh length. Either answer is accepted for each
    // cut; the test is about surviving the load and the reads.
    for (size_t cut = 0; cut < whole.size(); cut += 7)
    {
        auto pack = Load(whole.substr(0, cut));
        if (!pack)
            continue;
        // The results are ignored on purpose: whether an entry is readable depends on the cut.
        for (const char16_t* name : {u"one.txt", u"two.bin", u"three.txt"})
            ReadEntry(*pack, name);
    }
    // Random damage anywhere in the pack.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round)
    {
        // A fresh copy each round, so the damage stays at four bytes or fewer and does not pile
        // up. The fixed seed lets a failing round be repeated.
        std::string bytes = whole;
        for (int k = 0; k < 4; ++k)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        if (auto pack = Load(bytes))
            for (const char16_t* name : {u"one.txt", u"two.bin", u"three.txt"})
                ReadEntry(*pack, name);
    }
}

TEST_F(ZipTest, PacksMadeByTheZipCommand)
{
    testsupport::TempDir dir;
    const std::string text = Sample(100000, 9);
    dir.Write("src/Data/Blocks.XML", text);
    dir.Write("src/raw.bin", Sample(5000, 10));
    dir.Write("src/packed.bin", text);
    const std::string cd = "cd '" + dir.Path() + "/src' && ";
    // Three packs cover the methods as the real tool writes them: the default deflate with folders
    // included, -0 for stored, and -Z bzip2.
    ASSERT_EQ(std::system((cd + "zip -q -r -X ../deflate.zip Data raw.bin").c_str()), 0);
    ASSERT_EQ(std::system((cd + "zip -q -0 -X ../stored.zip raw.bin").c_str()), 0);
    ASSERT_EQ(std::system((cd + "zip -q -Z bzip2 -X ../bzip2.zip packed.bin").c_str()), 0);

    POSIXFileProvider disk(m_log);
    // Reads the pack through a file stream from disk, where the other tests use memory. The pack's
    // mounted name is a fixed x.zip and does not come from the file.
    auto open = [&](const char* name) {
        auto s = disk.Open(Path(Utf8ToWideString(dir / name)), kStreamRead);
        return std::dynamic_pointer_cast<FileArchive>(
            m_loader.Load(FileArchiveLoaderValues(Path(u"x.zip"), ""), s, m_log));
    };
    auto deflate = open("deflate.zip");
    ASSERT_TRUE(deflate);
    EXPECT_EQ(ReadEntry(*deflate, u"data/blocks.xml"), text);
    EXPECT_TRUE(deflate->GetStats(Path(u"data")).IsDirectory());
    auto stored = open("stored.zip");
    ASSERT_TRUE(stored);
    EXPECT_EQ(ReadEntry(*stored, u"raw.bin"), dir.Read("src/raw.bin"));
    auto bzip2 = open("bzip2.zip");
    ASSERT_TRUE(bzip2);
    EXPECT_EQ(ReadEntry(*bzip2, u"packed.bin"), text);
}

TEST_F(ZipTest, ErrorTexts)
{
    EXPECT_EQ(ZipFileArchive::ZipErrorText(0), u"No error:0");
    // The texts end in the number, and an unknown code keeps its number too.
    EXPECT_EQ(ZipFileArchive::ZipErrorText(-103), u"Bad zip file:-103");
    EXPECT_EQ(ZipFileArchive::ZipErrorText(-105), u"Crc error:-105");
    EXPECT_EQ(ZipFileArchive::ZipErrorText(7), u"Unknown error:7");
}

namespace
{
// Packs made by the real tools in a temporary folder, mounted with a password.
class ZipToolTest : public ZipTest
{
protected:
    // Reads a file of the temporary folder into memory and mounts it. The default empty password
    // stands for a pack mounted without one. It returns the zip type itself, so tests can also ask
    // for ReadableFiles.
    std::shared_ptr<ZipFileArchive> LoadFile(const std::string& name, const std::string& password = "")
    {
        auto asset =
            m_loader.Load(FileArchiveLoaderValues(Path(u"test.zip"), password), MemoryOf(m_dir.Read(name)), m_log);
        return std::dynamic_pointer_cast<ZipFileArchive>(asset);
    }

    testsupport::TempDir m_dir;
};
} // namespace

TEST_F(ZipToolTest, Zip64PacksReadBack)
{
    const std::string text = Sample(200000, 21);
    m_dir.Write("a.xml", text);
    m_dir.Write("b.bin", Sample(3000, 22));
    struct Case
    {
        const char* tool;
        const char* command;
    };
    // These files are far too small to need Zip64, so the tools are told to use it: -fz for zip,
    // force_zip64 for Python. The cases cover deflated and stored entries.
    const Case cases[] = {
        {"zip", "zip -q -fz -X z64.zip a.xml b.bin"},
        {"zip", "zip -q -fz -0 -X z64.zip a.xml b.bin"},
        {"python3", "python3 -c \"import zipfile\nwith zipfile.ZipFile('z64.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                    " for n in ('a.xml', 'b.bin'):\n"
                    "  with z.open(zipfile.ZipInfo(n), 'w', force_zip64=True) as f: f.write(open(n, 'rb').read())\""},
    };
    for (const Case& c : cases)
    {
        // A skip returns from the whole test, so cases listed after a missing tool do not run
        // either.
        QM_REQUIRE_TOOL(c.tool);
        // Given an existing archive, zip would update it and mix this case with the one before.
        std::filesystem::remove(m_dir / "z64.zip");
        ASSERT_TRUE(iotest::RunIn(m_dir.Path(), c.command)) << c.command;
        // Confirms that the tool really wrote the Zip64 field, number 1 with its low byte first.
        // The explicit count 2 is needed because the pattern contains a zero byte.
        ASSERT_NE(m_dir.Read("z64.zip").find("\x01\x00", 0, 2), std::string::npos); // a Zip64 extra field
        auto pack = LoadFile("z64.zip");
        ASSERT_TRUE(pack) << c.command;
        EXPECT_EQ(pack->GetStats(Path(u"a.xml")).size, 200000) << c.command;
        EXPECT_TRUE(ReadEntry(*pack, u"a.xml") == text) << c.command;
        EXPECT_EQ(ReadEntry(*pack, u"b.bin"), Sample(3000, 22)) << c.command;
    }
    EXPECT_TRUE(m_log->lines.empty());
}

TEST_F(ZipToolTest, PasswordPacksOpenOnlyWithTheirPassword)
{
    m_dir.Write("a.txt", Sample(5000, 23));
    m_dir.Write("b.txt", "second");
    struct Case
    {
        const char* tool;
        const char* command;
    };
    // The older zip encryption as written by two different tools, then AES with 128 and 256 bits.
    const Case cases[] = {
        {"zip", "zip -q -P secret -X locked.zip a.txt b.txt"},
        {"7zz", "7zz a -bd -tzip -mem=ZipCrypto -psecret locked.zip a.txt b.txt"},
        {"7zz", "7zz a -bd -tzip -mem=AES128 -psecret locked.zip a.txt b.txt"},
        {"7zz", "7zz a -bd -tzip -mem=AES256 -psecret locked.zip a.txt b.txt"},
    };
    for (const Case& c : cases)
    {
        QM_REQUIRE_TOOL(c.tool);
        std::filesystem::remove(m_dir / "locked.zip");
        ASSERT_TRUE(iotest::RunIn(m_dir.Path(), c.command)) << c.command;

        m_log->lines.clear();
        auto pack = LoadFile("locked.zip", "secret");
        ASSERT_TRUE(pack) << c.command;
        EXPECT_TRUE(ReadEntry(*pack, u"a.txt") == Sample(5000, 23)) << c.command;
        EXPECT_EQ(ReadEntry(*pack, u"b.txt"), "second") << c.command;
        // Reports each unexpected line with its text, which says more than a check that the log is
        // empty.
        for (const auto& line : m_log->lines)
            ADD_FAILURE() << c.command << ": " << Narrow(line.text);

        // A wrong or missing password reads nothing: the pack is refused, each entry saying why.
        for (const auto& [password, why] :
             {std::pair<std::string, std::u16string>{"wrong", u"the password does not open it"},
              {"", u"mounted without a password"}})
        {
            m_log->lines.clear();
            // Every entry here is encrypted, so refusing them all leaves an empty index and the
            // pack itself is refused. The log must therefore hold a reason for both entries and
            // the final "zip is empty".
            EXPECT_FALSE(LoadFile("locked.zip", password)) << c.command << " / '" << password << "'";
            EXPECT_TRUE(iotest::Has(*m_log, u"build_file_index - Bad zip file:-103 for 'a.txt': ")) << c.command;
            EXPECT_TRUE(iotest::Has(*m_log, u"for 'b.txt': ")) << c.command;
            EXPECT_TRUE(iotest::Has(*m_log, why)) << c.command << " / '" << password << "'";
            EXPECT_TRUE(iotest::Has(*m_log, u"zip is empty")) << c.command;
        }
    }

    // Plain entries of a pack that also holds encrypted ones stay readable without the password.
    QM_REQUIRE_TOOL("zip");
    // Two runs on one archive: b.txt goes in plain, then a.txt is added with a password.
    ASSERT_TRUE(iotest::RunIn(m_dir.Path(), "zip -q -X mixed.zip b.txt && zip -q -P secret -X mixed.zip a.txt"));
    m_log->lines.clear();
    auto mixed = LoadFile("mixed.zip");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(ReadEntry(*mixed, u"b.txt"), "second");
    // An entry that cannot be decrypted is left out of the index, so it looks missing and does not
    // fail later at Open.
    EXPECT_FALSE(mixed->Exists(Path(u"a.txt")));
    EXPECT_TRUE(iotest::Has(*m_log, u"for 'a.txt': encrypted, and the pack was mounted without a password"));
}

TEST_F(ZipToolTest, EntriesOfMethodsThisReaderLacksAreRefusedByName)
{
    const std::string text = Sample(20000, 24);
    m_dir.Write("big.txt", text);
    m_dir.Write("small.txt", "kept");
    struct Case
    {
        const char* tool;
        const char* command;
        const char16_t* refusal; // empty: the entry reads back
    };
    // The refusal must give the method's number and name, such as 14 (LZMA), whichever tool wrote
    // the pack. BZip2 is in the list as the method that does read back.
    const Case cases[] = {
        {"7zz", "7zz a -bd -tzip -mm=Deflate64 m.zip big.txt", u"compression method 9 (Deflate64) is not supported"},
        {"7zz", "7zz a -bd -tzip -mm=LZMA m.zip big.txt", u"compression method 14 (LZMA) is not supported"},
        {"7zz", "7zz a -bd -tzip -mm=PPMd m.zip big.txt", u"compression method 98 (PPMd) is not supported"},
        {"7zz", "7zz a -bd -tzip -mm=BZip2 m.zip big.txt", u""},
        {"python3", "python3 -c \"import zipfile; zipfile.ZipFile('m.zip', 'w', zipfile.ZIP_LZMA).write('big.txt')\"",
         u"compression method 14 (LZMA) is not supported"},
        {"python3", "python3 -c \"import zipfile; zipfile.ZipFile('m.zip', 'w', zipfile.ZIP_BZIP2).write('big.txt')\"",
         u""},
    };
    for (const Case& c : cases)
    {
        QM_REQUIRE_TOOL(c.tool);
        std::filesystem::remove(m_dir / "m.zip");
        ASSERT_TRUE(iotest::RunIn(m_dir.Path(), c.command)) << c.command;
        m_log->lines.clear();
        auto alone = LoadFile("m.zip");
        if (std::u16string_view(c.refusal).empty())
        {
            ASSERT_TRUE(alone) << c.command;
            EXPECT_TRUE(ReadEntry(*alone, u"big.txt") == text) << c.command;
            continue;
        }
        // Alone in its pack, nothing can be read: refused. Beside a readable entry: skipped.
        EXPECT_FALSE(alone) << c.command;
        EXPECT_TRUE(iotest::Has(*m_log, u"Bad zip file:-103 for 'big.txt': ")) << c.command;
        EXPECT_TRUE(iotest::Has(*m_log, c.refusal)) << c.command;
        // Adds a second file to the same archive, so the unsupported entry now sits beside a
        // readable one.
        ASSERT_TRUE(iotest::RunIn(m_dir.Path(), "zip -q -X m.zip small.txt"));
        auto mixed = LoadFile("m.zip");
        ASSERT_TRUE(mixed) << c.command;
        // The same entry that got the whole pack refused is now merely absent.
        EXPECT_FALSE(mixed->Exists(Path(u"big.txt"))) << c.command;
        EXPECT_EQ(ReadEntry(*mixed, u"small.txt"), "kept") << c.command;
    }
}

TEST_F(ZipToolTest, FoldersImpliedByEntryPathsExist)
{
    m_dir.Write("src/Data/Sub/deep.xml", "<deep/>");
    m_dir.Write("src/Data/top.xml", "<top/>");
    // Both commands write entries for the files alone, -D telling zip to leave folders out. The
    // folders must then come from the paths Data/Sub/deep.xml and Data/top.xml.
    const struct
    {
        const char* tool;
        const char* command;
    } cases[] = {
        {"zip", "cd src && zip -q -r -D -X ../n.zip Data"},
        {"python3", "python3 -c \"import zipfile\nwith zipfile.ZipFile('n.zip', 'w') as z:\n"
                    " z.writestr('Data/Sub/deep.xml', '<deep/>'); z.writestr('Data/top.xml', '<top/>')\""},
    };
    for (const auto& c : cases)
    {
        QM_REQUIRE_TOOL(c.tool);
        std::filesystem::remove(m_dir / "n.zip");
        ASSERT_TRUE(iotest::RunIn(m_dir.Path(), c.command)) << c.command;
        auto pack = LoadFile("n.zip");
        ASSERT_TRUE(pack) << c.command;
        // Checks a folder at the root and a nested one, with letter case that differs from the
        // stored names.
        for (const char16_t* folder : {u"data", u"DATA/sub"})
        {
            EXPECT_TRUE(pack->Exists(Path(folder))) << c.command;
            EXPECT_TRUE(pack->GetStats(Path(folder)).IsDirectory()) << c.command;
        }
        std::vector<std::u16string> names;
        // The folder sub and the file top.xml; deep.xml lies a level lower and is not counted.
        EXPECT_EQ(pack->Enumerate(Path(u"data"), names), 2) << c.command;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::u16string>{u"sub", u"top.xml"})) << c.command;
        names.clear();
        // The root holds just the folder data, although both entry paths begin with it: an implied
        // folder is listed once.
        EXPECT_EQ(pack->Enumerate(Path(), names), 1) << c.command;
        EXPECT_EQ(ReadEntry(*pack, u"data/sub/deep.xml"), "<deep/>") << c.command;
        EXPECT_FALSE(pack->Open(Path(u"data/sub"), kStreamRead)) << c.command;
    }
}

TEST_F(ZipToolTest, NamesWithoutTheUtf8FlagStayDosCyrillic)
{
    QM_REQUIRE_TOOL("zip");
    // "АЯЁ.txt" in code page 866 as the file's name on disk, packed under the C locale: the zip
    // command stores the bytes as they are, without the UTF-8 flag.
    m_dir.Write("src/\x80\x9F\xF0.txt", "cp866");
    m_dir.Write("src/\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.xml", "utf8"); // "Карта.xml"
    // The shell expands the star to the raw names on disk, one in code page 866 and one in UTF-8,
    // and the reader must tell them apart by their bytes.
    ASSERT_TRUE(iotest::RunIn(m_dir.Path(), "cd src && LC_ALL=C zip -q -X ../names.zip *"));
    auto pack = LoadFile("names.zip");
    ASSERT_TRUE(pack);
    // Asked for in lower case with a capital extension, so the decoded name must also be
    // case-folded.
    EXPECT_EQ(ReadEntry(*pack, u"\u0430\u044F\u0451.TXT"), "cp866");
    EXPECT_EQ(ReadEntry(*pack, u"\u041A\u0430\u0440\u0442\u0430.xml"), "utf8");
    EXPECT_TRUE(m_log->lines.empty());
}

// A self-extracting program in front of the zip: with the offsets adjusted to count from the
// file's start (zip -A) and without (the stub and the zip simply joined), every entry reads back.
TEST_F(ZipToolTest, PacksBehindASelfExtractorStubReadBack)
{
    QM_REQUIRE_TOOL("zip");
    const std::string text = Sample(40000, 31);
    m_dir.Write("a.xml", text);
    m_dir.Write("b.bin", Sample(700, 32));
    m_dir.Write("stub", "#!/bin/sh\necho 'self-extracting stub'\nexit 0\n" + Sample(5000, 33));
    // joined.zip keeps offsets that count from the start of the zip part, so they are too small by
    // the length of the stub. In adjusted.zip, zip -A has corrected them to count from the start
    // of the file.
    ASSERT_TRUE(iotest::RunIn(m_dir.Path(), "zip -q -X plain.zip a.xml b.bin && cat stub plain.zip > joined.zip && "
                                            "cp joined.zip adjusted.zip && zip -q -A adjusted.zip"));
    // If the two files were equal, the loop below would test one layout twice.
    ASSERT_NE(m_dir.Read("joined.zip"), m_dir.Read("adjusted.zip")) << "zip -A moves the offsets";
    for (const char* name : {"plain.zip", "joined.zip", "adjusted.zip"})
    {
        SCOPED_TRACE(name);
        auto pack = LoadFile(name);
        ASSERT_TRUE(pack);
        EXPECT_TRUE(ReadEntry(*pack, u"a.xml") == text);
        EXPECT_EQ(ReadEntry(*pack, u"b.bin"), Sample(700, 32));
        // The stub must not add an entry or hide one.
        EXPECT_EQ(pack->ReadableFiles(), 2u);
    }
    EXPECT_TRUE(m_log->lines.empty());

    // Bytes in front of a pack made here byte by byte, its offsets counting from the zip's start.
    auto joined = Load(std::string(3000, 'x') + iotest::BuildZip({{"one.txt", Sample(900, 34), 8, {}}}));
    // The offsets in this pack are 3000 too small for the stream, so the reader has to work out
    // the shift before it can find the entry.
    ASSERT_TRUE(joined);
    EXPECT_EQ(ReadEntry(*joined, u"one.txt"), Sample(900, 34));
}

// A folder of more than 65535 entries counts them all.
TEST_F(ZipToolTest, ListingAFolderOfSeventyThousandEntriesCountsThemAll)
{
    QM_REQUIRE_TOOL("python3");
    // The entries are empty to keep the pack small. Their number is what matters: 70000 does not
    // fit the 16-bit count of a plain zip.
    ASSERT_TRUE(iotest::RunIn(m_dir.Path(), "python3 -c \"import zipfile\nwith zipfile.ZipFile('many.zip', 'w') as z:\n"
                                            " [z.writestr('big/f%d' % i, '') for i in range(70000)]\""));
    auto pack = LoadFile("many.zip");
    ASSERT_TRUE(pack);
    std::vector<std::u16string> names;
    // A count cut to 16 bits would give 70000 - 65536 = 4464.
    EXPECT_EQ(pack->Enumerate(Path(u"big"), names), 70000u);
    EXPECT_EQ(names.size(), 70000u);
}

namespace
{
// A memory stream that counts the calls a pack reader makes of it: each stands for a system call
// of a file on disk.
class CountingStream : public FixedMemoryStream
{
public:
    // Copies the bytes into the base stream, so the caller's string need not outlive it.
    explicit CountingStream(const std::string& bytes)
        : FixedMemoryStream(std::make_shared<VectorData>(std::vector<uint8_t>(bytes.begin(), bytes.end())))
    {
    }
    // Each override counts the call and then names the base class explicitly, so the call is
    // passed on and does not come back to the override.
    int64_t Size() override { return ++calls, FixedMemoryStream::Size(); }
    StreamResult Read(void* target, uint64_t count) override { return ++calls, FixedMemoryStream::Read(target, count); }
    StreamResult Tell() override { return ++calls, FixedMemoryStream::Tell(); }
    bool SetPosition(uint64_t position) override { return ++calls, FixedMemoryStream::SetPosition(position); }
    StreamResult Seek(int origin, int64_t offset) override { return ++calls, FixedMemoryStream::Seek(origin, offset); }

    // Includes the calls made while mounting, since the count is not reset before the entries are
    // read.
    int calls = 0;
};
} // namespace

// Mounting a pack of 1,000 small files and reading each costs at most two calls of the pack's
// stream an entry (one positioning and one read fill the buffer for many entries).
TEST_F(ZipTest, EveryEntryOfAPackOfSmallFilesCostsAtMostTwoStreamCalls)
{
    std::vector<ZipEntryPlan> plan;
    for (int i = 0; i < 1000; ++i)
        plan.push_back(
            {"data/f" + std::to_string(i) + ".xml", Sample(500 + size_t(i % 7) * 300, unsigned(i)), i % 2 ? 8 : 0, {}});
    auto stream = std::make_shared<CountingStream>(iotest::BuildZip(plan));
    // The loader is called directly because the fixture's Load would wrap the bytes in a stream
    // that does not count.
    auto pack = std::dynamic_pointer_cast<FileArchive>(
        m_loader.Load(FileArchiveLoaderValues(Path(u"test.pak"), ""), stream, m_log));
    ASSERT_TRUE(pack);
    // The entries are read in the order they lie in the pack, which lets one filled buffer serve
    // the entries that follow.
    for (const ZipEntryPlan& entry : plan)
        ASSERT_EQ(ReadEntry(*pack, Utf8ToWideString(entry.name).c_str()), entry.data) << entry.name;
    // Two calls for each of the 1000 entries, with mounting included in the total.
    EXPECT_LE(stream->calls, 2000);
}
