// Text built without allocation: UTF-8 in, numbers, the capacity limit, and UTF-8 out.
#include "Source/Game/app/SignalSafeText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Feeds text into a fixed-capacity UTF-16 buffer and takes it out again as UTF-8 through
// EncodeUtf8(). Bad input becomes U+FFFD and text that does not fit is cut at a whole character,
// in both directions. A cut buffer stays closed to later appends until Clear(), which is why the
// table test clears it before each use.
TEST(SignalSafeText, DecodesUtf8AndReplacesWhatIsNotUtf8)
{
    struct Case
    {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"/home/p/Spiele", u"/home/p/Spiele"},
        {"Zwerge \xC3\xBC \xE2\x82\xAC", u"Zwerge \u00FC \u20AC"},
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},                     // cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // a surrogate written as UTF-8
    };
    auto text = std::make_unique<SignalSafeText>();
    for (const Case& c : cases)
    {
        text->Clear();
        text->Append(c.utf8);
        EXPECT_EQ(std::u16string(text->View()), c.wide) << c.utf8;
        char out[64];
        const size_t n = EncodeUtf8(c.wide, out, sizeof out);
        // The right side stops at the first zero byte, so equality shows that the terminator
        // stands exactly at the returned length.
        EXPECT_EQ(std::string(out, n), std::string(out));
        text->Clear();
        // For malformed input the round trip starts from the replaced text, so U+FFFD itself must
        // survive encoding and decoding.
        text->Append(std::string_view(out, n));
        EXPECT_EQ(std::u16string(text->View()), c.wide) << "round trip of " << c.utf8;
    }
}

TEST(SignalSafeText, Numbers)
{
    auto text = std::make_unique<SignalSafeText>();
    // The second argument is the number of digits, filled with leading zeros: 0x10 with 16 digits
    // gives 0000000000000010, and decimal 7 with 2 gives 07.
    text->AppendHex(0xC0000005u, 8);
    text->Append(" ");
    text->AppendHex(0x10, 16);
    text->Append(" ");
    text->AppendHex(0xFFFFFFFFFFFFFFFFull, 16);
    text->Append(" ");
    text->AppendDecimal(7, 2);
    text->Append(" ");
    text->AppendDecimal(0);
    text->Append(" ");
    text->AppendDecimal(18446744073709551615ull);
    EXPECT_EQ(std::u16string(text->View()), u"C0000005 0000000000000010 FFFFFFFFFFFFFFFF 07 0 18446744073709551615");
}

TEST(SignalSafeText, CutsAtItsCapacityWithoutSplittingAPair)
{
    auto text = std::make_unique<SignalSafeText>();
    // Leaves room for one unit, while the next character needs a surrogate pair of two.
    text->Append(std::u16string(SignalSafeText::kCapacity - 1, u'x'));
    text->Append(u"\U0001F600");
    EXPECT_EQ(text->Size(), SignalSafeText::kCapacity - 1) << "half a pair is never kept";
    EXPECT_EQ(text->View().back(), u'x');
    // One unit is still free, so "z" would fit. It is refused because the text has already been
    // cut.
    text->Append("z");
    EXPECT_EQ(text->Size(), SignalSafeText::kCapacity - 1) << "nothing follows a cut";
    text->Clear();
    text->Append("after a clear");
    EXPECT_EQ(std::u16string(text->View()), u"after a clear");

    // UTF-8 out: never a sequence cut in two, always terminated.
    char out[6];
    // Two letters and one three-byte euro sign make 5 bytes, and the terminator fills the sixth.
    // The second euro sign is dropped whole.
    EXPECT_EQ(EncodeUtf8(u"ab\u20AC\u20AC", out, sizeof out), 5u);
    EXPECT_EQ(std::string(out), "ab\xE2\x82\xAC");
    // The lone surrogate becomes the three bytes of U+FFFD: 1 + 3 + 1 = 5.
    EXPECT_EQ(EncodeUtf8(u"x\xD800y", out, sizeof out), 5u) << "an unpaired surrogate";
    EXPECT_EQ(std::string(out), "x\xEF\xBF\xBDy");
}
