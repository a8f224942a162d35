// 7z packs made at test time: solid and non-solid, LZMA and LZMA2, every file read back identical,
// the block cache, and damaged or foreign files refused without a crash.
#include "Tarnex/src/IO/Archive/SzFileArchive.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/SzFileArchiveLoader.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/Tarnex/IO/StreamTestSupport.h"
#include "tests/Tarnex/IO/ToolFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

using namespace Tarnex;
using iotest::MemoryOf;
using iotest::ReadAll;
using iotest::Sample;

namespace
{
// Joins the recorded lines into one UTF-8 text with a line break after each, so that a failed
// expectation can print what was logged instead.
std::string LogText(const testsupport::RecordingLogger& log)
{
    std::string out;
    for (const auto& line : log.lines)
        out += WideToUtf8String(line.text) + "\n";
    return out;
}

// The files every archive of these tests holds (names as written on disk).
const std::map<std::string, std::string>& Files()
{
    // Built on first use and then shared, so the same bytes are packed and later compared. The map
    // sorts by name, which gives data/blocks.xml, data/items.xml, empty.txt, gfx/readme.txt and
    // lang/Rück.txt. That last name is split into two literals because a hex escape takes as many
    // hex digits as follow it: the c of "ck" would be read as part of \xBC.
    static const std::map<std::string, std::string> files = {
        {"data/blocks.xml", Sample(70000, 1)},
        {"data/items.xml", Sample(1234, 2)},
        {"gfx/readme.txt", "hello"},
        {"empty.txt", ""},
        {"lang/R\xC3\xBC"
         "ck.txt",
         Sample(300, 3)},
    };
    return files;
}

// Builds a 7z archive of Files() with the given 7-Zip switches and returns its bytes.
std::string Make7z(const testsupport::TempDir& dir, const std::string& name, const std::string& switches)
{
    // The sources get a folder of their own for each archive name, beside the archive and not
    // around it, so 7zz does not find its own output among the files it packs. Calls within one
    // test need different names to keep their files apart.
    const std::string src = dir / ("src-" + name);
    for (const auto& [path, bytes] : Files())
        dir.Write("src-" + name + "/" + path, bytes);
    // Packing "." from inside the source folder stores names relative to it, such as
    // data/items.xml, which are the keys of Files().
    const std::string cmd =
        "cd '" + src + "' && 7zz a -bd -bso0 -bsp0 " + switches + " '" + (dir / name) + "' . >/dev/null 2>&1";
    // A missing or failing 7zz gives an empty string, which the loader refuses without a log line.
    // Callers therefore have to assert on the bytes or on the loaded pack before they use it.
    if (std::system(cmd.c_str()) != 0)
        return {};
    return dir.Read(name);
}

// Fixture that owns the temporary folder, the loader and one log. The log is shared by all the
// loads of a test, so a test that expects messages from one particular load clears the lines
// first.
class SzTest : public ::testing::Test
{
protected:
    std::shared_ptr<SzFileArchive> Load(const std::string& bytes)
    {
        // The pack is mounted under a fixed name with an empty password. The cast gives null both
        // for a refused load and for an asset of another type, and it opens up the counters and
        // layout query the tests use beyond the common archive calls.
        auto asset = m_loader.Load(FileArchiveLoaderValues(Path(u"test.pak"), ""), MemoryOf(bytes), m_log);
        return std::dynamic_pointer_cast<SzFileArchive>(asset);
    }

    testsupport::TempDir m_dir;
    SzFileArchiveLoader m_loader;
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
};
} // namespace

TEST_F(SzTest, EveryKindReadsBackIdentical)
{
    // LZMA and LZMA2 both run as one solid block and as separate blocks. The last kind, -mx=0,
    // stores the files without compressing them.
    const char* kinds[] = {"-t7z -m0=LZMA2 -ms=on", "-t7z -m0=LZMA2 -ms=off", "-t7z -m0=LZMA -ms=on",
                           "-t7z -m0=LZMA -ms=off", "-t7z -mx=0"};
    int n = 0;
    for (const char* kind : kinds)
    {
        std::string bytes = Make7z(m_dir, "k" + std::to_string(n++) + ".7z", kind);
        ASSERT_FALSE(bytes.empty()) << kind;
        auto pack = Load(bytes);
        ASSERT_TRUE(pack) << kind;
        for (const auto& [path, expected] : Files())
        {
            Path p(Utf8ToWideString(path));
            ASSERT_TRUE(pack->Exists(p)) << kind << " " << path;
            // The size is checked before the entry is opened, so it has to come from the archive's
            // table and agree with the content read afterwards.
            FileStats st = pack->GetStats(p);
            EXPECT_TRUE(st.valid);
            EXPECT_EQ(st.size, static_cast<int64_t>(expected.size()));
            auto s = pack->Open(p, kStreamRead);
            ASSERT_TRUE(s) << kind << " " << path;
            EXPECT_EQ(ReadAll(*s), expected) << kind << " " << path;
        }
        // Names are looked up without regard to letter case.
        EXPECT_TRUE(pack->Exists(Path(u"DATA/Blocks.XML")));
        // The log is not cleared between kinds, so a line from any earlier kind would fail here as
        // well.
        EXPECT_TRUE(m_log->lines.empty());
    }
}

TEST_F(SzTest, DirectoriesAndMissingEntries)
{
    auto pack = Load(Make7z(m_dir, "d.7z", "-t7z"));
    ASSERT_TRUE(pack);
    FileStats dir = pack->GetStats(Path(u"data"));
    ASSERT_TRUE(dir.valid);
    EXPECT_TRUE(dir.IsDirectory());
    EXPECT_EQ(dir.size, 0);
    // A folder opens as an empty stream here, not as null. Zip packs differ: their Open returns
    // null for a folder and logs it.
    auto s = pack->Open(Path(u"data"), kStreamRead);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Size(), 0);
    EXPECT_FALSE(pack->GetStats(Path(u"nope.txt")).valid);
    EXPECT_FALSE(pack->Open(Path(u"nope.txt"), kStreamRead));
    // The entry exists, so it is the write mode that makes this open fail.
    EXPECT_FALSE(pack->Open(Path(u"data/items.xml"), kStreamWrite));
    std::vector<std::u16string> names;
    // Just the direct children count: blocks.xml and items.xml.
    EXPECT_EQ(pack->Enumerate(Path(u"data"), names), 2);
    // Missing names and the refused write are ordinary answers, so none of the calls above may
    // log.
    EXPECT_TRUE(m_log->lines.empty());
}

TEST_F(SzTest, SolidBlockDecodedOnceInAnyOrder)
{
    auto pack = Load(Make7z(m_dir, "s.7z", "-t7z -m0=LZMA2 -ms=on"));
    ASSERT_TRUE(pack);
    std::vector<std::string> names;
    for (const auto& [path, bytes] : Files())
        names.push_back(path);
    // Backwards through the archive: the first open decodes up to its file, the rest are kept.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        auto s = pack->Open(Path(Utf8ToWideString(*it)), kStreamRead);
        ASSERT_TRUE(s);
        EXPECT_EQ(ReadAll(*s), Files().at(*it));
    }
    // A second pass in forward order, with its streams dropped at once. It follows the backward
    // pass on the same pack, so what that pass decoded should still serve.
    for (const auto& n : names)
        ASSERT_TRUE(pack->Open(Path(Utf8ToWideString(n)), kStreamRead));
    // Ten opens in two directions may cost one restart at most. A reader that went back to the
    // start of the block for each backward step would exceed this.
    EXPECT_LE(pack->RestartCount(), 1u);
}

TEST_F(SzTest, ForeignAndDamagedFilesRefused)
{
    // Not an archive at all: refused silently so the next loader can try.
    EXPECT_FALSE(Load("just some text, not a pack"));
    // An empty stream is treated like foreign text: refused without a message.
    EXPECT_FALSE(Load(""));
    EXPECT_TRUE(m_log->lines.empty());

    // A zip is not ours either.
    m_dir.Write("z/a.txt", "zip me");
    // The archive goes to the parent folder, so it is read back below as a.zip and not z/a.zip.
    ASSERT_EQ(std::system(("cd '" + (m_dir / "z") + "' && zip -q ../a.zip a.txt").c_str()), 0);
    EXPECT_FALSE(Load(m_dir.Read("a.zip")));
    EXPECT_TRUE(m_log->lines.empty());

    // Truncated at several places: refused with a logged result, never a crash.
    std::string good = Make7z(m_dir, "t.7z", "-t7z");
    // Stops the test if packing failed. It also keeps good.size() - 1 from wrapping around on an
    // empty string and puts the halfway cut behind the 32-byte signature header.
    ASSERT_GT(good.size(), 100u);
    // The cuts fall inside the signature header, right behind it, in the middle, and one byte
    // before the end. All of them keep the leading 7z signature, so the file is recognised and has
    // to be refused with a message, unlike the plain text above.
    for (size_t cut : {size_t(10), size_t(32), good.size() / 2, good.size() - 1})
    {
        m_log->lines.clear();
        EXPECT_FALSE(Load(good.substr(0, cut))) << cut;
        EXPECT_FALSE(m_log->lines.empty()) << cut;
        // The expectation before this does not end the test, so an empty log is mapped to -1 here
        // to avoid indexing a line that is not there.
        EXPECT_EQ(m_log->lines.empty() ? -1 : m_log->lines[0].level, kLogError);
    }
}

TEST_F(SzTest, CorruptDataFailsOnOpenOnly)
{
    // With -ms=off the files do not share one block, so the damage need not reach them all.
    std::string bytes = Make7z(m_dir, "c.7z", "-t7z -m0=LZMA2 -ms=off");
    // The loop below writes up to index 89, so a failed or tiny archive must stop the test here.
    ASSERT_GT(bytes.size(), 200u);
    // Flip bytes inside the packed data (after the 32-byte signature header), leaving the table.
    for (size_t i = 40; i < 90; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    auto pack = Load(bytes);
    // Mounting reads the table, which is intact, and does not check the packed data. The damage
    // may show up only when an entry is opened.
    ASSERT_TRUE(pack);
    int failed = 0;
    for (const auto& [path, expected] : Files())
    {
        auto s = pack->Open(Path(Utf8ToWideString(path)), kStreamRead);
        // An entry may fail or open, but one that opens must still have its full size. Which
        // entries the 50 changed bytes hit depends on how 7zz laid them out, so the test asks for
        // at least one failure and no exact number.
        if (!s)
            ++failed;
        else
            EXPECT_EQ(s->Size(), static_cast<int64_t>(expected.size()));
    }
    EXPECT_GT(failed, 0);
    EXPECT_TRUE(iotest::Has(*m_log, u"Open - "));
    EXPECT_TRUE(iotest::Has(*m_log, u" for '"));
}

TEST(SzLoader, AcceptsPackNames)
{
    SzFileArchiveLoader loader;
    EXPECT_TRUE(loader.CanLoad(u"main.pak"));
    EXPECT_TRUE(loader.CanLoad(u"extra.7z"));
    EXPECT_FALSE(loader.CanLoad(u"data.zip"));
    // A known code gives its name and number, and an unknown one keeps its number behind
    // "Unknown", so a log line still identifies it.
    EXPECT_EQ(SzFileArchive::ResultText(17), u"No archive:17");
    EXPECT_EQ(SzFileArchive::ResultText(99), u"Unknown:99");
}

TEST_F(SzTest, EveryOrderReadsBackInEveryBlockLayout)
{
    // This has to come before the first Make7z call: without 7zz that call returns no bytes, and
    // the test would fail where it should be skipped.
    QM_REQUIRE_TOOL("7zz");
    std::vector<std::string> names;
    for (const auto& [path, bytes] : Files())
        names.push_back(path);
    // The block layouts are one file per block, one block for all, and at most two files per
    // block. -mhc=off leaves the archive's table uncompressed, so the layout has to be known from
    // a plain table as well as from a packed one.
    const char* kinds[] = {"-ms=off", "-ms=on", "-ms=2f", "-mhc=off -ms=off", "-mhc=off -ms=on"};
    int n = 0;
    for (const char* kind : kinds)
    {
        auto pack = Load(Make7z(m_dir, "o" + std::to_string(n++) + ".7z", std::string("-t7z -m0=LZMA2 ") + kind));
        ASSERT_TRUE(pack) << kind;
        EXPECT_TRUE(pack->LayoutKnown()) << kind;
        for (unsigned seed : {1u, 2u, 3u})
        {
            // The fixed seeds make the orders repeatable. The list is shuffled in place and the
            // pack stays mounted, so each round meets whatever the earlier opens left in the
            // cache.
            std::shuffle(names.begin(), names.end(), std::mt19937(seed));
            for (const std::string& name : names)
            {
                auto s = pack->Open(Path(Utf8ToWideString(name)), kStreamRead);
                ASSERT_TRUE(s) << kind << " " << name;
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 70000 bytes of
                // sample text.
                EXPECT_TRUE(ReadAll(*s) == Files().at(name)) << kind << " " << name;
            }
        }
        EXPECT_TRUE(m_log->lines.empty()) << kind;
    }
}

TEST_F(SzTest, NonSolidEntriesDecodeOnlyThemselvesInAnyOrder)
{
    // Backwards through a non-solid archive: each open decodes its own entry and nothing before it.
    QM_REQUIRE_TOOL("7zz");
    // Creates the folder; the file itself is removed again before packing, so that it adds no
    // entry.
    m_dir.Write("many/placeholder", "");
    // Lengths run from 3000 to 3019 and seeds from 40 to 59, so a pack that returned a
    // neighbouring entry would be caught by both size and content.
    for (int i = 0; i < 20; ++i)
        m_dir.Write("many/f" + std::to_string(100 + i) + ".bin", Sample(3000 + i, 40 + i));
    ASSERT_TRUE(iotest::RunIn(m_dir / "many", "rm placeholder && 7zz a -bd -t7z -ms=off ../many.7z ."));
    auto pack = Load(m_dir.Read("many.7z"));
    ASSERT_TRUE(pack);
    ASSERT_TRUE(pack->LayoutKnown());
    for (int i = 19; i >= 0; --i)
    {
        auto s = pack->Open(Path(Utf8ToWideString("f" + std::to_string(100 + i) + ".bin")), kStreamRead);
        ASSERT_TRUE(s);
        EXPECT_TRUE(ReadAll(*s) == Sample(3000 + i, 40 + i)) << i;
    }
    // Twenty opens, twenty entries decoded. If each open also decoded everything in front of its
    // entry, the count would be 20 + 19 + ... + 1 = 210.
    EXPECT_EQ(pack->DecodedCount(), 20u);
}

TEST_F(SzTest, EntriesNameTheMethodsTheyNeedWhenTheyCannotBeRead)
{
    QM_REQUIRE_TOOL("7zz");
    struct Case
    {
        const char* switches;
        const char16_t* needs; // empty: reads back
    };
    // The first four method chains must read back. The others must mount and fail at Open, with a
    // message that lists the whole chain in the order of the switches, such as ARM64 + LZMA2.
    const Case cases[] = {
        {"-m0=BCJ -m1=LZMA2", u""},
        {"-m0=Delta -m1=LZMA2", u""},
        {"-m0=PPMd", u""},
        {"-m0=BZip2", u""},
        {"-m0=ARM64 -m1=LZMA2", u"Open - Unsupported error:4 for 'data/items.xml' (needs ARM64 + LZMA2)"},
        {"-m0=RISCV -m1=LZMA2", u"Open - Unsupported error:4 for 'data/items.xml' (needs RISCV + LZMA2)"},
        {"-m0=Deflate64", u"Open - Unsupported error:4 for 'data/items.xml' (needs Deflate64)"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        m_log->lines.clear();
        auto pack = Load(Make7z(m_dir, "m" + std::to_string(n++) + ".7z", std::string("-t7z -ms=off ") + c.switches));
        // The pack must load in every case, since its table can be listed even when an entry's
        // method cannot be decoded.
        ASSERT_TRUE(pack) << c.switches;
        auto s = pack->Open(Path(u"data/items.xml"), kStreamRead);
        if (std::u16string_view(c.needs).empty())
        {
            ASSERT_TRUE(s) << c.switches;
            EXPECT_TRUE(ReadAll(*s) == Files().at("data/items.xml")) << c.switches;
            continue;
        }
        EXPECT_FALSE(s) << c.switches;
        EXPECT_TRUE(iotest::Has(*m_log, c.needs)) << c.switches << ": " << LogText(*m_log);
    }
}

namespace
{
// A 7z file around a hand-written table: the signature header (with its checksums), the packed
// bytes, then the table; offset and size override what the signature header declares.
std::string SevenZipAround(const std::string& packed, const std::string& table, std::optional<uint64_t> offset = {},
                           std::optional<uint64_t> size = {})
{
    // Writes the lowest bytes of a number first, as 7z stores them: le(0x0102, 2) gives 02 01.
    auto le = [](uint64_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out;
    };
    auto crc = [](const std::string& s) {
        return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
    };
    // The 20 bytes that the signature header's checksum covers: the table's offset counted from
    // the end of that header, its size and its checksum. The table follows the packed bytes, so
    // its true offset is packed.size().
    const std::string start =
        le(offset.value_or(packed.size()), 8) + le(size.value_or(table.size()), 8) + le(crc(table), 4);
    // The length 8 is given because the literal contains a zero byte. 8 + 4 + 20 bytes make the
    // 32-byte signature header. Its checksum is taken over the overridden values too, so a false
    // offset or size passes it and reaches the bounds check a case is after.
    return std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + le(crc(start), 4) + start + packed + table;
}

// Takes ints so that values above 0x7F can be listed without narrowing errors, and casts each to
// one char.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}
} // namespace

TEST_F(SzTest, TablesDeclaringMoreThanThePackHoldsAreRefused)
{
    // A packed table: one LZMA stream of 5 bytes claiming 2^40 bytes once unpacked.
    const std::string encoded =
        Bytes({0x17, 0x06, 0x00, 0x01, 0x09, 0x05, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x23, 0x03, 0x01, 0x01, 0x05,
               0x5D, 0x00, 0x00, 0x01, 0x00, 0x0C, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00});
    // A plain table whose main streams declare 2^28 folders in a few bytes.
    const std::string folders = Bytes({0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x01, 0x00, 0x07, 0x0B, 0xFF, 0x00,
                                       0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00});
    std::string badStart = SevenZipAround("", Bytes({0x01, 0x00}));
    // Byte 20 is the lowest byte of the table size, after 8 signature and version bytes, 4 of
    // checksum and 8 of offset. The size turns from 2 into 3 while the stored checksum stays the
    // same.
    badStart[20] ^= 1;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char16_t* log;
    };
    // The same packed table appears twice: with its 5 bytes present, the declared 2^40 =
    // 1099511627776 bytes are refused, and without them its position is refused first.
    const Case cases[] = {
        {"table past the end", SevenZipAround("", Bytes({0x01, 0x00}), uint64_t(1) << 50),
         u"Input EOF error:6, the table lies beyond the end of the pack"},
        {"table larger than the pack", SevenZipAround("", Bytes({0x01, 0x00}), {}, uint64_t(1) << 40),
         u"Input EOF error:6, the table lies beyond the end of the pack"},
        {"packed table of a terabyte", SevenZipAround(std::string(5, '\0'), encoded),
         u"Archive error:16, the packed table declares 1099511627776 bytes"},
        {"packed table past the end", SevenZipAround("", encoded),
         u"Input EOF error:6, the packed table lies outside the pack's data"},
        {"more folders than bytes", SevenZipAround(std::string(1, '\0'), folders),
         u"Archive error:16, the table declares more items than it holds"},
        {"signature header damaged", badStart, u"CRC error:3, the signature header's checksum does not match"},
    };
    for (const Case& c : cases)
    {
        m_log->lines.clear();
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_TRUE(iotest::Has(*m_log, c.log)) << c.what << ": " << LogText(*m_log);
        // One refusal gives one line, so the reader must stop at the first problem and not report
        // what follows from it.
        EXPECT_EQ(m_log->lines.size(), 1u) << c.what;
    }
}
