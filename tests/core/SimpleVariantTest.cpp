// Tagged values: readers with their defaults, the text form, comparisons, packed and saved forms.
#include "core/SimpleVariant.h"
#include "core/FileUtils.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The argument of a reader is its default, returned when the tag has no conversion to the wanted
// type. A bool read as an int therefore gives 7 and not 1.
TEST(SimpleVariant, ReadersConvertOnlyTheirTags)
{
    const SimpleVariant f(2.5f);
    EXPECT_EQ(f.AsInt(9), 2);
    EXPECT_EQ(f.AsUInt64(9), 2u);
    EXPECT_EQ(f.AsVec2i(), vec2i(2, 2));
    // Conversion truncates towards zero, so -1.5 gives -1 where rounding down would give -2.
    EXPECT_EQ(SimpleVariant(-1.5f).AsInt(0), -1);
    EXPECT_EQ(SimpleVariant(-3).AsFloat(0), -3.0f);
    // The int is sign-extended to 64 bits before it is read as unsigned, so -3 becomes 2^64 - 3.
    EXPECT_EQ(SimpleVariant(-3).AsUInt64(0), 0xFFFFFFFFFFFFFFFDull);
    EXPECT_EQ(SimpleVariant(true).AsInt(7), 7);
    EXPECT_EQ(SimpleVariant("abc").AsFloat(4.0f), 4.0f);
    EXPECT_EQ(SimpleVariant(vec2f(1.5f, -2.5f)).AsVec2f(), vec2f(1.5f, -2.5f));
    EXPECT_EQ(SimpleVariant(vec2f(1.5f, -2.5f)).AsVec2i(), vec2i(1, -2));
    EXPECT_EQ(SimpleVariant(uint64_t(0x100000000ull)).AsUInt64(0), 0x100000000ull);
    SimpleVariant tag8;
    // Only the tag is changed by hand. AsInt does not convert this tag, although it does convert a
    // variant constructed from a uint32_t.
    tag8.type = SimpleVariant::UInt32;
    EXPECT_EQ(tag8.AsInt(5), 5);
    // Floats that no int can hold saturate instead of being undefined.
    EXPECT_EQ(SimpleVariant(1e30f).AsInt(0), std::numeric_limits<int32_t>::max());
    // The result is 0 and not the default 3, because the float tag is convertible and only its
    // value is unusable.
    EXPECT_EQ(SimpleVariant(std::numeric_limits<float>::quiet_NaN()).AsInt(3), 0);
}

TEST(SimpleVariant, TextForm)
{
    const String def("dflt");
    EXPECT_EQ(SimpleVariant(true).ToString(def, ','), "true");
    EXPECT_EQ(SimpleVariant(false).ToString(def, ','), "false");
    EXPECT_EQ(SimpleVariant(-12).ToString(def, ','), "-12");
    EXPECT_EQ(SimpleVariant(1.5f).ToString(def, ','), "1.50");
    EXPECT_EQ(SimpleVariant("hit").ToString(def, ','), "hit");
    // A lone float has two fixed decimals, while vector components drop trailing zeros: 0.5 stays
    // 0.5 here, but 1.5 above becomes 1.50.
    EXPECT_EQ(SimpleVariant(vec2f(10.0f, 0.5f)).ToString(def, ','), "10,0.5");
    EXPECT_EQ(SimpleVariant(vec2f(2.25f, 3.0f)).ToString(def, ','), "2.25,3");
    EXPECT_EQ(SimpleVariant(vec2f(10.0f, 0.0f)).ToString(def, '-'), "10-0");
    EXPECT_EQ(SimpleVariant(vec2f(-0.1f, 0.0f)).ToString(def, ','), "-0.1,0");
    // Empty values, colours and unsigned ints have no text form and give the caller's default.
    EXPECT_EQ(SimpleVariant().ToString(def, ','), "dflt");
    EXPECT_EQ(SimpleVariant::MakeColor(SimpleVariant::Color255, 1, 2, 3, 4).ToString(def, ','), "dflt");
    EXPECT_EQ(SimpleVariant(uint32_t(5)).ToString(def, ','), "dflt");
}

namespace
{
// Holds the results of all five operators for one pair, so a case checks them together and catches
// operators that disagree.
struct Ops
{
    bool eq, lt, le, gt, ge;
    bool operator==(const Ops&) const = default;
};
Ops Compare(const SimpleVariant& a, const SimpleVariant& b) { return {a == b, a<b, a <= b, a> b, a >= b}; }
constexpr Ops kEqual{true, false, true, false, true};
constexpr Ops kLess{false, true, true, false, false};
constexpr Ops kGreater{false, false, false, true, true};
// Unordered pairs fail every operator, equality included, so !(a < b) does not imply a >= b.
constexpr Ops kNone{false, false, false, false, false};
} // namespace

// Values with different tags are unordered even when their numbers match, and so are empty values,
// vectors and colours compared with themselves. Sorting or searching by these operators therefore
// needs values of one comparable tag.
TEST(SimpleVariant, Comparisons)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SimpleVariant bare8 = SimpleVariant::MakeUInt32(1);
    // Several rows pick values that a wrong reading would order the other way: 0xFFFFFFFF is -1 if
    // taken as signed, 0x100000000 has a low word of 0, and the byte 0xC3 is negative as a signed
    // char but 195 as an unsigned one.
    struct Case
    {
        const char* name;
        SimpleVariant a, b;
        Ops expected;
    } cases[] = {
        {"int equal", SimpleVariant(int32_t(3)), SimpleVariant(int32_t(3)), kEqual},
        {"int vs uint", SimpleVariant(int32_t(3)), SimpleVariant(uint32_t(3)), kNone},
        {"int vs float", SimpleVariant(int32_t(1)), SimpleVariant(1.0f), kNone},
        {"uint unsigned", SimpleVariant(0xFFFFFFFFu), SimpleVariant(1u), kGreater},
        {"int signed", SimpleVariant(int32_t(-1)), SimpleVariant(int32_t(1)), kLess},
        {"uint64 high word", SimpleVariant(uint64_t(0x100000000ull)), SimpleVariant(uint64_t(0xFFFFFFFFull)), kGreater},
        {"uint64 equal", SimpleVariant(uint64_t(5)), SimpleVariant(uint64_t(5)), kEqual},
        {"uint32 tag", bare8, SimpleVariant::MakeUInt32(2), kLess},
        {"text", SimpleVariant("abc"), SimpleVariant("abd"), kLess},
        {"text prefix", SimpleVariant("ab"), SimpleVariant("abc"), kLess},
        {"text same", SimpleVariant("abc"), SimpleVariant("abc"), kEqual},
        {"text unsigned bytes", SimpleVariant("\xC3"), SimpleVariant("a"), kGreater},
        {"float nan", SimpleVariant(nan), SimpleVariant(nan), kNone},
        {"float", SimpleVariant(1.5f), SimpleVariant(0.5f), kGreater},
        {"bool", SimpleVariant(false), SimpleVariant(true), kLess},
        {"none", SimpleVariant(), SimpleVariant(), kNone},
        {"vec2", SimpleVariant(vec2f(1, 1)), SimpleVariant(vec2f(1, 1)), kNone},
        {"colour", SimpleVariant::MakeColor(SimpleVariant::Color1, 1, 1, 1, 1),
         SimpleVariant::MakeColor(SimpleVariant::Color1, 1, 1, 1, 1), kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compare(c.a, c.b), c.expected) << c.name;
}

TEST(SimpleVariant, ConversionsOfEachTag)
{
    SimpleVariant t(true);
    EXPECT_TRUE(t.AsBool(false));
    EXPECT_EQ(t.AsInt(7), 7) << "bool is not converted";
    EXPECT_EQ(t.ToString("d", ','), "true");
    EXPECT_EQ(SimpleVariant(false).ToString("d", ','), "false");

    SimpleVariant f(2.5f);
    EXPECT_EQ(f.AsInt(0), 2);
    EXPECT_EQ(f.AsUInt64(0), 2u);
    EXPECT_EQ(f.AsVec2i(), vec2i(2, 2));
    // A single number fills both components of a vector.
    EXPECT_EQ(f.AsVec2f(), vec2f(2.5f, 2.5f));
    EXPECT_EQ(f.ToString("", ','), "2.50");
    EXPECT_EQ(SimpleVariant(-1.5f).AsInt(0), -1);
    EXPECT_EQ(SimpleVariant(std::numeric_limits<float>::quiet_NaN()).AsInt(9), 0);
    EXPECT_EQ(SimpleVariant(1e20f).AsInt(0), std::numeric_limits<int32_t>::max());

    SimpleVariant i(int32_t(-2));
    EXPECT_EQ(i.AsUInt(0), 0xFFFFFFFEu);
    // A negative int is sign-extended, while the unsigned 0xFFFFFFFF below is widened with zeros
    // and keeps its value.
    EXPECT_EQ(i.AsUInt64(0), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(i.AsFloat(0), -2.0f);
    EXPECT_EQ(i.AsVec2f(), vec2f(-2, -2));
    EXPECT_EQ(i.ToString("", ','), "-2");

    SimpleVariant u(0xFFFFFFFFu);
    // The 32 bits are kept and read as signed, so the largest unsigned value comes back as -1.
    EXPECT_EQ(u.AsInt(0), -1);
    EXPECT_EQ(u.AsUInt64(0), 0xFFFFFFFFull);
    // An unsigned value converts to the integer types but not to float, so the default is
    // returned.
    EXPECT_EQ(u.AsFloat(3.0f), 3.0f);

    SimpleVariant u8 = SimpleVariant::MakeUInt32(4);
    EXPECT_EQ(u8.AsInt(5), 5);
    EXPECT_EQ(u8.AsUInt64(6), 6u);
    EXPECT_EQ(u8.ToString("dflt", ','), "dflt");
    // The vector readers take no default and give a default-constructed vector for a tag they
    // cannot convert.
    EXPECT_EQ(u8.AsVec2f(), vec2f());

    EXPECT_EQ(SimpleVariant(uint64_t(0x123456789ull)).AsUInt64(0), 0x123456789ull);

    SimpleVariant v(vec2f(10.0f, 0.5f));
    EXPECT_EQ(v.ToString("", ','), "10,0.5");
    EXPECT_EQ(SimpleVariant(vec2f(2.25f, 3.0f)).ToString("", ','), "2.25,3");
    EXPECT_EQ(SimpleVariant(vec2f(10.0f, 0.0f)).ToString("", '-'), "10-0");
    // Each component is truncated towards zero by itself: -0.1 gives 0 and 2.7 gives 2.
    EXPECT_EQ(SimpleVariant(vec2f(-0.1f, 2.7f)).AsVec2i(), vec2i(0, 2));
    EXPECT_EQ(SimpleVariant(vec2f(-0.1f, 1.0f)).ToString("", ' '), "-0.1 1");
    EXPECT_EQ(SimpleVariant("txt").ToString("", ','), "txt");
    EXPECT_EQ(SimpleVariant().ToString("none", ','), "none");
}

TEST(SimpleVariant, CopyStopsAtEmbeddedNul)
{
    SimpleVariant a("ab");
    // The text now holds four characters, a, b, NUL and c. Copying reads it as a C string, so both
    // the copy constructor and the assignment keep two.
    a.text.push_back('\0');
    a.text.push_back('c');
    SimpleVariant b(a);
    EXPECT_EQ(b.text.size(), 2u);
    SimpleVariant c;
    c = a;
    EXPECT_EQ(c.text.size(), 2u);
    EXPECT_EQ(c.type, SimpleVariant::String);
}

TEST(SimpleVariant, PackedForm)
{
    SimpleVariant big(uint64_t(0xFEDCBA9876543210ull));
    uint8_t packed[SimpleVariant::kPackedSize];
    big.Pack(packed);
    // Byte 0 is the tag and the value follows from byte 1 with its lowest byte first, hence 0x10
    // from the end of 0xFEDCBA9876543210.
    EXPECT_EQ(packed[0], 10);
    EXPECT_EQ(packed[1], 0x10);
    // The target starts with a text of its own to show that unpacking replaces the tag and value
    // but leaves the text alone.
    SimpleVariant back("keep");
    back.Unpack(packed);
    EXPECT_EQ(back.type, SimpleVariant::UInt64);
    EXPECT_EQ(back.AsUInt64(0), 0xFEDCBA9876543210ull);
    EXPECT_EQ(back.text, "keep") << "the packed form carries no text";

    SimpleVariant text("hello");
    text.Pack(packed);
    EXPECT_EQ(packed[0], 4);
    back.Unpack(packed);
    // The tag now says String while the text is still the old one, so whoever unpacks a string
    // must supply its text separately.
    EXPECT_EQ(back.type, SimpleVariant::String);
    EXPECT_EQ(back.text, "keep");

    packed[0] = 0xFF;
    back.Unpack(packed);
    // The tag byte is read as signed, so 0xFF becomes -1 and not 255.
    EXPECT_EQ(back.type, -1);
}

TEST(SimpleVariant, SavedForm)
{
    testsupport::MemoryByteStream s;
    SimpleVariant("hello").Save(s);
    SimpleVariant(int32_t(9)).Save(s);
    // Each record is 17 packed bytes, 4 more, and the text with its closing zero: 27 bytes for
    // hello and 22 for the int with its empty text, 49 in all.
    EXPECT_EQ(s.Bytes().size(), (17u + 4 + 6) + (17u + 4 + 1));

    s.Rewind();
    SimpleVariant a, b;
    ASSERT_TRUE(a.Load(s));
    ASSERT_TRUE(b.Load(s));
    EXPECT_EQ(a.type, SimpleVariant::String);
    EXPECT_EQ(a.text, "hello");
    EXPECT_EQ(b.AsInt(0), 9);
    EXPECT_TRUE(b.text.empty());
    // Both records have been read, so a third load finds no data and reports failure.
    EXPECT_FALSE(a.Load(s));

    // Tag and slot stay when only the text fails.
    testsupport::MemoryByteStream onlyPacked;
    SimpleVariant(int32_t(4)).Save(onlyPacked);
    // The first 17 bytes are the whole packed part, so the load gets through it and fails at the
    // text.
    std::vector<uint8_t> cut(onlyPacked.Bytes().begin(), onlyPacked.Bytes().begin() + 17);
    testsupport::MemoryByteStream partial(cut);
    SimpleVariant c;
    // A failed load can already have overwritten the tag and value, so callers must not expect the
    // old contents after false.
    EXPECT_FALSE(c.Load(partial));
    EXPECT_EQ(c.AsInt(0), 4);
}
