// Text split into lines: every form an editor saves reads as the same lines and line numbers.
#include "core/TextLines.h"
#include "tests/support/TextForms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Each line with its number.
std::vector<std::pair<int, std::string>> Lines(std::string_view text)
{
    TextLines lines(text);
    std::vector<std::pair<int, std::string>> out;
    std::string_view line;
    while (lines.Next(line))
        out.emplace_back(lines.LineNumber(), std::string(line));
    return out;
}
} // namespace

TEST(TextLinesTest, EveryFormGivesTheSameLines)
{
    struct Case
    {
        std::string plain;
        std::vector<std::pair<int, std::string>> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {{1, "one"}}},
        {"one\n", {{1, "one"}}},
        {"one\ntwo", {{1, "one"}, {2, "two"}}},
        {"\n\nthree\n", {{1, ""}, {2, ""}, {3, "three"}}},
        {"a;b\n\n c \n", {{1, "a;b"}, {2, ""}, {3, " c "}}},
    };
    for (const Case& c : cases)
        for (const testsupport::TextForm& form : testsupport::TextForms(c.plain))
            EXPECT_EQ(Lines(form.bytes), c.lines) << form.name << ": " << c.plain;
}

TEST(TextLinesTest, OnlyAMarkInFrontAndACarriageReturnAtTheEndAreLeftOut)
{
    // A carriage return inside a line, or a second one before the line feed, is text; so is a mark
    // that is not in front of the first line.
    EXPECT_EQ(Lines("a\rb\r\r\n\xEF\xBB\xBF"
                    "c\r"),
              (std::vector<std::pair<int, std::string>>{{1, "a\rb\r"},
                                                        {2, "\xEF\xBB\xBF"
                                                            "c"}}));
    EXPECT_EQ(Lines("\xEF\xBB"), (std::vector<std::pair<int, std::string>>{{1, "\xEF\xBB"}}));
    EXPECT_EQ(Lines("\xEF\xBB\xBF"), (std::vector<std::pair<int, std::string>>{}));
}
