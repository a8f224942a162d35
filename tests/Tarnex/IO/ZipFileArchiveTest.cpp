// Zip packs: every entry method read back byte for byte, names in UTF-8 and the DOS Cyrillic
// code page, and damaged packs refused without a crash.
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/ZipFileArchive.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/portable/Portable.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/Tarnex/IO/StreamTestSupport.h"
#include "tests/Tarnex/IO/ZipBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace Tarnex;
using iotest::MemoryOf;
using iotest::ReadAll;
using iotest::Sample;
using iotest::ZipEntryPlan;

namespace
{
class ZipTest : public ::testing::Test
{
protected:
    std::shared_ptr<FileArchive> Load(const std::string& bytes)
    {
        auto asset = m_loader.Load(FileArchiveLoaderValues(Path(u"test.pak"), ""), MemoryOf(bytes), m_log);
        return std::dynamic_pointer_cast<FileArchive>(asset);
    }
    std::string ReadEntry(FileArchive& pack, const char16_t* name)
    {
        auto s = pack.Open(Path(name), kStreamRead);
        return s ? ReadAll(*s) : std::string("<missing>");
    }

    ZipFileArchiveLoader m_loader;
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
};
} // namespace

TEST_F(ZipTest, LoaderAcceptsPackNames)
{
    for (const char16_t* yes : {u"main.pak", u"Data.ZIP", u"noextension", u"dir/lang.pak"})
        EXPECT_TRUE(m_loader.CanLoad(yes));
    for (const char16_t* no : {u"data.bin", u"a.7z", u"x.pak.bak"})
        EXPECT_FALSE(m_loader.CanLoad(no));
}

TEST_F(ZipTest, EveryMethodReadsBackByteForByte)
{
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
    EXPECT_EQ(ReadEntry(*pack, u"DATA\\deflated.xml"), big);
    EXPECT_EQ(ReadEntry(*pack, u"data/bzip.bin"), big);
    // An empty file is a file; only a name ending in a separator is a folder.
    EXPECT_EQ(ReadEntry(*pack, u"empty.txt"), "");
    EXPECT_FALSE(pack->GetStats(Path(u"empty.txt")).IsDirectory());
    EXPECT_TRUE(pack->GetStats(Path(u"data")).IsDirectory());
    EXPECT_FALSE(pack->Open(Path(u"data"), kStreamRead));
    EXPECT_TRUE(iotest::Has(*m_log, u"Open - Can't extract folder 'data'"));
    EXPECT_EQ(pack->GetStats(Path(u"data/bzip.bin")).size, 300000);
    EXPECT_EQ(pack->GetStats(Path(u"data/bzip.bin")).modified, 0x5A210000);
    EXPECT_FALSE(pack->GetStats(Path(u"nothing")).valid);

    std::vector<std::u16string> names;
    EXPECT_EQ(pack->Enumerate(Path(u"data"), names), 2);
    std::sort(names.begin(), names.end());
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
    EXPECT_FALSE(pack->MakeDir(Path(u"x")));
    EXPECT_FALSE(pack->Delete(Path(u"a.txt")));
    auto one = pack->Open(Path(u"a.txt"), kStreamRead);
    auto two = pack->Open(Path(u"a.txt"), kStreamRead);
    char c;
    one->Read(&c, 1);
    EXPECT_EQ(one->Tell().value, 1u);
    EXPECT_EQ(two->Tell().value, 0u);
    EXPECT_EQ(one->Name(), "memory(3)");
}

TEST_F(ZipTest, NamesInUtf8AndDosCyrillic)
{
    auto pack = Load(iotest::BuildZip({
        {"\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.xml", "utf8", 0, {}}, // "Карта" in UTF-8
        {"\x80\x9F\xF0.txt", "cp866", 0, {}},                             // "АЯЁ" in code page 866
        {"bad\xB3name.txt", "skipped", 0, {}},
        {"after.txt", "kept", 0, {}},
    }));
    ASSERT_TRUE(pack);
    EXPECT_EQ(ReadEntry(*pack, u"\u043A\u0430\u0440\u0442\u0430.xml"), "utf8");
    EXPECT_EQ(ReadEntry(*pack, u"\u0410\u042F\u0401.TXT"), "cp866");
    EXPECT_TRUE(pack->Exists(Path(u"\u0430\u044F\u0451.txt")));
    EXPECT_EQ(ReadEntry(*pack, u"after.txt"), "kept");
    EXPECT_EQ(pack->EntryCount(), 3u);
    EXPECT_TRUE(iotest::Has(*m_log, u"Failed to convert filename 'bad\u00B3name.txt' to Path"));
}

TEST_F(ZipTest, SameNameTwiceReachesTheLaterEntry)
{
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
    EXPECT_FALSE(Load(iotest::BuildZip({{"\xFF.txt", "x", 0, {}}})));
    EXPECT_TRUE(iotest::Has(*m_log, u"zip is empty"));
    m_log->lines.clear();
    EXPECT_FALSE(Load("7z\xBC\xAF\x27\x1C not a zip at all"));
    EXPECT_FALSE(Load(""));
    EXPECT_TRUE(m_log->lines.empty());
    EXPECT_FALSE(m_loader.Load(FileArchiveLoaderValues(Path(u"x.pak"), ""), nullptr, m_log));
}

TEST_F(ZipTest, ImpossibleSizesAndNamesAreRefused)
{
    const std::string longName(1100, 'n');
    auto pack = Load(iotest::BuildZip({
        {"huge.bin", "tiny", 0, 0xFFFFFFF0u},       // far beyond the pack
        {"bomb.bin", "tiny", 8, 500000000u},        // beyond what deflate can expand to
        {"liar.bin", "short data", 12, 100000000u}, // bzip2 claiming far more than it holds
        {longName, "x", 0, {}},
        {"../escape.txt", "x", 0, {}},
        {"ok.txt", "fine", 0, {}},
    }));
    ASSERT_TRUE(pack);
    EXPECT_EQ(ReadEntry(*pack, u"ok.txt"), "fine");
    EXPECT_FALSE(pack->Exists(Path(u"huge.bin")));
    EXPECT_FALSE(pack->Exists(Path(u"bomb.bin")));
    EXPECT_TRUE(iotest::Has(*m_log, u"Entry 'huge.bin' declares an impossible size"));
    EXPECT_TRUE(iotest::Has(*m_log, u"Entry 'bomb.bin' declares an impossible size"));
    EXPECT_TRUE(iotest::Has(*m_log, u"bytes is too long"));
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
    ASSERT_TRUE(pack);
    for (const char16_t* name : {u"short.bz", u"long.bz", u"short.z", u"long.z"})
        EXPECT_EQ(ReadEntry(*pack, name), "<missing>") << std::string(name, name + 7);

    std::string bytes = iotest::BuildZip({{"a.bz", Sample(5000, 2), 12, {}}, {"b.z", Sample(5000, 3), 8, {}}});
    // Overwrite the middle of both compressed bodies.
    for (size_t i = 200; i < 260; ++i)
        bytes[i] = static_cast<char>(i * 7);
    size_t second = bytes.find("b.z") + 3 + 200;
    for (size_t i = second; i < second + 60; ++i)
        bytes[i] = static_cast<char>(i * 13);
    auto broken = Load(bytes);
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
    for (size_t cut = 0; cut < whole.size(); cut += 7)
    {
        auto pack = Load(whole.substr(0, cut));
        if (!pack)
            continue;
        for (const char16_t* name : {u"one.txt", u"two.bin", u"three.txt"})
            ReadEntry(*pack, name);
    }
    // Random damage anywhere in the pack.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round)
    {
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
    ASSERT_EQ(std::system((cd + "zip -q -r -X ../deflate.zip Data raw.bin").c_str()), 0);
    ASSERT_EQ(std::system((cd + "zip -q -0 -X ../stored.zip raw.bin").c_str()), 0);
    ASSERT_EQ(std::system((cd + "zip -q -Z bzip2 -X ../bzip2.zip packed.bin").c_str()), 0);

    POSIXFileProvider disk(m_log);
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
    EXPECT_EQ(ZipFileArchive::ZipErrorText(-103), u"Bad zip file:-103");
    EXPECT_EQ(ZipFileArchive::ZipErrorText(-105), u"Crc error:-105");
    EXPECT_EQ(ZipFileArchive::ZipErrorText(7), u"Unknown error:7");
}
