// The file object: modes, whole-file memory reads, seeks, failures, and the save-stream
// primitives over a real file.
#include "framework/engFile.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "tests/framework/EngineFixture.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

using FileTest = EngineFixture;

// Each scope ends in the destructor, which closes the file, so the next open sees the bytes on
// disk: 5 from the write and 4 appended make the 9 checked below.
TEST_F(FileTest, WriteAppendAndReadBack)
{
    {
        engFile f(Path("a.bin"), engFile::kWrite);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_TRUE(f.CanWrite());
        EXPECT_FALSE(f.CanRead());
        int count = 0;
        EXPECT_TRUE(f.Write("hello", 5, &count));
        EXPECT_EQ(count, 5);
        char c;
        EXPECT_FALSE(f.Read(&c, 1)) << "a file opened for writing cannot be read";
        EXPECT_EQ(std::u16string(f.GetPath()), WPath("a.bin"));
    }
    {
        engFile f(Path("a.bin"), engFile::kAppend);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_TRUE(f.Write(" you", 4));
    }
    engFile f(WPath("a.bin"), engFile::kRead);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetSize(), 9);
    EXPECT_FALSE(f.Write("x", 1)) << "a file opened for reading cannot be written";
    char buffer[16] = {};
    int count = 0;
    // Asking for 16 bytes of a 9-byte file still fills the buffer with what there is; only the
    // result says it fell short, so a caller that accepts partial data must look at the count.
    EXPECT_FALSE(f.Read(buffer, 16, &count)) << "a short read reports false";
    EXPECT_EQ(count, 9);
    EXPECT_EQ(std::string(buffer, 9), "hello you");
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Seek(3, 0), 3);
    EXPECT_EQ(f.Tell(), 3);
    // Origin 2 counts back from the end, so a positive offset moves towards the start: 9 - 2 = 7.
    // Origin 0 counts from the start, and an unknown origin such as 5 gives -1.
    EXPECT_EQ(f.Seek(2, 2), 7);
    EXPECT_EQ(f.Seek(0, 5), -1);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(std::u16string(f.GetPath()), u"");
}

// A file object that failed to open stays usable: reads and writes return false, positions are -1,
// the size is 0 and it reports the end of the file, so a read loop over it stops at once.
TEST_F(FileTest, ClosedOrMissingFile)
{
    engFile f(Path("missing.bin"), engFile::kRead);
    EXPECT_FALSE(f.IsOpen());
    char c;
    EXPECT_FALSE(f.Read(&c, 1));
    EXPECT_FALSE(f.Write(&c, 1));
    EXPECT_EQ(f.Seek(0, 0), -1);
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_TRUE(f.IsEOF());
    EXPECT_FALSE(f.Open(Path("x.bin"), 7)) << "an unknown mode opens nothing";
    EXPECT_FALSE(engFile().IsOpen());
}

TEST_F(FileTest, WholeFileInMemory)
{
    dir.Write("ten.bin", "0123456789");
    int opensBefore = engine.opens;
    engFile f(Path("ten.bin"), engFile::kReadAll);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(engine.opens - opensBefore, 1);
    // The count is absolute, so nothing in this test may close an engine file before this point.
    EXPECT_EQ(engine.closes, 1) << "the engine file is closed right after the read";
    int readsAfterOpen = engine.reads;

    EXPECT_EQ(f.GetSize(), 10);
    char buffer[8] = {};
    EXPECT_TRUE(f.Read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(f.Seek(2, 2), 8);
    // Two bytes are left at position 8, so a request for 3 fails whole and the position stays.
    // This differs from kRead, where a short read hands over the bytes it found.
    EXPECT_FALSE(f.Read(buffer, 3)) << "never a partial read";
    EXPECT_EQ(f.Tell(), 8);
    EXPECT_EQ(f.Seek(11, 0), -1);
    EXPECT_EQ(f.Tell(), 8);
    // From position 8 a step of -9 would land at -1, before the start, so it is refused and the
    // position is kept; the next step of -2 therefore still counts from 8 and gives 6.
    EXPECT_EQ(f.Seek(-9, 1), -1);
    EXPECT_EQ(f.Seek(-2, 1), 6);
    // The end itself, 10, is a valid position although no byte stands there; 11 was refused above.
    EXPECT_EQ(f.Seek(0, 2), 10);
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Seek(1, 3), -1);
    EXPECT_EQ(engine.reads, readsAfterOpen) << "reads are served from memory";

    // An empty file has no bytes to hold, yet it must count as open, or callers could not tell it
    // from a missing one.
    dir.Write("empty.bin", "");
    engFile empty(Path("empty.bin"), engFile::kReadAll);
    ASSERT_TRUE(empty.IsOpen());
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_FALSE(empty.Read(buffer, 1));
    EXPECT_TRUE(empty.IsEOF());
}

// A file in memory lends its bytes in place and a file being written lends room in its buffer,
// each moving the position as a read or write of that size would; where the window does not hold
// the size, or the file reads through the engine, nothing is lent and nothing moves.
TEST_F(FileTest, WindowsLendBytesInPlaceOnlyWhereTheyHoldThem)
{
    dir.Write("ten.bin", "0123456789");
    engFile f(Path("ten.bin"), engFile::kReadAll);
    const uint8_t* bytes = f.TakeReadWindow(4);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "0123");
    EXPECT_EQ(f.Tell(), 4);
    // After the first 4 bytes only 6 remain, so 7 is refused; the later request for exactly 6
    // succeeds and reaches the end.
    EXPECT_EQ(f.TakeReadWindow(7), nullptr);
    EXPECT_EQ(f.TakeReadWindow(0), nullptr);
    EXPECT_EQ(f.Tell(), 4);
    ASSERT_NE(f.TakeReadWindow(6), nullptr);
    EXPECT_TRUE(f.IsEOF());
    engFile plain(Path("ten.bin"), engFile::kRead);
    EXPECT_EQ(plain.TakeReadWindow(4), nullptr) << "a file read through the engine lends nothing";
    EXPECT_EQ(plain.Tell(), 0);

    engFile w(Path("lent.bin"), engFile::kWrite);
    ASSERT_TRUE(FileUtils::WriteInt(w, 7));
    uint8_t* room = w.TakeWriteWindow(3);
    ASSERT_NE(room, nullptr);
    // The position already counts these 3 bytes when the window is taken, 4 for the int and 3
    // lent, so the caller has to fill the room before the buffer is written out.
    std::memcpy(room, "abc", 3);
    EXPECT_EQ(w.Tell(), 7);
    EXPECT_EQ(w.TakeWriteWindow(1 << 20), nullptr) << "more than the buffer holds";
    EXPECT_EQ(w.Tell(), 7);
    EXPECT_TRUE(w.Close());
    engFile r(Path("lent.bin"), engFile::kReadAll);
    EXPECT_EQ(FileUtils::ReadIntValue(r), 7);
    char abc[3] = {};
    ASSERT_TRUE(r.Read(abc, 3));
    EXPECT_EQ(std::string(abc, 3), "abc");
    EXPECT_EQ(r.TakeWriteWindow(1), nullptr) << "a file being read lends no room";
}

TEST_F(FileTest, InitAndRelease)
{
    dir.Write("r.bin", "x");
    engFile f(Path("r.bin"), engFile::kRead);
    f.Init();
    EXPECT_TRUE(f.IsLoaded());
    f.Release();
    EXPECT_FALSE(f.IsLoaded());
    EXPECT_EQ(engine.closes, 1);
}

TEST_F(FileTest, FailedWriteIsReported)
{
    // Declared outside the inner scope so that it is still listening when the destructor closes
    // the file and logs the error.
    testsupport::CoreLogCapture log;
    {
        engFile f(Path("w.bin"), engFile::kWrite);
        engine.failWritesAfter = 3;
        // A true result from a small write only means the bytes were buffered. The engine's
        // refusal shows up at the flush, and from then on the failure sticks to the file object.
        EXPECT_TRUE(f.Write("abcdef", 6)) << "taken into the buffer";
        EXPECT_FALSE(f.Flush());
        EXPECT_FALSE(FileUtils::WriteInt(f, 1)) << "every later write fails";
        EXPECT_FALSE(f.Flush());
    }
    EXPECT_EQ(log.Count(CoreServices::kError), 1) << "closing a file whose writes failed is logged";

    engFile big(Path("big.bin"), engFile::kWrite);
    engine.failWritesAfter = 10;
    std::string block(100000, 'b');
    int count = 0;
    EXPECT_FALSE(big.Write(block.data(), static_cast<int>(block.size()), &count)) << "a large write goes straight on";
    // The count tells how much the engine took before it failed: 10 of the 100,000 bytes.
    EXPECT_EQ(count, 10);
    engine.failWritesAfter = -1;
    big.Close();
}

TEST_F(FileTest, BufferedWritesKeepPositionsAndSizes)
{
    engFile f(Path("pos.bin"), engFile::kWrite);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(FileUtils::WriteInt(f, i));
    EXPECT_EQ(f.Tell(), 4000);
    EXPECT_EQ(f.GetSize(), 4000);
    // Going back to byte 8 overwrites the third int, since 8 / 4 = 2 counted from zero. The size
    // query has already written out the first 4000 bytes, so this int is the only one left for the
    // flush.
    EXPECT_EQ(f.Seek(8, 0), 8);
    ASSERT_TRUE(FileUtils::WriteInt(f, -1));
    EXPECT_EQ(f.Tell(), 12);
    EXPECT_TRUE(f.Flush());
    f.Close();
    EXPECT_EQ(engine.writes, 2) << "one engine write for the size query, one for the flush";

    engFile r(Path("pos.bin"), engFile::kReadAll);
    EXPECT_EQ(r.GetSize(), 4000);
    r.Seek(8, 0);
    EXPECT_EQ(FileUtils::ReadIntValue(r), -1);
    // The int after the overwritten one still holds 3, so the late write replaced 4 bytes and
    // disturbed nothing behind them.
    EXPECT_EQ(FileUtils::ReadIntValue(r), 3);
}

TEST_F(FileTest, SaveStreamPrimitivesOverAFile)
{
    {
        engFile f(Path("save.bin"), engFile::kWrite);
        int record = FileUtils::BeginRecord(f);
        ASSERT_EQ(record, 0);
        ASSERT_TRUE(FileUtils::WriteString(f, "name"));
        ASSERT_TRUE(FileUtils::WriteWString(f, u"wide"));
        ASSERT_TRUE(FileUtils::WriteColor(f, 10, 20, 30));
        // The patch stores the current position in the int reserved at the record's start, so it
        // has to follow the last field and precede the -5, which lies outside the record. Writing
        // then goes on at the end.
        FileUtils::PatchInt(f, record);
        ASSERT_TRUE(FileUtils::WriteInt(f, -5));
    }
    for (int mode : {engFile::kRead, engFile::kReadAll})
    {
        engFile f(Path("save.bin"), mode);
        int end = FileUtils::ReadIntValue(f);
        // The reserved int takes 4 bytes, the name 9, the wide string 24 and the colour 4, so the
        // record ends at 41.
        EXPECT_EQ(end, 4 + 9 + 4 + 20 + 4);
        std::string name;
        ASSERT_TRUE(FileUtils::ReadString(f, name));
        EXPECT_EQ(name, "name");
        // The stored end lets a reader skip fields it does not read, here the wide string and the
        // colour.
        EXPECT_EQ(f.Seek(end, 0), end);
        EXPECT_EQ(FileUtils::ReadIntValue(f), -5);
        EXPECT_TRUE(f.IsEOF());
        int32_t more = 0;
        EXPECT_FALSE(FileUtils::ReadInt(f, more)) << "false at the end of the file";
    }
}

// The primitives copy straight into the file object's buffer while it has room and go through the
// file object's own write when it has not. Records of 1 + 4 + 4 + 8 + 8 bytes never line up with
// the buffer's end, so many values straddle it; the file must hold exactly the bytes that the
// same records give on a stream without a buffer, and read back to the same values in both modes.
TEST_F(FileTest, PrimitivesAcrossTheWriteBufferGiveTheUnbufferedBytes)
{
    constexpr int kRecords = 12000; // 300,000 bytes: several buffer fills
    // An ASSERT in a lambda leaves only the lambda, not the test; a write that fails here is still
    // marked as a failure, and the byte comparison below runs on what was written.
    auto writeAll = [](IByteStream& s) {
        for (int i = 0; i < kRecords; ++i)
        {
            ASSERT_TRUE(FileUtils::WriteRaw8(s, static_cast<uint8_t>(i)));
            ASSERT_TRUE(FileUtils::WriteInt(s, -i));
            ASSERT_TRUE(FileUtils::WriteColor(s, i, i >> 8, 200));
            // The shift puts the value in the upper 32 bits, so a write that dropped that half
            // would read back as 0 for every record but the first.
            ASSERT_TRUE(FileUtils::WriteInt64(s, int64_t(i) << 33));
            ASSERT_TRUE(FileUtils::WriteInt32As64(s, i * 3));
        }
    };
    testsupport::MemoryByteStream expected;
    writeAll(expected);
    {
        engFile f(Path("records.bin"), engFile::kWrite);
        writeAll(f);
        ASSERT_TRUE(f.Flush());
    }
    // Read without the file object, so that an error shared by its writing and reading cannot
    // hide. Binary mode keeps the bytes from being translated.
    std::ifstream in(Path("records.bin"), std::ios::binary);
    const std::vector<uint8_t> onDisk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(onDisk, expected.Bytes());

    for (int mode : {engFile::kRead, engFile::kReadAll})
    {
        engFile f(Path("records.bin"), mode);
        for (int i = 0; i < kRecords; ++i)
        {
            uint8_t tag = 0;
            int32_t value = 0;
            Color3i colour;
            uint64_t wide = 0, id = 0;
            ASSERT_TRUE(FileUtils::ReadRaw8(f, tag));
            ASSERT_TRUE(FileUtils::ReadInt(f, value));
            ASSERT_TRUE(FileUtils::ReadColor(f, colour));
            ASSERT_TRUE(FileUtils::ReadRaw64(f, wide));
            ASSERT_TRUE(FileUtils::ReadId64(f, id));
            ASSERT_EQ(tag, static_cast<uint8_t>(i)) << "mode " << mode << " record " << i;
            ASSERT_EQ(value, -i);
            // Colour parts are stored as single bytes: for record 300 the red part is 300 & 255 =
            // 44 and the green part 300 >> 8 = 1.
            ASSERT_EQ(colour, Color3i(i & 255, (i >> 8) & 255, 200));
            ASSERT_EQ(wide, uint64_t(i) << 33);
            ASSERT_EQ(id, uint64_t(i * 3));
        }
        int32_t more = 0;
        EXPECT_FALSE(FileUtils::ReadInt(f, more)) << "mode " << mode;
    }
}
