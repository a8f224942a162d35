// The engine's portable runtime layer.
#include "Tarnex/portable/Portable.h"

#include <gtest/gtest.h>

TEST(Portable, EngineRandomSequenceIsFixed)
{
    // The state moves from 305419896 to 1967335287; its low 23 bits are 4401015.
    EXPECT_FLOAT_EQ(EngRandomFloat(), 4401015.0f / 8388608.0f);
    for (int i = 0; i < 1000; ++i)
    {
        float f = EngRandomFloat();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
}

TEST(Portable, BoundedCopies)
{
    char small[4];
    EXPECT_TRUE(EngStrCopy(small, sizeof small, "abcdef"));
    EXPECT_STREQ(small, "abc");
    char buf[8];
    EngStrCopyN(buf, sizeof buf, "abcdef", 2);
    EXPECT_STREQ(buf, "ab");
    char16_t w[3];
    EngWcsCopy(w, 3, u"xyz");
    EXPECT_EQ(std::u16string(w), u"xy");
    EXPECT_EQ(EngWcsLen(nullptr), 0u);
    EXPECT_EQ(EngWcsDup(nullptr), nullptr);
    char16_t* dup = EngWcsDup(u"hi");
    EXPECT_EQ(std::u16string(dup), u"hi");
    EngFree(dup);
}

TEST(Portable, Compare)
{
    EXPECT_EQ(EngStrCmp("ABC", "abc", false), 0);
    EXPECT_EQ(EngStrCmp("ABC", "abc", true), -1);
    EXPECT_EQ(EngStrCmp("b", "a", true), 1);
    EXPECT_EQ(EngStrCmp("\xE9", "a", true), 1); // unsigned bytes
    EXPECT_EQ(EngWcsCmp(u"Hello", u"hELLO", false), 0);
    EXPECT_LT(EngWcsCmp(u"a", u"b", false), 0);
}

TEST(Portable, NumbersAndFormatting)
{
    EXPECT_FLOAT_EQ(EngStrToFloat("2.5"), 2.5f);
    EXPECT_EQ(EngStrToInt("ff", 16), 255);
    EXPECT_EQ(EngWcsToInt(u"-42x", 10), -42);
    char buf[8];
    EXPECT_EQ(EngSprintf(buf, sizeof buf, "%d", 1234), 4);
    EXPECT_EQ(EngSprintf(buf, sizeof buf, "%s", "far too long"), -1);
    char16_t wbuf[16];
    EXPECT_EQ(EngSwprintf(wbuf, 16, u"n=%d", 7), 3);
    EXPECT_EQ(std::u16string(wbuf), u"n=7");
    EXPECT_EQ(EngSwprintf(wbuf, 2, u"%d", 123), -1);
    char fbuf[16];
    EXPECT_TRUE(EngFloatToStr(1.5f, fbuf, sizeof fbuf));
    EXPECT_STREQ(fbuf, "1.500000");
    EXPECT_TRUE(EngIntToStr(-255, buf, sizeof buf, 10));
    EXPECT_STREQ(buf, "-255");
    EXPECT_TRUE(EngIntToStr(255, buf, sizeof buf, 16));
    EXPECT_STREQ(buf, "ff");
    EXPECT_TRUE(EngIntToWcs(12, wbuf, 16, 10));
    EXPECT_EQ(std::u16string(wbuf), u"12");
}

TEST(Portable, Time)
{
    EngCalendar cal;
    EngLocalTime(cal, 0);
    EXPECT_GE(cal.year, 69);
    EXPECT_GT(EngTime(), 1600000000);
    EXPECT_GT(EngMilliseconds(), int64_t(1600000000) * 1000);
}

TEST(Portable, Utf8Strictness)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},             // é
        {"\xF0\x9F\x98\x80", true},     // U+1F600
        {"\x80", false},                // stray continuation
        {"a\xC3", false},               // truncated
        {"\xC0\xAF", false},            // overlong
        {"\xED\xA0\x80", false},        // encoded surrogate
        {"\xF4\x90\x80\x80", false},    // above U+10FFFF
        {"\xFF", false},
    };
    for (const Case& c : cases)
    {
        bool ok = !c.valid;
        std::u32string out = Utf8ToU32(c.bytes, &ok);
        EXPECT_EQ(ok, c.valid) << c.bytes;
        if (!c.valid)
        {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(Portable, WideRoundTrips)
{
    const std::string text = "D\xC3\xBCnen \xF0\x9F\x98\x80";
    bool ok = false;
    std::u16string w = Utf8ToWideString(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(w.size(), 8u); // the emoji is a surrogate pair
    EXPECT_EQ(WideToUtf8String(w, &ok), text);
    EXPECT_TRUE(ok);
    EXPECT_EQ(WideToU32(w, &ok), U"D\u00FCnen \U0001F600");
    EXPECT_EQ(U32ToWide(U"\U0001F600", &ok), w.substr(6));

    std::u16string lone = u"a";
    lone.push_back(char16_t(0xD800));
    EXPECT_EQ(WideToUtf8String(lone, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(U32ToUtf8(std::u32string(1, char32_t(0x110000)), &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(CStrToWide(nullptr, &ok).empty());
    EXPECT_TRUE(ok);
}
