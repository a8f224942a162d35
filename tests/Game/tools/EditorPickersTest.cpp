// The editors' pickers: the order the grouped boxes list their groups in, the check list's column
// groups, and the named integer of a request's values.
#include "Source/Game/tools/EditorPickers.h"
#include "core/HashString.h"
#include "framework/layout/engRequestParam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EditorPickersTest, GroupsAreListedDescendingWithTheEmptyGroupLastAndKeepTheirEntriesOrder)
{
    using Groups = std::vector<std::pair<std::string, std::vector<size_t>>>;
    struct Case
    {
        const char* what;
        std::vector<std::string> groups;
        Groups shown;
    };
    const Case cases[] = {
        {"a, c, b", {"a", "c", "b", "c", "a"}, {{"c", {1, 3}}, {"b", {2}}, {"a", {0, 4}}}},
        {"the base game's empty group last", {"", "m1", "m2", "", "m1"}, {{"m2", {2}}, {"m1", {1, 4}}, {"", {0, 3}}}},
        {"byte-wise: upper case before lower", {"b", "B"}, {{"b", {0}}, {"B", {1}}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Editor::GroupsInShownOrder(c.groups), c.shown) << c.what;
}

TEST(EditorPickersTest, CheckListColumnGroups)
{
    struct Case
    {
        size_t options;
        int32_t columns;
        std::vector<size_t> starts;
    };
    const Case cases[] = {
        {5, 2, {0, 2, 4}}, // groups of 2, 2 and 1
        {1, 2, {0}},       {3, 4, {0, 1, 2}}, {6, 3, {0, 2, 4}}, {4, 1, {0}}, {0, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Editor::CheckListGroupStarts(c.options, c.columns), c.starts) << c.options << " in " << c.columns;
}

TEST(EditorPickersTest, ANamedIntegerIsReadFromIntegersFloatsAndTexts)
{
    std::map<uint32_t, engRequestParam> values;
    values[HashString("idx").Hash()] = engRequestParam(int32_t{7});
    values[HashString("half").Hash()] = engRequestParam(2.6f);
    values[HashString("text").Hash()] = engRequestParam(std::u16string(u"42"));
    values[HashString("word").Hash()] = engRequestParam(std::u16string(u"four"));
    struct Case
    {
        const char* name;
        bool found;
        int32_t value;
    };
    for (const Case& c : {Case{"idx", true, 7}, Case{"half", true, 3}, Case{"text", true, 42}, Case{"word", false, 0},
                          Case{"missing", false, 0}})
    {
        int32_t out = 0;
        EXPECT_EQ(GetNamedInt(values, c.name, out), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(out, c.value) << c.name;
        }
    }
}
