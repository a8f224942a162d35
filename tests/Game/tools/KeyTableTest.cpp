// The key tables of the language files: keyed and keyless files with empty lines, spaces,
// trailing separators, repeated keys and a byte-order mark; entries by key with the defaults;
// files saved back byte for byte, and files that cannot be read or written.
#include "Source/Game/tools/KeyTable.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeFileEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using KeyRows = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Copies keys and cells in table order, so comparing two results checks the order of the entries
// too. The strings are copies, which lets callers pass a temporary table.
KeyRows RowsOf(const Editor::KeyTable& table)
{
    KeyRows rows;
    for (const Editor::KeyTable::Entry& entry : table.entries)
        rows.emplace_back(entry.key, entry.values);
    return rows;
}
} // namespace

TEST(KeyTableTest, FilesReadAsTheirEntries)
{
    struct Case
    {
        const char* what;
        std::string text;
        KeyRows rows;
    };
    // The header is an entry as well, under the name "key". In a keyless file that name is added
    // and the data lines are numbered from 1: "russian;english", an empty line and "a;b" give
    // "key" and "1".
    const Case cases[] = {
        {"keyed",
         "key;russian;english\r\nt1;a;b\r\nt2;c;d\r\n",
         {{"key", {"russian", "english"}}, {"t1", {"a", "b"}}, {"t2", {"c", "d"}}}},
        {"keyless, the empty line takes no number",
         "russian;english\n\na;b\n",
         {{"key", {"russian", "english"}}, {"1", {"a", "b"}}}},
        {"spaces around a data line", "key;english\n   t1;a b;c  \n", {{"key", {"english"}}, {"t1", {"a b", "c"}}}},
        {"a trailing separator adds no cell, two in a row give an empty one",
         "key;english\nt1;a;\nt2;;b\n",
         {{"key", {"english"}}, {"t1", {"a"}}, {"t2", {"", "b"}}}},
        {"a repeated key keeps its place and takes the last values",
         "key;en\nt1;a\nt2;b\nt1;c\n",
         {{"key", {"en"}}, {"t1", {"c"}}, {"t2", {"b"}}}},
        {"a byte-order mark before the header",
         "\xEF\xBB\xBFkey;english\nt1;a\n",
         {{"key", {"english"}}, {"t1", {"a"}}}},
        {"a header without cells leaves no key entry and the file keyed", "\nt1;a\n", {{"t1", {"a"}}}},
        {"a line of spaces only is empty", "russian\n   \nx\n", {{"key", {"russian"}}, {"1", {"x"}}}},
        {"a key alone", "key;en\nt1\n", {{"key", {"en"}}, {"t1", {}}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowsOf(Editor::ParseKeyTable(c.text)), c.rows) << c.what;
}

TEST(KeyTableTest, AMissingKeyIsAppendedWithTheDefaults)
{
    Editor::KeyTable table = Editor::ParseKeyTable("key;ru;en\nt1;a;b\n");
    // Parsing returns a new table, so the defaults are set afterwards; there are two of them,
    // which makes index 1 valid in the entry added below.
    table.defaults = {"?", "?"};
    EXPECT_EQ(table.Values("t1"), (std::vector<std::string>{"a", "b"}));
    // Values returns a reference into the table, so the assignment changes the new entry's second
    // cell and leaves the first at its default.
    table.Values("t9")[1] = "nine";
    EXPECT_EQ(RowsOf(table).back(), (KeyRows::value_type{"t9", {"?", "nine"}}));
    EXPECT_EQ(table.Find("T9"), nullptr) << "keys compare exactly";
}

TEST(KeyTableTest, FormattingWritesEveryEntryWithCrLf)
{
    // The key t2 has no cells but is still written with its separator; read again, "t2;" gives no
    // cells either.
    const Editor::KeyTable keyed = Editor::ParseKeyTable("key;ru;en\nt1;a;b\nt2\n");
    EXPECT_EQ(Editor::FormatKeyTable(keyed, false), "key;ru;en\r\nt1;a;b\r\nt2;\r\n");
    // The numbers given as keys while parsing are left out on writing, and the empty line is not
    // restored.
    const Editor::KeyTable keyless = Editor::ParseKeyTable("ru;en\na;b\n\nc;d\n");
    EXPECT_EQ(Editor::FormatKeyTable(keyless, true), "ru;en\r\na;b\r\nc;d\r\n");
}

TEST(KeyTableTest, AFileIsSavedBackByteForByteThroughItsTemporaryFile)
{
    // The engine is a local object set globally, so it has to be unset before the test returns.
    FileLayerEngineOver<FakeFileEngine> engine;
    engSetEngine(&engine);
    testsupport::TempDir dir;
    const std::string keyed = "key;russian;english\r\nt1;a;b\r\nt2;;d\r\n";
    dir.Write("lang/texts.csv", keyed);
    // Every file is there before the engine first lists the folder.
    const std::string keyless = "russian;english\r\na;b\r\n";
    dir.Write("lang/strings.csv", keyless);
    // A plain file in the place of a folder: no path below it can be created, which makes the last
    // save fail.
    dir.Write("blocked", "x");
    const Editor::KeyTable table = Editor::LoadKeyTable((dir / "lang/texts.csv"));
    // The header counts, so two data lines make three entries.
    ASSERT_EQ(table.entries.size(), 3u);
    Editor::SaveKeyTable((dir / "lang/copy.csv"), table, false);
    EXPECT_EQ(dir.Read("lang/copy.csv"), keyed);
    EXPECT_FALSE(std::filesystem::exists((dir / "lang/copy.csv.tmp")));

    // The argument is loaded completely before the save begins, so a file can be written over
    // itself.
    Editor::SaveKeyTable((dir / "lang/strings.csv"), Editor::LoadKeyTable((dir / "lang/strings.csv")), true);
    EXPECT_EQ(dir.Read("lang/strings.csv"), keyless);

    // A missing file reads as an empty table; a file that cannot be made is not written.
    EXPECT_TRUE(Editor::LoadKeyTable((dir / "lang/none.csv")).entries.empty());
    Editor::SaveKeyTable(dir / "blocked/texts.csv", table, false);
    EXPECT_EQ(dir.Read("blocked"), "x");
    engSetEngine(nullptr);
}
