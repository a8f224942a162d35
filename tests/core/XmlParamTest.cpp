// XML attribute syntax: booleans, numbers, percentages, ranges, vectors, lists, parameter paths
// and the name-indexed text map.
#include "core/XmlParam.h"
#include "core/ParamMap.h"

#include <gtest/gtest.h>
#include <limits>
#include <tinyxml.h>

namespace
{
// One element <e a="text"/>; the document lives as long as the fixture.
struct OneAttr
{
    // Owns the element that Node() returns, so that pointer is valid only as long as this fixture
    // lives.
    TiXmlDocument doc;
    explicit OneAttr(const char* text)
    {
        // The attribute is set through the API instead of being parsed from markup, so blanks and
        // odd characters in the text reach the reader exactly as the test wrote them.
        TiXmlElement e("e");
        e.SetAttribute("a", text);
        // InsertEndChild stores a copy, so the local element may go out of scope here.
        doc.InsertEndChild(e);
    }
    const TiXmlElement* Node() const { return doc.RootElement(); }
};

// Parses a whole document, for tests that need nested elements. Pointers obtained through Root()
// belong to doc and end with it.
struct Doc
{
    TiXmlDocument doc;
    explicit Doc(const char* xml) { doc.Parse(xml); }
    const TiXmlElement* Root() const { return doc.RootElement(); }
};
} // namespace

// The word "true" counts in any letter case, but a trailing blank already makes it false, and so
// does "1".
TEST(XmlParam, Booleans)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    for (Case c : {Case{"true", true},
                   {"TRUE", true},
                   {"True", true},
                   {"1", false},
                   {"yes", false},
                   {"true ", false},
                   {"", false},
                   {"false", false}})
    {
        OneAttr x(c.text);
        // The default passed is the opposite of the expected value, so a reader that fell back to
        // it for unknown text would fail. "yes" must give false although the default is true.
        EXPECT_EQ(XmlParam::GetBool(x.Node(), "a", !c.expected), c.expected) << '"' << c.text << '"';
    }
    OneAttr x("true");
    EXPECT_TRUE(XmlParam::GetBool(x.Node(), "missing", true));
    EXPECT_FALSE(XmlParam::GetBool(nullptr, "a", false));
}

TEST(XmlParam, NumbersReadTheLeadingNumberAndZeroForText)
{
    struct Case
    {
        const char* text;
        int i;
        float f;
    };
    // Text that is present never yields the default 5: "abc" and "" give 0. The integer reader
    // stops at the first character that is no digit, so "3.75" gives 3 and "1e39" gives 1, while
    // "99999999999" is clamped to the largest int.
    for (Case c : {Case{"12", 12, 12.0f},
                   {"-7", -7, -7.0f},
                   {"  42", 42, 42.0f},
                   {"3.75", 3, 3.75f},
                   {"8px", 8, 8.0f},
                   {"abc", 0, 0.0f},
                   {"", 0, 0.0f},
                   {"99999999999", 2147483647, 1e11f},
                   // A number past the float range reads as the infinity of its sign.
                   {"inf", 0, std::numeric_limits<float>::infinity()},
                   {"-infinity", 0, -std::numeric_limits<float>::infinity()},
                   {"1e39", 1, std::numeric_limits<float>::infinity()},
                   {"-1e39", -1, -std::numeric_limits<float>::infinity()}})
    {
        OneAttr x(c.text);
        EXPECT_EQ(XmlParam::GetInt(x.Node(), "a", 5), c.i) << c.text;
        EXPECT_FLOAT_EQ(XmlParam::GetFloat(x.Node(), "a", 5.0f), c.f) << c.text;
    }
    OneAttr x("1");
    EXPECT_EQ(XmlParam::GetInt(x.Node(), "other", 5), 5);
    EXPECT_FLOAT_EQ(XmlParam::GetFloat(nullptr, "a", 2.5f), 2.5f);
}

TEST(XmlParam, Percentages)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // The percent sign decides whether the number counts. "25" has none and gives the default 100,
    // "%" has no number and gives 0, and text after the sign, as in "12.5%x", is ignored.
    for (Case c : {Case{"25%", 25.0f}, {"25", 100.0f}, {"%", 0.0f}, {"", 100.0f}, {"12.5%x", 12.5f}})
    {
        OneAttr x(c.text);
        EXPECT_FLOAT_EQ(XmlParam::GetPercent(x.Node(), "a", 100.0f), c.expected) << c.text;
    }
    OneAttr x("5%");
    EXPECT_FLOAT_EQ(XmlParam::GetPercent(x.Node(), "missing", 100.0f), 100.0f);
}

TEST(XmlParam, RangesAndVectors)
{
    struct Case
    {
        const char* text;
        vec2f range;
        vec2f xy;
    };
    const vec2f def(9, 9);
    // The range reader splits at dashes and copies a single number into both halves. The dash in
    // "-5" is therefore a separator and not a sign, giving (5, 5), and three parts as in "1-2-3"
    // give (0, 0). The pair reader splits at commas, so it keeps the sign of "-5", takes just the
    // leading 2 of "2-6" and ignores the third part of "1,2,3".
    for (Case c : {Case{"2-6", {2, 6}, {2, 2}},
                   {"4", {4, 4}, {4, 4}},
                   {"1-2-3", {0, 0}, {1, 1}},
                   {"", {0, 0}, {0, 0}},
                   {"-5", {5, 5}, {-5, -5}},
                   {"3,4", {3, 3}, {3, 4}},
                   {"7", {7, 7}, {7, 7}},
                   {"1,2,3", {1, 1}, {1, 2}},
                   {"2.5-3.5", {2.5f, 3.5f}, {2.5f, 2.5f}}})
    {
        OneAttr x(c.text);
        EXPECT_EQ(XmlParam::GetVec2f(x.Node(), "a", def), c.range) << c.text;
        EXPECT_EQ(XmlParam::GetXY(x.Node(), "a", def), c.xy) << c.text;
    }
    OneAttr x("1-2");
    // A missing attribute gives the default, unlike an empty one, which gives (0, 0) above.
    EXPECT_EQ(XmlParam::GetVec2f(x.Node(), "missing", def), def);
    EXPECT_EQ(XmlParam::GetXY(x.Node(), "missing", def), def);
}

TEST(XmlParam, Lists)
{
    // Pieces are trimmed, and the empty piece between the two adjacent commas is dropped, leaving
    // three.
    OneAttr padded(" a , b ,, c ");
    qoArray<String> list = XmlParam::GetStringList(padded.Node(), "a", ',');
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "a");
    EXPECT_EQ(list[1], "b");
    EXPECT_EQ(list[2], "c");

    // A piece made of blanks is kept and becomes "" after trimming, so emptiness is judged before
    // the trim. Swapping the two steps would shorten this list to two entries.
    OneAttr blank("a,   ,c");
    list = XmlParam::GetStringList(blank.Node(), "a", ',');
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], "");

    // The four numbers are defaults by position: two values given leave 3 and 4 in the last
    // places. A fifth value, as in the next list, is ignored.
    OneAttr ints("255|128");
    EXPECT_EQ(XmlParam::ReadIntList(ints.Node(), "a", 1, 2, 3, 4), (XmlIntQuad{255, 128, 3, 4}));
    OneAttr five(" 5 | 6 |7|8|9");
    EXPECT_EQ(XmlParam::ReadIntList(five.Node(), "a", 1, 2, 3, 4), (XmlIntQuad{5, 6, 7, 8}));
    EXPECT_EQ(XmlParam::ReadIntList(five.Node(), "none", 1, 2, 3, 4), (XmlIntQuad{1, 2, 3, 4}));

    // Hash lists drop empty pieces as well. The hashed text is held in lower case, which is why
    // "Orc" equals "ORC".
    OneAttr hashes("Goblin;;Orc");
    qoArray<HashString> h = XmlParam::GetHashList(hashes.Node(), "a", ';');
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].Text(), "goblin");
    EXPECT_EQ(h[1], HashString("ORC"));
    EXPECT_TRUE(XmlParam::GetHashList(nullptr, "a", ';').empty());
}

TEST(XmlParam, AttributesTextsAndWideTexts)
{
    // The two bytes C3 B6 are one UTF-8 character, so the wide reader must return the single unit
    // U+00F6 where the plain reader returns the bytes unchanged.
    OneAttr x("K\xC3\xB6nig");
    EXPECT_TRUE(XmlParam::HasAttribute(x.Node(), "a"));
    // Attribute names are case-sensitive, unlike the text of a boolean.
    EXPECT_FALSE(XmlParam::HasAttribute(x.Node(), "A"));
    EXPECT_EQ(XmlParam::GetString(x.Node(), "a", "d"), "K\xC3\xB6nig");
    EXPECT_EQ(XmlParam::GetString(x.Node(), "b", "d"), "d");
    EXPECT_EQ(XmlParam::GetWString(x.Node(), "a", u"d"), u"K\u00f6nig");
    EXPECT_EQ(XmlParam::GetWString(x.Node(), "b", u"d"), u"d");
}

TEST(XmlParam, ParameterPaths)
{
    Doc d(R"(<c>
        <params>
          <walk_speed value="2.5"/>
          <hp value="40"/>
          <no_value/>
          <armor value="30%"/>
          <flying value="True"/>
          <size value="1-2-3"/>
          <scale value="1,2,3"/>
          <span value="3-8"/>
          <offset value="4,-6"/>
          <tags value="a;;b ;c"/>
          <cells>1,2,3,4,5,6,7</cells>
          <kids><a/><b/><c/></kids>
        </params>
        <skin file="x.png"/>
      </c>)");
    const TiXmlElement* r = d.Root();
    // Slash and backslash both separate path parts, and empty parts from leading, doubled or
    // trailing separators are skipped. An empty path has no parts left and stands for the starting
    // element itself.
    EXPECT_TRUE(XmlParam::HasChild(r, "params/hp"));
    EXPECT_TRUE(XmlParam::HasChild(r, "params\\hp"));
    EXPECT_TRUE(XmlParam::HasChild(r, "//params//hp/"));
    EXPECT_TRUE(XmlParam::HasChild(r, ""));
    EXPECT_FALSE(XmlParam::HasChild(r, "params/mp"));
    EXPECT_EQ(XmlParam::FindByPath(r, "params\\hp"), XmlParam::FindByPath(r, "params/hp"));

    EXPECT_FLOAT_EQ(XmlParam::ReadFloat(r, "params/walk_speed", 1.0f), 2.5f);
    EXPECT_EQ(XmlParam::ReadInt(r, "params/hp", 1), 40);
    EXPECT_EQ(XmlParam::ReadInt(r, "params/mp", 7), 7);
    // An element without "value" reads as 0 / false / empty, not as the default.
    EXPECT_EQ(XmlParam::ReadInt(r, "params/no_value", 7), 0);
    EXPECT_FLOAT_EQ(XmlParam::ReadFloat(r, "params/no_value", 7.0f), 0.0f);
    EXPECT_FALSE(XmlParam::ReadBool(r, "params/no_value", true));
    EXPECT_EQ(XmlParam::ReadString(r, "params/no_value", "d"), "");
    // Here no element exists at the path, so the default applies, in contrast to the element
    // without "value" just above.
    EXPECT_EQ(XmlParam::ReadString(r, "params/missing", "d"), "d");
    EXPECT_TRUE(XmlParam::ReadBool(r, "params/flying", false));
    EXPECT_TRUE(XmlParam::ReadBool(r, "params/missing", true));

    // Percentages differ from the plain numbers: "40" without a sign and an element without
    // "value" both give the default instead of 0.
    EXPECT_FLOAT_EQ(XmlParam::ReadPercent(r, "params/armor", 100.0f), 30.0f);
    EXPECT_FLOAT_EQ(XmlParam::ReadPercent(r, "params/hp", 100.0f), 100.0f);
    EXPECT_FLOAT_EQ(XmlParam::ReadPercent(r, "params/no_value", 100.0f), 100.0f);

    const vec2f def(9, 9);
    EXPECT_EQ(XmlParam::ReadVec2(r, "params/span", def), vec2f(3, 8));
    EXPECT_EQ(XmlParam::ReadVec2(r, "params/hp", def), vec2f(40, 40));
    // Reading by path is stricter than reading the attribute directly. "1-2-3" gives the default
    // here, where GetVec2f gives (0, 0), and a missing "value" gives the default too.
    EXPECT_EQ(XmlParam::ReadVec2(r, "params/size", def), def);
    EXPECT_EQ(XmlParam::ReadVec2(r, "params/no_value", def), def);
    // The comma separates the parts, so the minus sign of -6 survives. Three parts, as in "1,2,3"
    // on the next line, give the default, where GetXY would take the first two.
    EXPECT_EQ(XmlParam::ReadXY(r, "params/offset", def), vec2f(4, -6));
    EXPECT_EQ(XmlParam::ReadXY(r, "params/scale", def), def);

    qoArray<String> tags = XmlParam::ReadStringList(r, "params/tags", ';');
    ASSERT_EQ(tags.size(), 3u);
    // This reader drops the empty piece but does not trim, so the blank after "b" stays, unlike in
    // GetStringList.
    EXPECT_EQ(tags[1], "b ");

    std::vector<TiXmlElement*> kids = XmlParam::ReadChildren(r, "params/kids");
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_STREQ(kids[2]->Value(), "c");
    EXPECT_TRUE(XmlParam::ReadChildren(r, "nothing").empty());

    // The numbers come from the element's text and not from a "value" attribute. Seven numbers
    // make two full triples, and the leftover 7 is dropped.
    std::vector<XmlIntTriple> cells = XmlParam::ReadIntTriples(r, "params/cells");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (XmlIntTriple{1, 2, 3}));
    EXPECT_EQ(cells[1], (XmlIntTriple{4, 5, 6}));
    // An element that holds child elements but no text gives no triples.
    EXPECT_TRUE(XmlParam::ReadIntTriples(r, "params/kids").empty());

    // The default covers both a missing attribute on a found element and a missing element.
    EXPECT_EQ(XmlParam::GetAttributeAt(r, "skin", "file", "d"), "x.png");
    EXPECT_EQ(XmlParam::GetAttributeAt(r, "skin", "other", "d"), "d");
    EXPECT_EQ(XmlParam::GetAttributeAt(r, "nothing", "file", "d"), "d");
    EXPECT_EQ(XmlParam::ReadInt(nullptr, "params/hp", 3), 3);
}

// Each part of a path is the first child element of exactly that name: text, comments and other
// elements before it are passed over, and a name that only starts the same does not match.
TEST(XmlParam, ParameterPathsTakeTheFirstElementOfEachExactName)
{
    // The elements before the first "params" are decoys: one name is a shorter prefix of it and
    // the other a longer variant. Their values 0 and 1 would show up if names were compared only
    // in part.
    Doc d(R"(<c>
        text
        <!-- a comment -->
        <param><v value="0"/></param>
        <params_old><v value="1"/></params_old>
        <params>
          <v value="2"/>
          <a><b><c><d><e><f value="6"/></e></d></c></b></a>
        </params>
        <params><v value="3"/><w value="4"/></params>
      </c>)");
    const TiXmlElement* r = d.Root();
    struct Case
    {
        const char* path;
        int value;
    };
    // The answer -1 means not found, which no value in the document equals. "params/w" gives it
    // because the search settles on the first "params" and does not go back to try the second,
    // which has the w.
    const Case cases[] = {
        {"params/v", 2},
        {"param/v", 0},
        {"params_old/v", 1},
        {"params/a/b/c/d/e/f", 6},
        {"\\params\\a/b//c/d\\e/f", 6},
        {"params/w", -1},
        {"par/v", -1},
        {"params/v/v", -1},
        {"paramsx/v", -1},
        {"params/a/b/x/d", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlParam::ReadInt(r, c.path, -1), c.value) << c.path;
    // A null path, like one made only of separators, returns the starting element.
    EXPECT_EQ(XmlParam::FindByPath(r, nullptr), r);
    EXPECT_EQ(XmlParam::FindByPath(r, "/"), r);
}

TEST(ParamMap, ReadsByNameOrTagAndKeepsSlots)
{
    Doc d(R"(<m><p name="Speed" v="3"/><p name="armor"/><hp v="9"/></m>)");
    ParamMap map;
    // A lookup before reading adds an empty slot that the read fills later.
    EXPECT_EQ(map.Get("speed"), "");
    // Get returns a reference that can be assigned through. No element is called "kept", so the
    // read must leave this entry alone.
    map.Get("kept") = "stay";
    // With false the key is the "name" attribute, with true it is the tag; the last argument names
    // the attribute that supplies the text.
    map.ReadMap(d.Root(), false, "v");
    EXPECT_EQ(map.Get("SPEED"), "3");
    EXPECT_EQ(map.Get("armor"), "");
    EXPECT_EQ(map.Get("kept"), "stay");
    EXPECT_EQ(map.Get(""), "9"); // the hp child has no name
    // Slot 0 was created by the first lookup of "speed", and the read filled it in place instead
    // of adding another, so slot positions stay stable.
    EXPECT_EQ(map.Slots()[0], "3");

    ParamMap byTag;
    byTag.ReadMap(d.Root(), true, "v");
    EXPECT_EQ(byTag.Get("hp"), "9");
    EXPECT_EQ(byTag.Get("p"), ""); // the second p overwrote the first
    // The size is taken after the lookups, since Get can add slots itself. Reading a null node
    // must then add nothing.
    size_t before = byTag.size();
    byTag.ReadMap(nullptr, true, "v");
    EXPECT_EQ(byTag.size(), before);
}
