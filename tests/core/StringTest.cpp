// Shared string operations.
#include "core/BaseString.h"

#include <gtest/gtest.h>

#include <cmath>

// Pins down how the shared string types split, copy, trim and convert text. Split appends its
// parts to the caller's vector and returns how many it added, while Tokenize returns a new vector
// and leaves out the empty piece after a last separator. Lookup and removal work on plain vectors
// of String and report a missing entry as -1 or false. Each test builds its own strings, so their
// order does not matter.
TEST(BaseString, SplitKeepsOrDropsEmptyParts)
{
    struct Case
    {
        const char* text;
        bool keepEmpty;
        std::vector<std::string> parts;
    } cases[] = {
        {"a,,b,", false, {"a", "b"}},
        {"a,,b,", true, {"a", "", "b", ""}},
        {"", false, {}},
        {"", true, {""}},
        {"abc", false, {"abc"}},
        {",", false, {}},
        {",", true, {"", ""}},
    };
    for (const Case& c : cases)
    {
        std::vector<String> out;
        int n = String(c.text).Split(',', out, 0, c.keepEmpty);
        // Stops the test on a wrong count, because the loop below indexes out by the expected
        // number of parts.
        ASSERT_EQ(n, static_cast<int>(c.parts.size())) << c.text;
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(std::string(out[i]), c.parts[i]) << c.text;
    }
}

TEST(BaseString, SplitAppendsAndReserves)
{
    std::vector<String> out{String("x")};
    // The result is 2, the parts added, although out then holds 3 with the "x" that was there
    // before.
    EXPECT_EQ(String("a b").Split(' ', out, 8), 2);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "x");
    EXPECT_GE(out.capacity(), 8u);
}

TEST(BaseString, WideSplit)
{
    std::vector<WString> out;
    EXPECT_EQ(WString(u"x;y").Split(u';', out), 2);
    EXPECT_EQ(out[1], u"y");
}

TEST(BaseString, TokenizeLikeLineReading)
{
    auto parts = Tokenize("a b  c", ' ');
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[2], "");
    EXPECT_EQ(parts[3], "c");
    EXPECT_EQ(Tokenize("a,,b,", ',').size(), 3u);
    EXPECT_TRUE(Tokenize("", ',').empty());
}

TEST(BaseString, CopiesEndAtFirstNul)
{
    // The explicit length 5 carries the zero byte and "cd" into the std::string; without it the
    // text would end at "ab".
    String withNul(std::string("ab\0cd", 5));
    String copy(withNul);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_TRUE(String("ab") == withNul);
    EXPECT_FALSE(withNul == String("ab\0x"));
}

TEST(BaseString, TrimAndTrimEnd)
{
    EXPECT_EQ(String("\"x\"").Trim('"'), "x");
    EXPECT_EQ(String("\"\"").Trim('"'), "");
    // The argument is a set of characters, so the mixed run at the end goes in whatever order it
    // stands, while the slash inside the path stays.
    EXPECT_EQ(String("data/dir/\\//").TrimEnd("/\\"), "data/dir");
    EXPECT_EQ(String().LastChar(), 0);
    EXPECT_EQ(String("ab").LastChar(), 'b');
}

TEST(BaseString, ToLowerOnlyAsciiLetters)
{
    String s("AbZ\xC9");
    s.ToLower();
    EXPECT_EQ(s, "abz\xC9");
}

TEST(BaseString, ToVec2f)
{
    EXPECT_EQ(String("3").ToVec2f(',', {7, 7}), vec2f(3, 3));
    EXPECT_EQ(String("3 4").ToVec2f(' '), vec2f(3, 4));
    // Only empty text gives the default. A single number fills both parts, and a part that is no
    // number, like "a" below, becomes 0.
    EXPECT_EQ(String("").ToVec2f(',', {7, 8}), vec2f(7, 8));
    EXPECT_EQ(String("1.5x").ToVec2f(','), vec2f(1.5f, 1.5f));
    EXPECT_EQ(String("a,2").ToVec2f(','), vec2f(0, 2));
    vec2f z = String("-0,-0").ToVec2f(',');
    // Minus zero compares equal to zero, so only the sign bit shows that it was turned into plain
    // zero.
    EXPECT_FALSE(std::signbit(z.x));
    EXPECT_FALSE(std::signbit(z.y));
}

TEST(StringVector, LookupRemoveJoin)
{
    std::vector<String> empty;
    EXPECT_EQ(StringVector::IndexOf(empty, "a"), -1);
    std::vector<String> v{String("a"), String(""), String("b")};
    EXPECT_TRUE(StringVector::Contains(v, "b"));
    EXPECT_EQ(StringVector::IndexOf(v, "B"), -1);
    EXPECT_EQ(JoinStrings(v, ';'), "a;;b");
    EXPECT_FALSE(RemoveString(v, "zz"));
    EXPECT_EQ(v.size(), 3u);
    // An empty string is an entry like the others: removing it turns "a;;b" into "a;b".
    EXPECT_TRUE(RemoveString(v, ""));
    EXPECT_EQ(JoinStrings(v, ';'), "a;b");
    EXPECT_EQ(JoinStrings(empty, ';'), "");
}
