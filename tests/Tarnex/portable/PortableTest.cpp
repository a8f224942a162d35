// The engine's portable runtime layer.
#include "Tarnex/portable/Portable.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

TEST(Portable, EngineRandomSequenceIsFixed)
{
    // The generator is one per process and never reseeded, so its first value is checked in a
    // fresh run of this test alone: no draw of an earlier test in this program can shift it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The state moves from 305419896 to 1967335287; its low 23 bits are 4401015.
            bool ok = EngRandomFloat() == 4401015.0f / 8388608.0f;
            for (int i = 0; i < 1000; ++i)
            {
                // Dividing 23 bits by 8388608 reaches at most 8388607 / 8388608, so 1 itself never
                // comes out.
                const float f = EngRandomFloat();
                ok = ok && f >= 0.0f && f < 1.0f;
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Portable, EngineRandomStateReplaysItsDraws)
{
    // The generator is shared by the whole process, so its state is put back at the end to keep
    // this test from shifting the draws of others.
    const uint32_t saved = EngRandomGetState();
    EngRandomSetState(305419896u);
    // Exact comparison is sound: a 23-bit integer fits a float, and dividing it by a power of two
    // loses nothing.
    EXPECT_EQ(EngRandomFloat(), 4401015.0f / 8388608.0f);
    EXPECT_EQ(EngRandomGetState(), 1967335287u);
    // Declarators are evaluated from left to right, so a is surely the second draw and b the
    // third.
    const float a = EngRandomFloat(), b = EngRandomFloat();
    // This is the state right after the first draw, so the next two draws must repeat a and b.
    EngRandomSetState(1967335287u);
    EXPECT_EQ(EngRandomFloat(), a);
    EXPECT_EQ(EngRandomFloat(), b);
    EngRandomSetState(saved);
}

TEST(Portable, BoundedCopies)
{
    char small[4];
    // Four bytes hold three letters and the terminator. A cut copy still counts as success, so the
    // result does not tell whether all the text fitted.
    EXPECT_TRUE(EngStrCopy(small, sizeof small, "abcdef"));
    EXPECT_STREQ(small, "abc");
    char buf[8];
    EngStrCopyN(buf, sizeof buf, "abcdef", 2);
    EXPECT_STREQ(buf, "ab");
    char16_t w[3];
    // The size is given in UTF-16 units, not bytes: 3 leaves room for two letters.
    EngWcsCopy(w, 3, u"xyz");
    EXPECT_EQ(std::u16string(w), u"xy");
    EXPECT_EQ(EngWcsLen(nullptr), 0u);
    EXPECT_EQ(EngWcsDup(nullptr), nullptr);
    char16_t* dup = EngWcsDup(u"hi");
    EXPECT_EQ(std::u16string(dup), u"hi");
    // The copy from EngWcsDup belongs to the caller and is released with EngFree.
    EngFree(dup);
}

TEST(Portable, Compare)
{
    EXPECT_EQ(EngStrCmp("ABC", "abc", false), 0);
    // The last argument asks for case to matter. "A" is 65 and "a" is 97, hence -1.
    EXPECT_EQ(EngStrCmp("ABC", "abc", true), -1);
    EXPECT_EQ(EngStrCmp("b", "a", true), 1);
    // As an unsigned byte 0xE9 is 233 and sorts after "a"; as a signed char it would be -23 and
    // sort before it.
    EXPECT_EQ(EngStrCmp("\xE9", "a", true), 1); // unsigned bytes
    EXPECT_EQ(EngWcsCmp(u"Hello", u"hELLO", false), 0);
    EXPECT_LT(EngWcsCmp(u"a", u"b", false), 0);
}

TEST(Portable, NumbersAndFormatting)
{
    EXPECT_FLOAT_EQ(EngStrToFloat("2.5"), 2.5f);
    EXPECT_EQ(EngStrToInt("ff", 16), 255);
    // Parsing stops at the first character that is no digit, so the trailing x is ignored.
    EXPECT_EQ(EngWcsToInt(u"-42x", 10), -42);
    char buf[8];
    // The count leaves out the terminator. Text that does not fit gives -1 instead of a shortened
    // count, as the next check shows.
    EXPECT_EQ(EngSprintf(buf, sizeof buf, "%d", 1234), 4);
    EXPECT_EQ(EngSprintf(buf, sizeof buf, "%s", "far too long"), -1);
    char16_t wbuf[16];
    EXPECT_EQ(EngSwprintf(wbuf, 16, u"n=%d", 7), 3);
    EXPECT_EQ(std::u16string(wbuf), u"n=7");
    EXPECT_EQ(EngSwprintf(wbuf, 2, u"%d", 123), -1);
    char fbuf[16];
    EXPECT_TRUE(EngFloatToStr(1.5f, fbuf, sizeof fbuf));
    // Six decimals are written even where they are zero, so a short number still takes eight
    // characters and a terminator.
    EXPECT_STREQ(fbuf, "1.500000");
    EXPECT_TRUE(EngIntToStr(-255, buf, sizeof buf, 10));
    EXPECT_STREQ(buf, "-255");
    EXPECT_TRUE(EngIntToStr(255, buf, sizeof buf, 16));
    EXPECT_STREQ(buf, "ff");
    EXPECT_TRUE(EngIntToWcs(12, wbuf, 16, 10));
    EXPECT_EQ(std::u16string(wbuf), u"12");
}

namespace
{
// Formats into a fixed buffer and returns the text, a bar and the reported count, so one
// comparison covers both. The capacity passed may be smaller than the buffer to test the limits,
// but must not exceed its 64 units.
std::u16string Wide(int capacity, const char16_t* format, ...)
{
    char16_t buffer[64];
    va_list args;
    va_start(args, format);
    const int n = EngVswprintf(buffer, size_t(capacity), format, args);
    va_end(args);
    // The buffer is read only when the count is not negative, so nothing is assumed about its
    // content after a refusal.
    return n < 0 ? u"<refused>" : std::u16string(buffer) + u"|" + Utf8ToWideString(std::to_string(n));
}
} // namespace

TEST(Portable, WideFormattingTakesWideTextForPercentS)
{
    // Each line: what the original platform's wide printf makes of the arguments, then the count.
    EXPECT_EQ(Wide(64, u"%s!", u"wide"), u"wide!|5");
    EXPECT_EQ(Wide(64, u"%ls", u"\u00e9t\u00e9"), u"\u00e9t\u00e9|3");
    // Both %hs and %S take narrow text in a wide format, while %s and %ls take wide text.
    EXPECT_EQ(Wide(64, u"%hs+%S", "narrow", "also"), u"narrow+also|11");
    EXPECT_EQ(Wide(64, u"%hs", "\xc3\xa9"), u"\u00e9|1") << "narrow text is UTF-8";
    // The stars take width 3 and precision 1 from the arguments ahead of the text, giving "  u".
    // The four brackets hold 8, 6, 4 and 5 units, 23 in all.
    EXPECT_EQ(Wide(64, u"[%6s][%-4s][%.2s][%*.*s]", u"ab", u"c", u"xyz", 3, 1, u"uv"), u"[    ab][c   ][xy][  u]|23");
    EXPECT_EQ(Wide(64, u"%c%c%hc%C", u'\u0416', 'w', 'n', 'N'), u"\u0416wnN|4");
    // The casts give the null pointers the types their conversions read, since variable arguments
    // carry no type of their own.
    EXPECT_EQ(Wide(64, u"%s %hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
              u"(null) (null)|13");
    // 2.25 is exact in binary and lies halfway, so one decimal rounds to the even 2.2. The
    // negative power of two needs more than 32 bits, which shows that %lld takes its full width
    // and the arguments after it stay aligned.
    EXPECT_EQ(Wide(64, u"%d|%5.1f|%x|%lld|%zu|%%", -7, 2.25, 255u, -(1LL << 40), size_t(9)),
              u"-7|  2.2|ff|-1099511627776|9|%|30");
    EXPECT_EQ(Wide(64, u"%s=%d", u"k", 3), u"k=3|3") << "arguments after a wide text stay in step";
}

TEST(Portable, WideFormattingRefusesWhatItCannotDo)
{
    int written = 0;
    // %n would write through its pointer, so it is refused, and the variable must still be 0
    // afterwards.
    EXPECT_EQ(Wide(64, u"%n", &written), u"<refused>");
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Wide(64, u"%q", 1), u"<refused>");
    EXPECT_EQ(Wide(64, u"100%"), u"<refused>") << "a format that ends inside a conversion";
    EXPECT_EQ(Wide(64, u"%hs", "\xff"), u"<refused>") << "narrow text that is not UTF-8";
    EXPECT_EQ(Wide(5, u"%s", u"12345"), u"<refused>") << "no room for the terminator";
    // Five digits and the terminator need exactly 6 units, one more than the refused case above
    // offers.
    EXPECT_EQ(Wide(6, u"%s", u"12345"), u"12345|5");
    EXPECT_EQ(Wide(64, u"%999999999s", u"x"), u"<refused>") << "a width beyond the room";
}

TEST(Portable, Time)
{
    EngCalendar cal;
    EngLocalTime(cal, 0);
    // Time 0 is the start of 1970 in UTC but still 1969 in zones to the west. Years count from
    // 1900, so both 69 and 70 are right.
    EXPECT_GE(cal.year, 69);
    EXPECT_GT(EngTime(), 1600000000);
    // The cast comes before the multiplication because the product does not fit a 32-bit int.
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
        {"\xC3\xA9", true},          // é
        {"\xF0\x9F\x98\x80", true},  // U+1F600
        {"\x80", false},             // stray continuation
        {"a\xC3", false},            // truncated
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // encoded surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xFF", false},
    };
    for (const Case& c : cases)
    {
        // The flag starts as the opposite of the expected answer, so a conversion that never sets
        // it fails the test.
        bool ok = !c.valid;
        std::u32string out = Utf8ToU32(c.bytes, &ok);
        EXPECT_EQ(ok, c.valid) << c.bytes;
        if (!c.valid)
        {
            // Malformed input gives no partial text, not even the valid letters before the bad
            // byte, as in "a\xC3".
            EXPECT_TRUE(out.empty());
        }
    }
}

// The conversion into a kept string replaces whatever the string held; malformed input leaves it
// empty.
TEST(Portable, Utf8IntoAKeptStringReplacesWhatItHeld)
{
    struct Case
    {
        std::string bytes;
        std::u16string wide;
        bool valid;
    } cases[] = {
        {"plain", u"plain", true},
        {"D\xC3\xBCnen \xF0\x9F\x98\x80", u"D\u00FCnen \U0001F600", true},
        {"", u"", true},
        {"a\xC3", u"", false},
        {"\xED\xA0\x80", u"", false},
        {"ok before \xFF", u"", false},
    };
    // The string is carried from case to case and starts out longer than any result, so leftovers
    // would show in the comparison.
    std::u16string kept = u"an earlier text, longer than every case here";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        bool ok = !c.valid;
        EXPECT_EQ(Utf8ToWideInto(c.bytes, kept, &ok), c.valid);
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(kept, c.wide);
        EXPECT_EQ(Utf8ToWideString(c.bytes), c.wide);
    }
}

TEST(Portable, WideRoundTrips)
{
    const std::string text = "D\xC3\xBCnen \xF0\x9F\x98\x80";
    bool ok = false;
    std::u16string w = Utf8ToWideString(text, &ok);
    EXPECT_TRUE(ok);
    // Five letters and a space take 6 units and the surrogate pair 2 more. The pair therefore
    // starts at index 6, where substr picks it up below.
    EXPECT_EQ(w.size(), 8u); // the emoji is a surrogate pair
    EXPECT_EQ(WideToUtf8String(w, &ok), text);
    EXPECT_TRUE(ok);
    EXPECT_EQ(WideToU32(w, &ok), U"D\u00FCnen \U0001F600");
    EXPECT_EQ(U32ToWide(U"\U0001F600", &ok), w.substr(6));

    std::u16string lone = u"a";
    lone.push_back(char16_t(0xD800));
    EXPECT_EQ(WideToUtf8String(lone, &ok), "");
    EXPECT_FALSE(ok);
    // 0x110000 is one past the highest code point, so UTF-8 has no form for it.
    EXPECT_TRUE(U32ToUtf8(std::u32string(1, char32_t(0x110000)), &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(CStrToWide(nullptr, &ok).empty());
    // A null C string counts as empty text rather than as an error.
    EXPECT_TRUE(ok);
}

TEST(Portable, ConversionsIntoKeptTextAndBuffersGiveTheStrictResults)
{
    // The last input is given its length, 10, because a plain literal would end at the zero inside
    // it.
    const std::string inputs[] = {"",
                                  "plain",
                                  "D\xC3\xBCnen \xF0\x9F\x98\x80",
                                  "\x80",
                                  "a\xC3",
                                  "\xC0\xAF",
                                  "\xED\xA0\x80",
                                  "\xFF",
                                  std::string("nul\0inside", 10)};
    for (const std::string& bytes : inputs)
    {
        bool ok = false;
        const std::u16string strict = Utf8ToWideString(bytes, &ok);
        std::u16string kept = u"kept ";
        EXPECT_EQ(AppendUtf8AsWide(bytes, kept), ok) << bytes;
        // An append that fails must leave the earlier text alone, without any part of the bad
        // input.
        EXPECT_EQ(kept, ok ? u"kept " + strict : u"kept ") << bytes;

        // Exactly room for the text and its terminator, then one unit less.
        std::u16string buffer(strict.size() + 2, u'x');
        const size_t fits = Utf8ToWideBuffer(bytes, buffer.data(), strict.size() + 1);
        EXPECT_EQ(fits, ok ? strict.size() + 1 : 0u) << bytes;
        if (ok)
        {
            EXPECT_EQ(buffer, strict + u'\0' + u'x') << bytes;
        }
        buffer.assign(strict.size() + 2, u'x');
        // One unit short, the conversion must refuse before it writes anything. For malformed
        // input strict is empty, so the capacity offered is 0.
        EXPECT_EQ(Utf8ToWideBuffer(bytes, buffer.data(), strict.size()), 0u) << bytes;
        EXPECT_EQ(buffer, std::u16string(strict.size() + 2, u'x')) << "left untouched: " << bytes;

        if (ok)
        {
            std::string narrow = "kept ";
            EXPECT_TRUE(AppendWideAsUtf8(strict, narrow));
            EXPECT_EQ(narrow, "kept " + bytes);
        }
    }
    // A high and a low surrogate are each tried between two letters, so neither can form a pair,
    // and the "a" before them must not be appended either.
    for (const char16_t bad : {char16_t(0xD800), char16_t(0xDC00)})
    {
        std::string narrow = "kept ";
        EXPECT_FALSE(AppendWideAsUtf8(std::u16string(u"a") + bad + u"b", narrow));
        EXPECT_EQ(narrow, "kept ") << "nothing of a text with a lone surrogate";
    }
}
