// Request values: what each kind converts to, failures that leave the output alone, deep copies,
// full pointers, and the request record's hashed name.
#include "framework/layout/engRequestParam.h"
#include "Tarnex/portable/Portable.h"
#include "framework/layout/engRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace
{
using P = engRequestParam;

// A short builder that keeps the case tables readable; the text goes in through FromTextC as a C
// string.
P TextValue(const char* text) { return P::FromTextC(text); }
// Taking a vector lets a row write its elements as a braced list, nested lists included.
P ListValue(std::vector<P> values) { return P::FromArray(values); }
// Goes through SetPointer on a default value, which fixes the kind outright: in C++ a raw pointer
// converts implicitly to bool, and a bool is a kind of its own here.
P PointerValue(void* p)
{
    P v;
    v.SetPointer(p);
    return v;
}
} // namespace

TEST(engRequestParam, ToIntByKind)
{
    struct IntCase
    {
        const char* what;
        P value;
        std::optional<int32_t> expected;
    };
    // Halves round toward positive infinity: 2.5 gives 3 but -2.5 gives -2, as floor(x + 0.5)
    // would. Values too large stop at INT32_MAX, for float and text alike, while NaN has no
    // integer and fails. Text must be a number to its end, so "12a" fails, yet "1.5" passes and
    // drops its fraction. A list converts only when it has a single element, through that
    // element's own conversion.
    const IntCase cases[] = {
        {"bool", P(true), 1},
        {"int", P(int32_t(-7)), -7},
        {"float 2.5 rounds up", P(2.5f), 3},
        {"float -2.5 rounds up", P(-2.5f), -2},
        {"float beyond the range", P(1e20f), INT32_MAX},
        {"float NaN", P(std::numeric_limits<float>::quiet_NaN()), std::nullopt},
        {"text 12", TextValue("12"), 12},
        {"text 1.5 is its leading integer", TextValue("1.5"), 1},
        {"text -3", TextValue("-3"), -3},
        {"text abc", TextValue("abc"), std::nullopt},
        {"text 12a", TextValue("12a"), std::nullopt},
        {"empty text", TextValue(""), std::nullopt},
        {"huge text", TextValue("99999999999999"), INT32_MAX},
        {"list of one", ListValue({TextValue("8")}), 8},
        {"list of two", ListValue({P(int32_t(1)), P(int32_t(2))}), std::nullopt},
        {"pointer", PointerValue(nullptr), std::nullopt},
        {"none", P(), std::nullopt},
    };
    for (const IntCase& c : cases)
    {
        // No row expects 12345, so finding it afterwards shows that nothing was written.
        int32_t out = 12345;
        const bool ok = c.value.ToInt(out);
        EXPECT_EQ(ok, c.expected.has_value()) << c.what;
        EXPECT_EQ(out, c.expected.value_or(12345)) << c.what << ": a failure leaves the output alone";
    }
}

TEST(engRequestParam, ToBoolByKind)
{
    struct BoolCase
    {
        const char* what;
        P value;
        std::optional<bool> expected;
    };
    // Text follows rules of its own: the words match in any case, "7" is true, but "-3" is false
    // although it is not zero. Unknown text such as "abc" succeeds with false, where ToInt fails
    // on it. Failure is left to lists of two, pointers and the empty value.
    const BoolCase cases[] = {
        {"int 0", P(int32_t(0)), false},
        {"int 5", P(int32_t(5)), true},
        {"float 0", P(0.0f), false},
        {"float 0.1", P(0.1f), true},
        {"text TRUE", TextValue("TRUE"), true},
        {"text False", TextValue("False"), false},
        {"text 7", TextValue("7"), true},
        {"text -3", TextValue("-3"), false},
        {"text abc", TextValue("abc"), false},
        {"list of one", ListValue({TextValue("true")}), true},
        {"list of two", ListValue({P(true), P(true)}), std::nullopt},
        {"pointer", PointerValue(nullptr), std::nullopt},
        {"none", P(), std::nullopt},
    };
    for (const BoolCase& c : cases)
    {
        // Starting from true makes the rows that expect false prove that the conversion wrote its
        // result.
        bool out = true;
        const bool ok = c.value.ToBool(out);
        EXPECT_EQ(ok, c.expected.has_value()) << c.what;
        if (c.expected)
        {
            EXPECT_EQ(out, *c.expected) << c.what;
        }
    }
}

TEST(engRequestParam, ToFloatAndToPointByKind)
{
    float f = 0;
    EXPECT_TRUE(TextValue("1.25").ToFloat(f));
    EXPECT_FLOAT_EQ(f, 1.25f);
    EXPECT_TRUE(P(int32_t(4)).ToFloat(f));
    EXPECT_FLOAT_EQ(f, 4.0f);
    // Sets a value that none of the conversions above produced, so that the failed one can be seen
    // to leave it alone.
    f = 9;
    EXPECT_FALSE(TextValue("1e3").ToFloat(f)) << "an exponent is not a number here";
    EXPECT_FLOAT_EQ(f, 9.0f);

    struct PointCase
    {
        const char* what;
        P value;
        std::optional<vec2f> expected;
    };
    // A single number fills both coordinates, so 3 becomes (3, 3). A list needs at least two
    // elements, converts each by its own kind and ignores the rest. The rules are narrower than
    // ToInt's: text has to begin with a digit, which rules out "-5", and a bool is refused.
    const PointCase cases[] = {
        {"int", P(int32_t(3)), vec2f(3, 3)},
        {"float", P(0.5f), vec2f(0.5f, 0.5f)},
        {"text 5", TextValue("5"), vec2f(5, 5)},
        {"text -5 does not start with a digit", TextValue("-5"), std::nullopt},
        {"list of two", ListValue({P(int32_t(1)), TextValue("2.5")}), vec2f(1, 2.5f)},
        {"list of three takes the first two", ListValue({P(1.0f), P(2.0f), P(3.0f)}), vec2f(1, 2)},
        {"list of one", ListValue({P(int32_t(1))}), std::nullopt},
        {"list with a text that is no number", ListValue({P(int32_t(1)), TextValue("x")}), std::nullopt},
        {"bool", P(true), std::nullopt},
    };
    for (const PointCase& c : cases)
    {
        // With {1, "x"} the first element converts and the second does not; the output must still
        // be (-1, -1), not a half-written (1, -1).
        vec2f out(-1, -1);
        const bool ok = c.value.ToPoint(out);
        EXPECT_EQ(ok, c.expected.has_value()) << c.what;
        EXPECT_EQ(out, c.expected.value_or(vec2f(-1, -1))) << c.what;
    }
}

TEST(engRequestParam, ToCellByKind)
{
    struct CellCase
    {
        const char* what;
        P value;
        std::optional<vec2i> expected;
    };
    // Text is read more loosely here than by ToInt: "12abc" gives 12 from its leading digits, but
    // a leading sign or letter fails. Floats round as in ToInt, so the list {"8", 1.4} gives (8,
    // 1).
    const CellCase cases[] = {
        {"int", P(int32_t(-4)), vec2i(-4, -4)},
        {"float rounds half up", P(2.5f), vec2i(3, 3)},
        {"negative float rounds half up", P(-2.5f), vec2i(-2, -2)},
        {"float NaN", P(std::numeric_limits<float>::quiet_NaN()), std::nullopt},
        {"text of digits", TextValue("17"), vec2i(17, 17)},
        {"text 12 then letters", TextValue("12abc"), vec2i(12, 12)},
        {"text beginning with a letter", TextValue("a12"), std::nullopt},
        {"text beginning with a sign", TextValue("-3"), std::nullopt},
        {"empty text", TextValue(""), std::nullopt},
        {"cell list", P::FromCell(vec2i(5, -6)), vec2i(5, -6)},
        {"list of texts and floats", ListValue({TextValue("8"), P(1.4f)}), vec2i(8, 1)},
        {"list of three takes the first two", ListValue({P(int32_t(1)), P(int32_t(2)), P(int32_t(3))}), vec2i(1, 2)},
        {"list of one", ListValue({P(int32_t(1))}), std::nullopt},
        {"list whose second is no number", ListValue({P(int32_t(1)), TextValue("y")}), std::nullopt},
        {"list whose first is a pointer", ListValue({PointerValue(nullptr), P(int32_t(1))}), std::nullopt},
        {"bool", P(true), std::nullopt},
        {"pointer", PointerValue(nullptr), std::nullopt},
        {"none", P(), std::nullopt},
    };
    for (const CellCase& c : cases)
    {
        // A start value no row expects; it also exposes a list whose first element was written
        // before the second failed.
        vec2i out(-99, -99);
        const bool ok = c.value.ToCell(out);
        EXPECT_EQ(ok, c.expected.has_value()) << c.what;
        EXPECT_EQ(out, c.expected.value_or(vec2i(-99, -99))) << c.what;
    }
}

TEST(engRequestParam, GetChildrenAppendsTheElementsOfAListOnly)
{
    struct ChildrenCase
    {
        const char* what;
        P value;
        bool isList;
    };
    // An empty list still answers true and appends nothing, which sets it apart from a value that
    // is no list. Text with a comma is not split into elements.
    const ChildrenCase cases[] = {
        {"list of two", ListValue({P(int32_t(1)), P::FromCell(vec2i(2, 3))}), true},
        {"empty list", ListValue({}), true},
        {"int", P(int32_t(1)), false},
        {"text", TextValue("1,2"), false},
        {"none", P(), false},
    };
    for (const ChildrenCase& c : cases)
    {
        // One element is there beforehand, so a call that replaced the contents instead of
        // appending would show.
        std::vector<P> out{TextValue("kept")};
        EXPECT_EQ(c.value.GetChildren(out), c.isList) << c.what;
        // Stops the test on a wrong size, because the loop below uses positions in out to index
        // the value's children. A list of two must give 1 + 2 = 3.
        ASSERT_EQ(out.size(), 1 + (c.isList ? c.value.GetChildCount() : 0)) << c.what;
        std::string first;
        EXPECT_TRUE(out[0].ToString(first));
        EXPECT_EQ(first, "kept") << c.what << ": what out held stays in front";
        // Position 0 holds the element kept from before, so out[i] pairs with child i - 1. The
        // pairs are compared by their text form.
        for (size_t i = 1; i < out.size(); ++i)
        {
            std::string got, want;
            EXPECT_TRUE(out[i].ToString(got));
            EXPECT_TRUE(c.value.GetChild(i - 1).ToString(want));
            EXPECT_EQ(got, want) << c.what;
        }
    }
}

TEST(engRequestParam, ToStringByKind)
{
    struct StringCase
    {
        const char* what;
        P value;
        std::optional<std::string> expected;
    };
    // A whole float prints without decimals, others with six. Nested lists share the one
    // separator, so the nesting cannot be recovered from the text. A single pointer element fails
    // the whole list, while an empty list succeeds with empty text.
    const StringCase cases[] = {
        {"bool", P(false), "false"},
        {"int", P(int32_t(-12)), "-12"},
        {"whole float", P(3.0f), "3"},
        {"float", P(0.25f), "0.250000"},
        {"text", TextValue("Привет"), "Привет"},
        {"list", ListValue({P(int32_t(1)), P(int32_t(2)), TextValue("x")}), "1|2|x"},
        {"list in a list is flattened", ListValue({P(int32_t(1)), ListValue({P(int32_t(2)), P(int32_t(3))})}), "1|2|3"},
        {"empty list", ListValue({}), ""},
        {"list with a pointer", ListValue({P(int32_t(1)), PointerValue(nullptr)}), std::nullopt},
        {"pointer", PointerValue(nullptr), std::nullopt},
        {"none", P(), std::nullopt},
    };
    for (const StringCase& c : cases)
    {
        // Both widths run on the same row and must agree on success and on content. For the list
        // with a pointer, the "1" already converted must not reach the output.
        std::string narrow = "untouched";
        std::u16string wide = u"untouched";
        EXPECT_EQ(c.value.ToString(narrow), c.expected.has_value()) << c.what;
        EXPECT_EQ(c.value.ToWString(wide), c.expected.has_value()) << c.what;
        EXPECT_EQ(narrow, c.expected.value_or("untouched")) << c.what;
        EXPECT_EQ(wide, Utf8ToWideString(c.expected.value_or("untouched"))) << c.what;
    }
}

TEST(engRequestParam, KeepsFullPointersAndCopiesDeeply)
{
    // An address above 4 GiB survives storing and copying.
    void* high = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffe12345678ull));
    // This address needs more than 32 bits; cut to 32 it would come back as 0x12345678 and the
    // comparison would fail.
    P list = ListValue({PointerValue(high), P::FromCell(vec2i(4, -2))});
    P copy = list;
    EXPECT_EQ(copy.GetChild(0).GetPointer(), high);

    copy.AddChild(TextValue("extra"));
    EXPECT_EQ(list.GetChildCount(), 2u) << "the copy's elements are its own";
    vec2f cell;
    ASSERT_TRUE(list.GetChild(1).ToPoint(cell));
    EXPECT_EQ(cell, vec2f(4, -2));
    // A cell is held as a list of int elements, even though ToPoint reads them as floats.
    EXPECT_EQ(list.GetChild(1).GetChild(0).GetKind(), P::kInt);

    P text = TextValue("abc");
    SetText(text, "def");
    // Changes the kind after the text was set twice; ToString must go by the current kind and give
    // "5", not "def".
    text.SetInt(5);
    std::string out;
    ASSERT_TRUE(text.ToString(out));
    EXPECT_EQ(out, "5") << "a value of another kind leaves its text behind";
}

TEST(engRequest, HashesTheNameIgnoringCase)
{
    const engRequest a(nullptr, 1, "Play_Button", TextValue("click"));
    const engRequest b(nullptr, 1, "play_button", TextValue("click"));
    EXPECT_EQ(a.name.Hash(), b.name.Hash());
    // An empty name hashes to zero.
    EXPECT_EQ(engRequest(nullptr, 1, "", P()).name.Hash(), 0u);
    std::string text;
    ASSERT_TRUE(a.value.ToString(text));
    EXPECT_EQ(text, "click");
}
