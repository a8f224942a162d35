// Splitting the one-line lists of data texts: every field kept as it stands, or the named entries
// trimmed with the empty ones left out.
#include "core/TextFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Fields = std::vector<std::string>;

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
} // namespace
