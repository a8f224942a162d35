// The tagged value: conversions, text form, comparisons, packed and saved forms.
#include "core/FileUtils.h"
#include "core/SimpleVariant.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct Ops
{
    bool eq, lt, le, gt, ge;
    bool operator==(const Ops&) const = default;
};
Ops Compare(const SimpleVariant& a, const SimpleVariant& b) { return {a == b, a < b, a <= b, a > b, a >= b}; }
constexpr Ops kEqual{true, false, true, false, true};
constexpr Ops kLess{false, true, true, false, false};
constexpr Ops kGreater{false, false, false, true, true};
constexpr Ops kNone{false, false, false, false, false};
} // namespace

TEST(SimpleVariant, Comparisons)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SimpleVariant bare8 = SimpleVariant::MakeUInt32(1);
    struct Case
    {
        const char* name;
        SimpleVariant a, b;
        Ops expected;
    } cases[] = {
        {"int equal", int32_t(3), int32_t(3), kEqual},
        {"int vs uint", int32_t(3), SimpleVariant::MakeUInt(3), kNone},
        {"int vs float", int32_t(1), 1.0f, kNone},
        {"uint unsigned", SimpleVariant::MakeUInt(0xFFFFFFFFu), SimpleVariant::MakeUInt(1), kGreater},
        {"int signed", int32_t(-1), int32_t(1), kLess},
        {"uint64 high word", SimpleVariant::MakeUInt64(0x100000000ull), SimpleVariant::MakeUInt64(0xFFFFFFFFull), kGreater},
        {"uint64 equal", SimpleVariant::MakeUInt64(5), SimpleVariant::MakeUInt64(5), kEqual},
        {"uint32 tag", bare8, SimpleVariant::MakeUInt32(2), kLess},
        {"text", "abc", "abd", kLess},
        {"text prefix", "ab", "abc", kLess},
        {"text same", "abc", "abc", kEqual},
        {"text unsigned bytes", "\xC3", "a", kGreater},
        {"float nan", nan, nan, kNone},
        {"float", 1.5f, 0.5f, kGreater},
        {"bool", false, true, kLess},
        {"none", SimpleVariant(), SimpleVariant(), kNone},
        {"vec2", vec2f(1, 1), vec2f(1, 1), kNone},
        {"colour", SimpleVariant::MakeColor(SimpleVariant::Color1, 1, 1, 1, 1),
         SimpleVariant::MakeColor(SimpleVariant::Color1, 1, 1, 1, 1), kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compare(c.a, c.b), c.expected) << c.name;
}

TEST(SimpleVariant, Conversions)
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
    EXPECT_EQ(f.AsVec2f(), vec2f(2.5f, 2.5f));
    EXPECT_EQ(f.ToString("", ','), "2.50");
    EXPECT_EQ(SimpleVariant(-1.5f).AsInt(0), -1);
    EXPECT_EQ(SimpleVariant(std::numeric_limits<float>::quiet_NaN()).AsInt(9), 0);
    EXPECT_EQ(SimpleVariant(1e20f).AsInt(0), std::numeric_limits<int32_t>::max());

    SimpleVariant i(int32_t(-2));
    EXPECT_EQ(i.AsUInt(0), 0xFFFFFFFEu);
    EXPECT_EQ(i.AsUInt64(0), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(i.AsFloat(0), -2.0f);
    EXPECT_EQ(i.AsVec2f(), vec2f(-2, -2));
    EXPECT_EQ(i.ToString("", ','), "-2");

    SimpleVariant u = SimpleVariant::MakeUInt(0xFFFFFFFFu);
    EXPECT_EQ(u.AsInt(0), -1);
    EXPECT_EQ(u.AsUInt64(0), 0xFFFFFFFFull);
    EXPECT_EQ(u.AsFloat(3.0f), 3.0f);

    SimpleVariant u8 = SimpleVariant::MakeUInt32(4);
    EXPECT_EQ(u8.AsInt(5), 5);
    EXPECT_EQ(u8.AsUInt64(6), 6u);
    EXPECT_EQ(u8.ToString("dflt", ','), "dflt");
    EXPECT_EQ(u8.AsVec2f(), vec2f());

    EXPECT_EQ(SimpleVariant::MakeUInt64(0x123456789ull).AsUInt64(0), 0x123456789ull);

    SimpleVariant v(vec2f(10.0f, 0.5f));
    EXPECT_EQ(v.ToString("", ','), "10,0.5");
    EXPECT_EQ(SimpleVariant(vec2f(2.25f, 3.0f)).ToString("", ','), "2.25,3");
    EXPECT_EQ(SimpleVariant(vec2f(10.0f, 0.0f)).ToString("", '-'), "10-0");
    EXPECT_EQ(SimpleVariant(vec2f(-0.1f, 2.7f)).AsVec2i(), vec2i(0, 2));
    EXPECT_EQ(SimpleVariant(vec2f(-0.1f, 1.0f)).ToString("", ' '), "-0.1 1");
    EXPECT_EQ(SimpleVariant("txt").ToString("", ','), "txt");
    EXPECT_EQ(SimpleVariant().ToString("none", ','), "none");
}

TEST(SimpleVariant, CopyStopsAtEmbeddedNul)
{
    SimpleVariant a("ab");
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
    SimpleVariant big = SimpleVariant::MakeUInt64(0xFEDCBA9876543210ull);
    uint8_t packed[SimpleVariant::kPackedSize];
    big.Pack(packed);
    EXPECT_EQ(packed[0], 10);
    EXPECT_EQ(packed[1], 0x10);
    SimpleVariant back("keep");
    back.Unpack(packed);
    EXPECT_EQ(back.type, SimpleVariant::UInt64);
    EXPECT_EQ(back.AsUInt64(0), 0xFEDCBA9876543210ull);
    EXPECT_EQ(back.text, "keep") << "the packed form carries no text";

    SimpleVariant text("hello");
    text.Pack(packed);
    EXPECT_EQ(packed[0], 4);
    back.Unpack(packed);
    EXPECT_EQ(back.type, SimpleVariant::String);
    EXPECT_EQ(back.text, "keep");

    packed[0] = 0xFF;
    back.Unpack(packed);
    EXPECT_EQ(back.type, -1);
}

TEST(SimpleVariant, SavedForm)
{
    testsupport::MemoryByteStream s;
    SimpleVariant("hello").Save(s);
    SimpleVariant(int32_t(9)).Save(s);
    EXPECT_EQ(s.Bytes().size(), (17u + 4 + 6) + (17u + 4 + 1));

    s.Rewind();
    SimpleVariant a, b;
    ASSERT_TRUE(a.Load(s));
    ASSERT_TRUE(b.Load(s));
    EXPECT_EQ(a.type, SimpleVariant::String);
    EXPECT_EQ(a.text, "hello");
    EXPECT_EQ(b.AsInt(0), 9);
    EXPECT_TRUE(b.text.empty());
    EXPECT_FALSE(a.Load(s));

    // Tag and slot stay when only the text fails.
    testsupport::MemoryByteStream onlyPacked;
    SimpleVariant(int32_t(4)).Save(onlyPacked);
    std::vector<uint8_t> cut(onlyPacked.Bytes().begin(), onlyPacked.Bytes().begin() + 17);
    testsupport::MemoryByteStream partial(cut);
    SimpleVariant c;
    EXPECT_FALSE(c.Load(partial));
    EXPECT_EQ(c.AsInt(0), 4);
}
