// Byte forms of the save-stream primitives, old-version reads, record framing and path joins.
#include "core/FileUtils.h"
#include "core/Color3i.h"
#include "core/SaveVersion.h"
#include "core/SimpleVariant.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>

using testsupport::MemoryByteStream;
using Bytes = std::vector<uint8_t>;
using FileUtils::LoadVersionScope;

namespace
{
// Pins the byte layout of the save-stream helpers and their behaviour with old versions, bad
// lengths and closed streams. Expected bytes are built from Le32 words with Concat and compared
// with what the writers leave in a MemoryByteStream; the read tests rewind such a stream or start
// from handmade bytes. Writing and reading share one cursor, so a Rewind or Seek has to come
// between them. The form that some readers expect also depends on a shared load version, which
// LoadVersionScope sets for a block and then puts back.
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Joins the parts in order, so a table row can mix words and loose bytes: Concat({Le32(1), {1}})
// gives 1, 0, 0, 0, 1.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

// Numbers go out low byte first. A string's count includes its terminator, so "ab" is stored as 3,
// 'a', 'b', 0, and wide strings use four bytes per unit. WriteInt32As64 fills the high word with
// zeros instead of extending the sign: -1 becomes four 0xFF bytes and four 0 bytes.
TEST(FileUtilsWrite, ExactBytesOfEachPrimitive)
{
    struct Case
    {
        const char* name;
        std::function<bool(IByteStream&)> write;
        // The complete expected stream, so a surplus byte fails the test just as a wrong one does.
        Bytes bytes;
    } cases[] = {
        {"int", [](IByteStream& s) { return FileUtils::WriteInt(s, 0x01020304); }, {4, 3, 2, 1}},
        {"negative int", [](IByteStream& s) { return FileUtils::WriteInt(s, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int64",
         [](IByteStream& s) { return FileUtils::WriteInt64(s, 0x0102030405060708LL); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"int32 as 64",
         [](IByteStream& s) { return FileUtils::WriteInt32As64(s, -1); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"colour", [](IByteStream& s) { return FileUtils::WriteColor(s, 1, 2, 3); }, {3, 2, 1, 255}},
        {"empty string", [](IByteStream& s) { return FileUtils::WriteString(s, ""); }, {1, 0, 0, 0, 0}},
        {"string", [](IByteStream& s) { return FileUtils::WriteString(s, "ab"); }, {3, 0, 0, 0, 'a', 'b', 0}},
        {"empty wide string", [](IByteStream& s) { return FileUtils::WriteWString(s, u""); }, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"wide string",
         [](IByteStream& s) { return FileUtils::WriteWString(s, u"A\u0416"); },
         {3, 0, 0, 0, 'A', 0, 0, 0, 0x16, 0x04, 0, 0, 0, 0, 0, 0}},
        {"string array",
         [](IByteStream& s) {
             // The element count comes first, then each element in the WriteString form: 2, then
             // "x" with count 2, then "" with count 1 and its lone terminator.
             return FileUtils::WriteStringArray(s, {String("x"), String("")});
         },
         {2, 0, 0, 0, 2, 0, 0, 0, 'x', 0, 1, 0, 0, 0, 0}},
        {"raw8", [](IByteStream& s) { return FileUtils::WriteRaw8(s, 0xAB); }, {0xAB}},
        {"raw32", [](IByteStream& s) { return FileUtils::WriteRaw32(s, 0xA1B2C3D4u); }, {0xD4, 0xC3, 0xB2, 0xA1}},
        {"raw64", [](IByteStream& s) { return FileUtils::WriteRaw64(s, 1); }, {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        MemoryByteStream s;
        EXPECT_TRUE(c.write(s)) << c.name;
        EXPECT_EQ(s.Bytes(), c.bytes) << c.name;
    }
}

// A variant is a 32-bit tag followed by its payload, which is one byte for a bool, a counted
// string for text and one word per float for vectors and colours. Each row is written, compared
// and then read back.
TEST(FileUtilsWrite, TypedValueOfEveryTag)
{
    // Takes the float's bit pattern; passing the float straight to Le32 would convert its value,
    // turning 1.5 into 1.
    auto f = [](float v) { return Le32(std::bit_cast<uint32_t>(v)); };
    SimpleVariant bare8, bare0;
    bare8.type = SimpleVariant::UInt32;
    struct Case
    {
        SimpleVariant value;
        Bytes bytes;
    } cases[] = {
        {bare0, Le32(0)},
        {SimpleVariant(true), Concat({Le32(1), {1}})},
        {SimpleVariant(int32_t(-3)), Concat({Le32(2), Le32(uint32_t(-3))})},
        {SimpleVariant(1.5f), Concat({Le32(3), f(1.5f)})},
        {SimpleVariant("hi"), Concat({Le32(4), Le32(3), {'h', 'i', 0}})},
        {SimpleVariant(vec2f(1.0f, -2.0f)), Concat({Le32(5), f(1.0f), f(-2.0f)})},
        {SimpleVariant::MakeColor(SimpleVariant::Color255, 255, 128, 0, 255),
         Concat({Le32(6), f(255), f(128), f(0), f(255)})},
        {SimpleVariant::MakeColor(SimpleVariant::Color1, 1, 0.5f, 0, 1), Concat({Le32(7), f(1), f(0.5f), f(0), f(1)})},
        // The unsigned kinds are stored as the tag alone.
        {SimpleVariant::MakeUInt32(7), Le32(8)},
        {SimpleVariant(uint32_t(7)), Le32(9)},
        {SimpleVariant(uint64_t(7)), Le32(10)},
    };
    for (const Case& c : cases)
    {
        MemoryByteStream s;
        EXPECT_TRUE(FileUtils::WriteVariant(s, c.value)) << c.value.type;
        EXPECT_EQ(s.Bytes(), c.bytes) << c.value.type;

        s.Rewind();
        SimpleVariant back;
        // Stale text in the target shows that reading a String tag replaces what was there.
        back.text = "old";
        EXPECT_TRUE(FileUtils::ReadVariant(s, back)) << c.value.type;
        EXPECT_EQ(back.type, c.value.type);
        // The 7 was not written, so AsUInt64 gives its fallback of 99 for UInt32 and 0 for the
        // other two kinds. The last branch compares just the payload: a vec2f row has 12 bytes,
        // less 4 for the tag, so 8.
        if (c.value.type == SimpleVariant::UInt32 || c.value.type == SimpleVariant::UInt ||
            c.value.type == SimpleVariant::UInt64)
            EXPECT_EQ(back.AsUInt64(99), c.value.type == SimpleVariant::UInt32 ? 99u : 0u) << "only the tag comes back";
        else if (c.value.type == SimpleVariant::String)
            EXPECT_EQ(back.text, "hi");
        else
            EXPECT_EQ(0, std::memcmp(back.value, c.value.value, c.bytes.size() - 4)) << c.value.type;
    }
}

// On a closed stream a true result does not prove that a value moved: the int, int64, id and
// colour helpers return true and do nothing, as do ReadString and ReadWString. The single string
// writers, the variant calls and the string array reader return false.
TEST(FileUtilsRead, ClosedStreamResults)
{
    // The stream holds plenty of data, so nothing but the closing can explain why the outputs stay
    // as they are.
    MemoryByteStream s(Bytes(64, 1));
    s.Close();
    int32_t i = 5;
    uint64_t id = 5;
    Color3i colour(9, 9, 9);
    std::string text = "keep";
    std::u16string wide = u"keep";
    std::vector<String> array{String("x")};
    SimpleVariant v;

    EXPECT_TRUE(FileUtils::WriteInt(s, 1));
    EXPECT_TRUE(FileUtils::WriteInt64(s, 1));
    EXPECT_TRUE(FileUtils::WriteInt32As64(s, 1));
    EXPECT_TRUE(FileUtils::WriteColor(s, 1, 2, 3));
    EXPECT_FALSE(FileUtils::WriteString(s, "a"));
    EXPECT_FALSE(FileUtils::WriteWString(s, u"a"));
    EXPECT_TRUE(FileUtils::WriteStringArray(s, array));
    EXPECT_FALSE(FileUtils::WriteVariant(s, v));
    // -1 stands for "no record position", as 0 is a valid offset.
    EXPECT_EQ(FileUtils::BeginRecord(s), -1);
    FileUtils::PatchInt(s, 0);

    EXPECT_TRUE(FileUtils::ReadInt(s, i));
    EXPECT_EQ(i, 5);
    // This form has no way to report failure: 0 comes back both for a stored 0 and for no value at
    // all.
    EXPECT_EQ(FileUtils::ReadIntValue(s), 0);
    EXPECT_TRUE(FileUtils::ReadId64(s, id));
    EXPECT_EQ(id, 5u);
    EXPECT_TRUE(FileUtils::ReadColor(s, colour));
    EXPECT_TRUE(FileUtils::ReadColorLegacy(s, colour));
    EXPECT_EQ(colour, Color3i(9, 9, 9));
    EXPECT_TRUE(FileUtils::ReadString(s, text));
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(FileUtils::ReadWString(s, wide));
    EXPECT_EQ(wide, u"keep");
    // Unlike ReadString, which keeps the old text, the array reader empties its target even when
    // it fails.
    EXPECT_FALSE(FileUtils::ReadStringArray(s, array));
    EXPECT_TRUE(array.empty());
    EXPECT_FALSE(FileUtils::ReadVariant(s, v));

    // The raw forms leave the test to the stream, which refuses.
    uint32_t raw = 0;
    EXPECT_FALSE(FileUtils::ReadRaw32(s, raw));
    EXPECT_FALSE(FileUtils::WriteRaw32(s, raw));
    // None of the writes above reached the data, including those that returned true.
    EXPECT_EQ(s.Bytes(), Bytes(64, 1));
}

TEST(FileUtilsString, LengthLimits)
{
    MemoryByteStream s;
    // 999 characters and the terminator make a count of 1000, the largest that the readers accept.
    std::string text999(999, 'x');
    ASSERT_TRUE(FileUtils::WriteString(s, text999));
    s.Rewind();
    std::string back;
    ASSERT_TRUE(FileUtils::ReadString(s, back));
    EXPECT_EQ(back, text999);

    // A stored length above the limit is refused right after the length word.
    MemoryByteStream bad(Concat({Le32(1001), Bytes(1001, 'y')}));
    // The target still holds the 999 characters read above, so it gets a marker that a refused
    // read must preserve.
    back = "untouched";
    EXPECT_FALSE(FileUtils::ReadString(bad, back));
    EXPECT_EQ(back, "untouched");
    EXPECT_EQ(bad.Position(), 4u);

    // 1001 units of four bytes are all present (4004 bytes), so the refusal comes from the count
    // and not from missing data.
    MemoryByteStream badWide(Concat({Le32(1001), Bytes(4004, 'y')}));
    std::u16string wide = u"untouched";
    EXPECT_FALSE(FileUtils::ReadWString(badWide, wide));
    EXPECT_EQ(wide, u"untouched");
    EXPECT_EQ(badWide.Position(), 4u);

    // A truncated body leaves the output untouched.
    MemoryByteStream shortBody(Concat({Le32(10), Bytes{'a', 'b'}}));
    EXPECT_FALSE(FileUtils::ReadString(shortBody, back));
    EXPECT_EQ(back, "untouched");

    // Bytes after the first NUL are not part of the text.
    MemoryByteStream embedded(Concat({Le32(4), Bytes{'a', 0, 'b', 0}}));
    ASSERT_TRUE(FileUtils::ReadString(embedded, back));
    EXPECT_EQ(back, "a");
}

TEST(FileUtilsString, ZeroCountReadsAsEmptyText)
{
    // Only crafted files store a count of 0 (writers always count the terminator). The stream
    // here offers no memory window, so the empty body is a 0-byte read with null window cursors.
    for (int version : {SaveVersion::kWideUnits32 - 1, SaveVersion::kCurrent})
    {
        // With no units to read, the unit width of the version makes no difference, so the same
        // bytes serve both passes.
        LoadVersionScope scope(version);
        // In order: the narrow count, the wide count, an array of two elements with a count of 0
        // each, and a 7 as marker. The 7 is found only if every empty text consumed its count word
        // and nothing more.
        MemoryByteStream s(Concat({Le32(0), Le32(0), Le32(2), Le32(0), Le32(0), Le32(7)}));
        std::string narrow = "untouched";
        std::u16string wide = u"untouched";
        std::vector<String> array;
        ASSERT_TRUE(FileUtils::ReadString(s, narrow));
        ASSERT_TRUE(FileUtils::ReadWString(s, wide));
        ASSERT_TRUE(FileUtils::ReadStringArray(s, array));
        EXPECT_EQ(narrow, "");
        EXPECT_EQ(wide, u"");
        // Empty elements keep their places in the array; they are not dropped.
        EXPECT_EQ(array, (std::vector<String>{String(), String()}));
        EXPECT_EQ(FileUtils::ReadIntValue(s), 7);
    }
}

TEST(FileUtilsString, TooLongTextIsCutAndLoggedSoThatItReadsBack)
{
    testsupport::CoreLogCapture log;
    MemoryByteStream s;
    ASSERT_TRUE(FileUtils::WriteString(s, std::string(1500, 'n')));
    // With its terminator this text would need a count of 1001, one above the limit, so 1000 units
    // is the shortest length that gets cut.
    ASSERT_TRUE(FileUtils::WriteWString(s, std::u16string(1000, u'w')));
    // One log line for each shortened text.
    EXPECT_EQ(log.lines.size(), 2u);

    s.Rewind();
    std::string narrow;
    std::u16string wide;
    ASSERT_TRUE(FileUtils::ReadString(s, narrow));
    ASSERT_TRUE(FileUtils::ReadWString(s, wide));
    EXPECT_EQ(narrow, std::string(999, 'n'));
    EXPECT_EQ(wide, std::u16string(999, u'w'));

    // The cut never splits a character: a UTF-8 sequence or a surrogate pair goes whole.
    MemoryByteStream t;
    // The leading "x" puts the limit inside a character: 332 euro signs end at byte 1 + 3 * 332 =
    // 997 and the next would end at 1000, past the 999 allowed. Without the "x", 333 signs would
    // fill 999 bytes exactly and the case would test nothing.
    std::string euros = "x";
    for (int i = 0; i < 400; ++i)
        euros += "\xE2\x82\xAC";
    // 998 units leave room for one more, but each following character is a surrogate pair of two,
    // so the first pair has to go as a whole.
    std::u16string pairs = std::u16string(998, u'a');
    for (int i = 0; i < 10; ++i)
        pairs += u"\U0001F600";
    ASSERT_TRUE(FileUtils::WriteString(t, euros));
    ASSERT_TRUE(FileUtils::WriteWString(t, pairs));
    t.Rewind();
    ASSERT_TRUE(FileUtils::ReadString(t, narrow));
    ASSERT_TRUE(FileUtils::ReadWString(t, wide));
    EXPECT_EQ(narrow, euros.substr(0, 997));
    EXPECT_EQ(wide, std::u16string(998, u'a'));
}

TEST(FileUtilsVersions, WideStringUnitWidth)
{
    // "Hi" stored with 16-bit and with 32-bit units.
    const Bytes narrowUnits = Concat({Le32(3), {'H', 0, 'i', 0, 0, 0}});
    const Bytes wideUnits = Concat({Le32(3), {'H', 0, 0, 0, 'i', 0, 0, 0, 0, 0, 0, 0}});
    struct Case
    {
        int version;
        // The width changes back and forth instead of once: 16-bit up to 198, 32-bit from 199 to
        // 229, 16-bit from 230 to 259 and 32-bit from 260. The rows sit on both sides of each
        // switch, so a simple "older than" test in the reader would fail here.
        bool sixteenBit;
    } cases[] = {{100, true}, {198, true}, {199, false}, {200, false}, {229, false},
                 {230, true}, {240, true}, {259, true},  {260, false}, {SaveVersion::kCurrent, false}};
    for (const Case& c : cases)
    {
        LoadVersionScope scope(c.version);
        MemoryByteStream s(c.sixteenBit ? narrowUnits : wideUnits);
        std::u16string out;
        ASSERT_TRUE(FileUtils::ReadWString(s, out)) << c.version;
        EXPECT_EQ(out, u"Hi") << c.version;
        // The right text is not enough: the reader must also stop right behind the terminator, or
        // the next field would be read from the wrong byte.
        EXPECT_EQ(s.Position(), s.Bytes().size()) << c.version;
    }
}

TEST(FileUtilsVersions, LoadVersionScopeRestoresOnEveryWayOut)
{
    // The load version is shared by all tests, so this also catches an earlier one that left it
    // changed.
    ASSERT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    {
        LoadVersionScope outer(260);
        {
            LoadVersionScope inner(199);
            EXPECT_EQ(FileUtils::GetLoadVersion(), 199);
        }
        EXPECT_EQ(FileUtils::GetLoadVersion(), 260) << "a nested read gives back the outer file's version";
    }
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);

    // A loader left by an exception or an early return.
    EXPECT_THROW(
        {
            LoadVersionScope scope(100);
            throw std::runtime_error("bad record");
        },
        std::runtime_error);
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    auto loader = [](bool fail) {
        LoadVersionScope scope(230);
        if (fail)
            return false;
        // The comparison runs before scope is destroyed, so it still sees 230; the old version
        // returns only as the lambda is left.
        return FileUtils::GetLoadVersion() == 230;
    };
    EXPECT_FALSE(loader(true));
    EXPECT_TRUE(loader(false));
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
}

TEST(FileUtilsVersions, ColourForm)
{
    // One word holds red, green and blue below the top byte: 0x0A, 0x14 and 0x1E are 10, 20 and
    // 30.
    const Bytes oneWord = Le32(0xFF0A141Eu);
    // The older form has a word of its own for each channel, after a leading word that the reader
    // skips; 77 must not show up in the colour.
    const Bytes fourWords = Concat({Le32(77), Le32(10), Le32(20), Le32(30)});
    struct Case
    {
        int version;
        // The first switch is at 198, one version earlier than that of the wide strings, so a file
        // of version 198 has one-word colours and 16-bit text. The two tests cannot share one
        // version check.
        bool fourWordForm;
    } cases[] = {{1, true},   {197, true}, {198, false}, {229, false},
                 {230, true}, {259, true}, {260, false}, {SaveVersion::kCurrent, false}};
    for (const Case& c : cases)
    {
        LoadVersionScope scope(c.version);
        // The extra byte behind the colour shows a reader that takes too much: the position must
        // end one short of the size.
        MemoryByteStream s(Concat({c.fourWordForm ? fourWords : oneWord, Bytes{0xEE}}));
        Color3i out;
        ASSERT_TRUE(FileUtils::ReadColor(s, out)) << c.version;
        EXPECT_EQ(out, Color3i(10, 20, 30)) << c.version;
        EXPECT_EQ(s.Position(), s.Bytes().size() - 1) << c.version;
    }

    // The legacy reader ignores the version; a short read leaves the colour untouched.
    MemoryByteStream legacy(fourWords);
    Color3i out(1, 1, 1);
    ASSERT_TRUE(FileUtils::ReadColorLegacy(legacy, out));
    EXPECT_EQ(out, Color3i(10, 20, 30));
    // Two bytes cannot fill the one-word form, so the read fails and the colour from the legacy
    // read has to survive.
    MemoryByteStream truncated(Bytes{1, 2});
    EXPECT_FALSE(FileUtils::ReadColor(truncated, out));
    EXPECT_EQ(out, Color3i(10, 20, 30));
}

TEST(FileUtilsVersions, ObjectIdWidth)
{
    // Read as 32 bits this is 1; read as 64 bits the second word counts as the high half, giving 2
    // * 2^32 + 1 = 0x200000001. The wide form starts at version 414.
    const Bytes bytes = {1, 0, 0, 0, 2, 0, 0, 0};
    {
        LoadVersionScope scope(413);
        MemoryByteStream s(bytes);
        uint64_t id = 0;
        ASSERT_TRUE(FileUtils::ReadId64(s, id));
        EXPECT_EQ(id, 1u);
        EXPECT_EQ(s.Position(), 4u);
        // An explicit version overrides the load version.
        s.Rewind();
        ASSERT_TRUE(FileUtils::ReadId64(s, id, 414));
        EXPECT_EQ(id, 0x200000001ull);
    }
    {
        LoadVersionScope scope(414);
        MemoryByteStream s(bytes);
        uint64_t id = 0;
        ASSERT_TRUE(FileUtils::ReadId64(s, id));
        EXPECT_EQ(id, 0x200000001ull);
        EXPECT_EQ(s.Position(), 8u);
    }
}

TEST(FileUtilsRecord, EndOffsetFramingAndSkipping)
{
    MemoryByteStream s;
    // A leading value keeps the record from starting at 0, so an absolute end offset can be told
    // apart from a length.
    FileUtils::WriteInt(s, 42);
    // Reserves the field for the end offset and returns where it lies, which PatchInt needs later.
    int p = FileUtils::BeginRecord(s);
    EXPECT_EQ(p, 4);
    FileUtils::WriteString(s, "unknown kind");
    FileUtils::WriteInt(s, 7);
    int before = s.Tell();
    // Stores the current absolute position in the reserved field, here 4 + 4 + 17 + 4 = 29: the
    // 42, the field, the counted string and the 7. It must be called after the last field of the
    // record, and it puts the cursor back so that later writes append.
    FileUtils::PatchInt(s, p);
    EXPECT_EQ(s.Tell(), before);
    FileUtils::WriteInt(s, 99);

    s.Rewind();
    EXPECT_EQ(FileUtils::ReadIntValue(s), 42);
    int end = FileUtils::ReadIntValue(s);
    EXPECT_EQ(end, before);
    // A reader that does not know the record skips it by its end offset.
    s.Seek(end, 0);
    EXPECT_EQ(FileUtils::ReadIntValue(s), 99);
}

TEST(FileUtilsRecord, AnEndOutsideTheStreamOrBeforeItsFieldIsRefused)
{
    // A record end read at position 4 of a 12-byte stream: its field ends at 8.
    struct Case
    {
        uint32_t end;
        bool accepted;
    };
    // The end may lie from 8, an empty record, to 12, the stream's size. A smaller one would send
    // the reader back into data it has already read, and 0xFFFFFFFF becomes -1 as a signed int.
    const Case cases[] = {{8, true}, {12, true}, {7, false}, {4, false}, {0, false}, {13, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases)
    {
        MemoryByteStream s(Concat({Le32(0), Le32(c.end), Le32(0)}));
        s.Seek(4, 0);
        int end = -1;
        EXPECT_EQ(FileUtils::ReadRecordEnd(s, end), c.accepted) << c.end;
        EXPECT_EQ(s.Tell(), 8) << "the stream stays after the field";
        if (c.accepted)
        {
            EXPECT_EQ(end, static_cast<int>(c.end));
            EXPECT_TRUE(FileUtils::SkipToRecordEnd(s, end));
            EXPECT_EQ(s.Tell(), end);
        }
    }
    // Two bytes are too few for the end field itself.
    MemoryByteStream cut(Bytes{8, 0});
    int end = -1;
    EXPECT_FALSE(FileUtils::ReadRecordEnd(cut, end));
}

TEST(FileUtilsRead, CountsMustFitWhatRemains)
{
    // From position 4 there are 12 bytes left, so three elements of four bytes fit exactly and
    // four do not.
    MemoryByteStream s(Bytes(16, 0));
    s.Seek(4, 0);
    EXPECT_TRUE(FileUtils::CountFits(s, 3, 4));
    EXPECT_TRUE(FileUtils::CountFits(s, 0, 4));
    EXPECT_FALSE(FileUtils::CountFits(s, 4, 4));
    EXPECT_FALSE(FileUtils::CountFits(s, -1, 4));
    // The product does not fit in 32 bits, where it would wrap to -8 and pass a plain comparison
    // with the bytes left.
    EXPECT_FALSE(FileUtils::CountFits(s, 0x7FFFFFFF, 8));
    // The check only looks; the caller can go on reading from the same place.
    EXPECT_EQ(s.Tell(), 4);
}

TEST(FileUtilsRead, CountsAreNotTrusted)
{
    // A huge element count with two elements behind it: the reader keeps what it read.
    MemoryByteStream s(Concat({Le32(0xFFFFFFF0u), Le32(2), {'a', 0}, Le32(2), {'b', 0}}));
    std::vector<String> out;
    EXPECT_FALSE(FileUtils::ReadStringArray(s, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "b");
    // The capacity shows that no memory is reserved from the stored count; the vector grows with
    // the elements actually read.
    EXPECT_LT(out.capacity(), 1000u);

    MemoryByteStream missingCount(Bytes{1});
    out.push_back(String("z"));
    EXPECT_FALSE(FileUtils::ReadStringArray(missingCount, out));
    EXPECT_TRUE(out.empty());
}

TEST(FileUtilsRead, VariantFailures)
{
    // Starts as an Int, so that None afterwards proves that a failed tag read resets the type.
    SimpleVariant v(int32_t(4));
    MemoryByteStream noTag(Bytes{1, 2});
    EXPECT_FALSE(FileUtils::ReadVariant(noTag, v));
    EXPECT_EQ(v.type, SimpleVariant::None);

    // The tag is complete but only one of the four value bytes is there. The type is already set
    // when the read fails, so callers must go by the result and not by the type.
    MemoryByteStream noValue(Concat({Le32(2), Bytes{1}}));
    EXPECT_FALSE(FileUtils::ReadVariant(noValue, v));
    EXPECT_EQ(v.type, SimpleVariant::Int);
}

TEST(FileUtilsRead, IntAtEndOfStream)
{
    MemoryByteStream s(Bytes{1, 2, 3});
    int32_t out = 8;
    EXPECT_FALSE(FileUtils::ReadInt(s, out));
    EXPECT_EQ(out, 8);
    EXPECT_EQ(FileUtils::ReadIntValue(s), 0);
}

// Reader and writer must be given the same key. The exact masked bytes are left open; they only
// have to differ from the plain form.
TEST(FileUtilsMasked, RoundTripWithoutThePlainValue)
{
    MemoryByteStream s;
    ASSERT_TRUE(FileUtils::WriteMaskedInt(s, 12345, 0x5EED1234u));
    EXPECT_NE(s.Bytes(), Le32(12345));
    s.Rewind();
    int32_t out = 0;
    ASSERT_TRUE(FileUtils::ReadMaskedInt(s, out, 0x5EED1234u));
    EXPECT_EQ(out, 12345);
}

TEST(FileUtilsPath, BuildPath)
{
    struct Case
    {
        const char* base;
        const char* expected;
    } cases[] = {{"a/", "a/b"}, {"a\\", "a/b"}, {"a", "a/b"}, {"a//", "a/b"}, {"a/\\", "a//b"}, {"", "/b"}};
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::BuildPath(c.base, "b"), c.expected) << c.base;
}

TEST(FileUtilsPath, JoinPath)
{
    EXPECT_EQ(FileUtils::JoinPath(std::string("data"), std::string("x\\"), std::string("y.xml")), u"data/x/y.xml");
    // Unlike BuildPath, an empty first part adds no separator, and a slash at the end of the last
    // part is dropped.
    EXPECT_EQ(FileUtils::JoinPath(std::u16string(u""), std::u16string(u"b/")), u"b");
}

// Comparing the bytes of two saves covers each stored field at once: a value that Load loses or
// alters changes the second stream.
TEST(FileUtilsRecord, SaveLoadSaveGivesTheSameBytes)
{
    struct Record
    {
        int32_t i = 0;
        int64_t big = 0;
        uint64_t id = 0;
        Color3i colour;
        std::string name;
        std::u16string title;
        std::vector<String> tags;
        SimpleVariant value;

        // The order of the writes is the format: Load has to read the same fields in the same
        // order.
        void Save(IByteStream& s) const
        {
            int p = FileUtils::BeginRecord(s);
            FileUtils::WriteInt(s, i);
            FileUtils::WriteInt64(s, big);
            // Written with all 64 bits because ReadId64 takes eight bytes at the current version.
            FileUtils::WriteInt64(s, static_cast<int64_t>(id));
            FileUtils::WriteColor(s, colour.r, colour.g, colour.b);
            FileUtils::WriteString(s, name);
            FileUtils::WriteWString(s, title);
            FileUtils::WriteStringArray(s, tags);
            FileUtils::WriteVariant(s, value);
            FileUtils::PatchInt(s, p);
        }
        bool Load(IByteStream& s)
        {
            uint64_t raw = 0;
            // Consumes the end offset that Save patched in; it is above 0 because the field itself
            // takes up space. From here each && stops at the first failure, so no later field is
            // read from a wrong position.
            bool ok = FileUtils::ReadIntValue(s) > 0;
            ok = ok && FileUtils::ReadInt(s, i) && FileUtils::ReadRaw64(s, raw);
            big = static_cast<int64_t>(raw);
            ok = ok && FileUtils::ReadId64(s, id) && FileUtils::ReadColor(s, colour);
            ok = ok && FileUtils::ReadString(s, name) && FileUtils::ReadWString(s, title);
            return ok && FileUtils::ReadStringArray(s, tags) && FileUtils::ReadVariant(s, value);
        }
    };
    Record r;
    r.i = -7;
    r.big = -1234567890123LL;
    // Needs more than 32 bits, so reading the id in its narrow form would change it.
    r.id = 0xABCDEF0123ull;
    r.colour = {1, 128, 255};
    r.name = "Ketil";
    r.title = u"\u00c5sa";
    r.tags = {String("miner"), String("")};
    r.value = SimpleVariant(vec2f(2.5f, -1.0f));

    MemoryByteStream first;
    r.Save(first);
    first.Rewind();
    Record back;
    ASSERT_TRUE(back.Load(first));
    MemoryByteStream second;
    back.Save(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());
    EXPECT_EQ(back.title, r.title);
    EXPECT_EQ(back.colour, r.colour);
}
