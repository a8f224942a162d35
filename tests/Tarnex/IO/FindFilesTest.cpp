// Wildcard matching of folder searches.
#include "Tarnex/src/IO/FindFiles.h"

#include <gtest/gtest.h>

// Runs FindFiles::Match over a table of patterns and names: case counts, a question mark takes
// exactly one character, a star takes any run including none, and the whole name must be used up.
TEST(FindFiles, WildcardMatch)
{
    struct Case
    {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    };
    // For "*ab" on "aab" the star must grow: taking nothing fails at the second a, taking one a
    // leaves "ab". "*a*b" fails on "xxaxxbc" because the c is left over.
    const Case cases[] = {
        {u"*.xml", u"Blocks.xml", true},
        {u"*.xml", u"blocks.XML", false},
        {u"b*.xml", u"Blocks.xml", false},
        {u"*", u"", true},
        {u"", u"", true},
        {u"?", u"", false},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"*a*b", u"xxaxxb", true},
        {u"*a*b", u"xxaxxbc", false},
        {u"a**", u"a", true},
        {u"*.*", u"noext", false},
        {u"level*.map", u"level12.map", true},
        {u"*ab", u"aab", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tarnex::FindFiles::Match(c.pattern, c.name), c.match)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
}
