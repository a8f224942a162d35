// Placeholder filling, number texts, durations and wide formatting.
#include "core/TextFormat.h"
#include "core/CoreServices.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the functions that turn values into text. Placeholders are filled by successive calls on
// the same string: each call takes the lowest number still present and replaces it wherever it
// occurs, so the order of the calls decides which value goes where. Durations take their unit
// texts from a localize hook shared through CoreServices, which the test that sets it has to clear
// again. The outline check uses a font that records its calls in place of one that draws.
TEST(TextFormat, PlaceholdersFillInArgumentOrder)
{
    std::string text = "%1 and %2, %1";
    ReplaceArgInt(text, 3);
    ReplaceArgInt(text, 5);
    EXPECT_EQ(text, "3 and 5, 3");

    std::string onlyTwo = "x%2y";
    EXPECT_EQ(ReplaceArg(onlyTwo, "v"), "xvy");

    // A value that is itself the placeholder is not replaced again.
    std::string twice = "%1-%1";
    EXPECT_EQ(ReplaceArg(twice, "%1"), "%1-%1");

    // "%1" matches the start of "%10": the 0 stays behind the value.
    std::string ten = "a%10b";
    EXPECT_EQ(ReplaceArg(ten, "Z"), "aZ0b");

    // "%1" beside "%10": both get the first value.
    std::string both = "%1 %10";
    EXPECT_EQ(ReplaceArg(both, "Q"), "Q Q0");

    std::string none = "no placeholder %";
    EXPECT_EQ(ReplaceArg(none, "v"), "no placeholder %");

    std::string nineteen = "%19";
    EXPECT_EQ(ReplaceArg(nineteen, "n"), "n9") << "%1 is found inside %19";
    std::string twenty = "%20";
    EXPECT_EQ(ReplaceArg(twenty, "n"), "n0") << "%2 is found inside %20";

    std::u16string wide = u"%2:%1";
    ReplaceArgW(wide, u"a");
    ReplaceArgIntW(wide, -7);
    EXPECT_EQ(wide, u"-7:a") << "the lowest placeholder present is filled first";

    std::string f = "%1|%2";
    ReplaceArgFloat(f, 2.0f);
    ReplaceArgFloat(f, 0.25f);
    EXPECT_EQ(f, "2|0.250000");
}

TEST(TextFormat, NumberTexts)
{
    // Only radix 10 writes a minus sign; in the others a negative value shows its 32 bits as
    // unsigned, so -1 in radix 16 is "ffffffff". A radix outside 2 to 36 gives empty text, as 1
    // and 37 do here.
    struct Case
    {
        int32_t value;
        int radix;
        const char* text;
    } cases[] = {{0, 10, "0"},
                 {-42, 10, "-42"},
                 {255, 16, "ff"},
                 {-1, 16, "ffffffff"},
                 {-1, 2, "11111111111111111111111111111111"},
                 {35, 36, "z"},
                 {5, 1, ""},
                 {5, 37, ""},
                 {INT32_MIN, 10, "-2147483648"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntToString(c.value, c.radix), c.text) << c.value << " radix " << c.radix;
        // The expected texts are plain ASCII, so widening them character by character gives the
        // right UTF-16.
        EXPECT_EQ(IntToWString(c.value, c.radix), std::u16string(c.text, c.text + std::strlen(c.text)));
    }
    EXPECT_EQ(UInt32ToString(0xFFFFFFFFu, 10), "4294967295");
    EXPECT_EQ(UInt64ToString(0xFFFFFFFFFFFFFFFFull, 16), "ffffffffffffffff");
    EXPECT_EQ(UInt64ToString(0, 2), "0");

    // Whole values are written without decimals, the others with six.
    EXPECT_EQ(FloatToText(2.0f), "2");
    EXPECT_EQ(FloatToText(-0.5f), "-0.500000");
    EXPECT_EQ(FloatToText(1.5f), "1.500000");
    EXPECT_EQ(FloatToText(-3.0f), "-3");
    EXPECT_EQ(FloatToText(1e10f), "10000000000");
}

// From 1000 up, the value is cut to one decimal, not rounded, and a zero decimal is dropped: 1999
// gives "1.9k" and 1099 gives "1k". Smaller values, negative ones included, are written in full.
TEST(TextFormat, Thousands)
{
    struct Case
    {
        int32_t value;
        const char* text;
    } cases[] = {{999, "999"},     {1000, "1k"},   {1099, "1k"},     {1100, "1.1k"}, {1500, "1.5k"},
                 {12345, "12.3k"}, {1999, "1.9k"}, {-5000, "-5000"}, {0, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;
}

namespace
{
// The text that FakeLocalize returns for "TimeString"; while it is empty the key counts as not
// found.
std::u16string s_localized;
std::u16string FakeLocalize(std::string_view key, bool* found)
{
    bool ok = key == "TimeString" && !s_localized.empty();
    if (found)
        *found = ok;
    return ok ? s_localized : std::u16string();
}
} // namespace

TEST(TextFormat, Durations)
{
    // At most two units are shown, so 3725 s, which is 1 h 2 min 5 s, loses its seconds. The space
    // belongs to the hour and minute texts, which is why those results end in one.
    struct Case
    {
        int32_t seconds;
        const char16_t* text;
    } cases[] = {{0, u"00s"},         {7, u"07s"},         {125, u"02m 05s"},
                 {3600, u"01h 00m "}, {3725, u"01h 02m "}, {36000, u"10h 00m "}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeString(c.seconds), c.text) << c.seconds;

    CoreServices::SetLocalize(FakeLocalize);
    // The empty part between the two commas is skipped, which leaves three texts for hours,
    // minutes and seconds. Their spaces are kept and separate the units in the result.
    s_localized = u"ч ,,м ,с";
    EXPECT_EQ(TimeString(125), u"02м 05с");
    s_localized = u"only,two";
    EXPECT_EQ(TimeString(125), u"02m 05s") << "fewer than three parts keep the defaults";
    // The hook outlives this test, so it is cleared to keep later ones on the default texts.
    CoreServices::SetLocalize(nullptr);
}

TEST(TextFormat, FormatWide)
{
    // "%s" takes wide text, "%hs" narrow text, as every caller passes them.
    EXPECT_EQ(FormatWide(u"%d-%s", 12, u"ab"), u"12-ab");
    // Narrow text is read as UTF-8, so its two bytes become one character. The literal is split
    // because "b" and "e" are hex digits and would otherwise join the escape before them.
    EXPECT_EQ(FormatWide(u"%s/%hs", u"\u00fcber",
                         "\xc3\xbc"
                         "ber"),
              u"\u00fcber/\u00fcber");
    // The value 2.25 lies exactly halfway and rounds to the even digit, 2.2; zeros then fill it up
    // to five characters.
    EXPECT_EQ(FormatWide(u"%05.1f", 2.25), u"002.2");
    // Text over the limit gives an empty result, not a shortened one.
    std::u16string big(5000, u'x');
    EXPECT_EQ(FormatWide(u"%s", big.c_str()), u"") << "longer than 4095 characters";
}

namespace
{
struct Point
{
    float x, y;
};
struct RecordingFont
{
    std::vector<std::pair<float, float>> calls;
    // Called by DrawTextOutline for each copy. The two numbers must arrive unchanged, and only the
    // position is recorded.
    void DrawText(const Point& p, const std::u16string&, float a, float b)
    {
        EXPECT_EQ(a, 0.5f);
        EXPECT_EQ(b, 2.0f);
        calls.emplace_back(p.x, p.y);
    }
};
} // namespace

TEST(TextFormat, OutlineDrawsFourDiagonalCopies)
{
    RecordingFont font;
    // An offset of 1 around (10, 20) gives the four corners. The vectors are compared element by
    // element, so the order of drawing is checked too.
    DrawTextOutline(font, Point{10, 20}, std::u16string(u"hi"), 0.5f, 2.0f, 1.0f);
    std::vector<std::pair<float, float>> expected = {{11, 21}, {9, 19}, {11, 19}, {9, 21}};
    EXPECT_EQ(font.calls, expected);
}
