// Splitting the one-line lists of data texts: every field kept as it stands, or the named entries
// trimmed with the empty ones left out; and the checks of a field's form that data loaders report.
#include "core/TextFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Fields = std::vector<std::string>;

// The number of fields is the number of separators plus one: "a;;c;" has three and gives four
// fields, and empty text still gives one empty field.
TEST(TextFieldsTest, FieldsAreKeptAsTheyStandEmptyOnesIncluded)
{
    const struct
    {
        const char* text;
        Fields fields;
    } cases[] = {
        {"a;b;c", {"a", "b", "c"}}, {"a;;c;", {"a", "", "c", ""}}, {" a ;b", {" a ", "b"}}, {"", {""}}, {";", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitFields(c.text, ';'), c.fields) << c.text;
}

// Trimming comes before the test for emptiness, so pieces made only of blanks vanish too: " ,
// ,a,," leaves just "a". Blanks inside an entry stay, as in "two words".
TEST(TextFieldsTest, EntriesAreTrimmedOfSpacesAndTabsAndEmptyOnesLeftOut)
{
    const struct
    {
        const char* text;
        Fields entries;
    } cases[] = {
        {"pick, axe ,\tsaw", {"pick", "axe", "saw"}},
        {" , ,a,,", {"a"}},
        {"two words, x", {"two words", "x"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTrimmed(c.text, ','), c.entries) << c.text;
}
// A field is bare when no blank or quote stands at its ends; blanks inside are fine. The number
// check looks past spaces and tabs around the field, so " -2\t" is an integer without being bare,
// but it does not look past quotes. An exponent needs digits: "1e" is no number.
TEST(TextFieldsTest, FieldChecksFindWhatEditorsLeaveAroundFieldsAndNumbers)
{
    const struct
    {
        const char* field;
        bool bare, number, integer;
    } cases[] = {
        {"dig", true, false, false},    {"", true, false, false},      {"\"dig\"", false, false, false},
        {"\tdig", false, false, false}, {"dig ", false, false, false}, {"two words", true, false, false},
        {"2", true, true, true},        {" -2\t", false, true, true},  {"0.75", true, true, false},
        {".5", true, true, false},      {"1e3", true, true, false},    {"+1.5E-2", true, true, false},
        {"1,5", true, false, false},    {"2kg", true, false, false},   {"\"1\"", false, false, false},
        {".", true, false, false},      {"1e", true, false, false},    {"-", true, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsBareField(c.field), c.bare) << "[" << c.field << "]";
        EXPECT_EQ(IsNumberField(c.field), c.number) << "[" << c.field << "]";
        // The second argument asks for an integer by its written form, not its value: "1e3" is
        // refused although it is a whole number.
        EXPECT_EQ(IsNumberField(c.field, true), c.integer) << "[" << c.field << "]";
    }
}
// Each end loses characters until one outside the set is met. The first case drops the quotes and
// semicolons but keeps the space after "mod:", and an empty set changes nothing.
TEST(TextFieldsTest, TrimCharsTakesTheSetFromBothEnds)
{
    const struct
    {
        const char* text;
        const char* set;
        const char* trimmed;
    } cases[] = {
        {"\"mod: lamps\";;", "; \"", "mod: lamps"},
        {"  a;b ;", "; ", "a;b"},
        {";;;", ";", ""},
        {"", ";", ""},
        {"  keep  ", "", "  keep  "},
        {"x\"y\"", "\"", "x\"y"},
    };
    for (const auto& c : cases)
    {
        // TrimChars edits its argument in place, so it needs a copy of the table's text.
        std::string text = c.text;
        TrimChars(text, c.set);
        EXPECT_EQ(text, c.trimmed) << c.text;
    }
}

// Unlike SplitFields, a separator at the end closes the last piece without opening another: "a|"
// gives one piece, while "|a" gives two and empty text none.
TEST(TextFieldsTest, WideTextsSplitKeepInnerEmptyPiecesButNoneAtTheEnd)
{
    using Pieces = std::vector<std::u16string>;
    const struct
    {
        const char16_t* text;
        Pieces pieces;
    } cases[] = {
        {u"a|b|c", {u"a", u"b", u"c"}},
        {u"a||c", {u"a", u"", u"c"}},
        {u"a|", {u"a"}},
        {u"|a", {u"", u"a"}},
        {u"", {}},
        {u"abc", {u"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitWideString(c.text, u'|'), c.pieces);
}

// A line feed ends a line and does not start a new one, so "\n" is one empty line and empty text
// is none. Carriage returns go wherever they stand: "a\rb\n" reads as "ab".
TEST(TextFieldsTest, TextLinesDropCarriageReturnsAndNoLineFollowsTheLastFeed)
{
    using Lines = std::vector<std::string>;
    const struct
    {
        const char* text;
        Lines lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}}, {"a\n\nb", {"a", "", "b"}}, {"a\rb\n", {"ab"}}, {"", {}}, {"\n", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}
} // namespace
