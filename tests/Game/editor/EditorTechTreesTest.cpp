// The world editor's technology-tree files: cells as texts (marks, levels, names, unknown
// resources, placeholders), lines of more than four cells, the last column, insertion and
// deletion with their renames, a tree written and read back, and the texts of the game and a mod.
#include "Source/Game/editor/EditorTechTrees.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/ModSystem.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
const std::map<std::string, Editor::SimpleResourceData>& KnownResources()
{
    // Built on the first call and kept until the program ends, so the pointers that Find hands out
    // remain valid in every test.
    static const std::map<std::string, Editor::SimpleResourceData> s_known = [] {
        std::map<std::string, Editor::SimpleResourceData> known;
        // These two are the only known resources; names such as "gold" or "unknown" in the tests
        // stand for ones the lookup does not find.
        for (const char* name : {"iron_bar", "coal"})
        {
            known[name].name = name;
            known[name].title = std::string("Title of ") + name;
        }
        return known;
    }();
    return s_known;
}

// The lookup passed to the tree reader. Null means that the resource is unknown, and the reader
// then leaves it out of the cell.
const Editor::SimpleResourceData* Find(const std::string& name)
{
    const auto found = KnownResources().find(name);
    return found == KnownResources().end() ? nullptr : &found->second;
}

// The fields of a cell as one text.
std::string Describe(const EditorTechTreeCell& cell)
{
    // The position is written as column, then row, both counted from 0, while the names of
    // placeholders count from 1.
    std::string text = cell.name + "@" + std::to_string(cell.column) + "," + std::to_string(cell.row);
    if (cell.placeholder)
        text += " placeholder";
    if (cell.up)
        text += " up";
    if (cell.down)
        text += " down";
    // Linking on to the next column is the usual state, so the text mentions only its absence.
    if (!cell.forward)
        text += " stop";
    // Level 0 means that the cell has no level and is not mentioned.
    if (cell.level)
        text += " level=" + std::to_string(cell.level);
    for (const EditorTechTreeItem& item : cell.resources)
        text += " +" + item.name;
    return text;
}

// Keeps the order in which the tree stores its cells, which is not always the order of their
// positions: inserted columns are appended at the end.
std::vector<std::string> DescribeTree(const EditorTechTreeFile& tree)
{
    std::vector<std::string> out;
    for (const EditorTechTreeCell& cell : tree.cells)
        out.push_back(Describe(cell));
    return out;
}

// Reads a whole tree text with the fixed lookup, so these tests need neither files nor an editor.
EditorTechTreeFile Tree(const std::string& text)
{
    EditorTechTreeFile tree;
    EditorTechTrees::ReadTree(text, tree, &Find);
    return tree;
}

// Loose files on disk are those of the test's folder.
class DiskEngine : public FakeImageEngine
{
public:
    bool IsFileExistInFS(const char16_t* path) override { return FakeFileEngine::IsFileExist(path); }
};

// Runs in a folder of its own that holds the data files.
class TechTreeFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine is set first because the steps after it and the tests themselves may ask it
        // for files.
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        // The tests use relative paths such as "data/...", which from here on lead into the
        // temporary folder.
        std::filesystem::current_path(dir.Path());
        // The mod list and the open mod are static and outlive a test, so they are reset here and
        // again at the end.
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
    }
    void TearDown() override
    {
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        // Leaves the temporary folder before the fixture's members, the folder object among them,
        // are destroyed.
        std::filesystem::current_path(m_previous);
        // The engine is a member of this fixture, so its address must not stay registered after
        // the test.
        engSetEngine(nullptr);
    }

    DiskEngine engine;
    testsupport::TempDir dir;

private:
    std::filesystem::path m_previous;
};
} // namespace

TEST(TechTreeCellsTest, EachCellTextGivesItsCell)
{
    // Marks come first ("<" up, ">" down, "!" no link onward), then "level:n", then "|" and the
    // name, then the resources after commas. Each mark is taken once: the second "<" of "<<" falls
    // into the name, giving "<a". In "level:2forge" no "|" ends the number, so it becomes part of
    // the name and the level stays 0. A text without a comma is a placeholder but keeps its marks,
    // as "<!" shows. An unknown resource is dropped, yet "|forge,unknown" remains a real cell.
    const struct
    {
        const char* text;
        const char* cell;
    } cases[] = {
        {"<!level:3|forge,iron_bar,coal", "forge@1,2 up stop level=3 +iron_bar +coal"},
        {"  >|mill,coal,unknown  ", "mill@1,2 down +coal"},
        {"|forge,unknown", "forge@1,2"},
        {"forge", "empty_2_3@1,2 placeholder"},
        {"|forge", "empty_2_3@1,2 placeholder"},
        {"", "empty_2_3@1,2 placeholder"},
        {"<!", "empty_2_3@1,2 placeholder up stop"},
        {"<<|a,coal", "<a@1,2 up +coal"},
        {"!>!<|a,coal", "!a@1,2 up down stop +coal"},
        {"level:2forge,coal", "2forge@1,2 +coal"},
        {"level:|x,coal", "x@1,2 +coal"},
        {"level:7|x|y,,coal", "xy@1,2 level=7 +coal"},
        {"a,coal,,iron_bar", "a@1,2 +coal +iron_bar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(EditorTechTrees::ReadCell(c.text, 1, 2, &Find)), c.cell) << '"' << c.text << '"';
    // The item's title comes from the record that the lookup returned, since the cell text holds
    // the name alone.
    const EditorTechTreeCell cell = EditorTechTrees::ReadCell("|forge,iron_bar", 0, 0, &Find);
    ASSERT_EQ(cell.resources.size(), 1u);
    EXPECT_EQ(cell.resources[0].title, "Title of iron_bar");
    // Column 3 and row 1 give "empty_4_2", because placeholder names count from 1.
    EXPECT_EQ(EditorTechTrees::ReadCell("x", 3, 1, &Find).title, "empty_4_2") << "a placeholder's title is its name";
    EXPECT_TRUE(EditorTechTrees::HasItemNamed(cell.resources, "iron_bar"));
    EXPECT_FALSE(EditorTechTrees::HasItemNamed(cell.resources, "coal"));
}

TEST(TechTreeCellsTest, ATreeHoldsUpToFourRowsAndItsLastColumnLinksToNone)
{
    // Each line is a column and each ";" starts the next row. The first line has six cells, of
    // which e and f are dropped at the limit of four rows. The line ends are mixed on purpose:
    // both "\r\n" and "\n" end a column.
    const EditorTechTreeFile tree = Tree("|a,coal;|b,coal;|c,coal;|d,coal;|e,coal;|f,coal\r\n"
                                         "\r\n"
                                         "|g,coal;x\n"
                                         "|h,coal;|i,coal\n");
    EXPECT_EQ(tree.columns, 4) << "the empty line is a column; the line feed at the end adds none";
    EXPECT_EQ(tree.rows, 4);
    EXPECT_EQ(DescribeTree(tree),
              (std::vector<std::string>{"a@0,0 +coal", "b@0,1 +coal", "c@0,2 +coal", "d@0,3 +coal",
                                        "empty_2_1@1,0 placeholder", "g@2,0 +coal", "empty_3_2@2,1 placeholder",
                                        "h@3,0 stop +coal", "i@3,1 stop +coal"}));
    // The row count follows the longest column, here two cells. A single column is also the last
    // one, so its cells do not link on.
    const EditorTechTreeFile shorter = Tree("|a,coal;|b,coal");
    EXPECT_EQ(shorter.columns, 1);
    EXPECT_EQ(shorter.rows, 2);
    EXPECT_EQ(DescribeTree(shorter), (std::vector<std::string>{"a@0,0 stop +coal", "b@0,1 stop +coal"}));
    const EditorTechTreeFile none = Tree("");
    EXPECT_EQ(none.columns, 0);
    EXPECT_TRUE(none.cells.empty());
}

TEST(TechTreeCellsTest, InsertingAndDeletingColumnsRenameThePlaceholders)
{
    // "x", "y" and "z" have no comma and become placeholders, so each column has one cell that
    // keeps its name and one that is renamed when it moves.
    EditorTechTreeFile tree = Tree("|a,coal;x\n|b,coal;y\n|c,coal;z\n");
    // Cells from column 1 onward move one to the right and their placeholders follow, "empty_2_2"
    // becoming "empty_3_2". The new column gets four placeholders, although the tree was read with
    // two rows.
    EditorTechTrees::InsertColumn(tree, 1);
    EXPECT_EQ(tree.columns, 4);
    EXPECT_TRUE(tree.changed);
    EXPECT_EQ(DescribeTree(tree), (std::vector<std::string>{"a@0,0 +coal", "empty_1_2@0,1 placeholder", "b@2,0 +coal",
                                                            "empty_3_2@2,1 placeholder", "c@3,0 stop +coal",
                                                            "empty_4_2@3,1 placeholder stop",
                                                            "empty_2_1@1,0 placeholder", "empty_2_2@1,1 placeholder",
                                                            "empty_2_3@1,2 placeholder", "empty_2_4@1,3 placeholder"}));
    // Three columns of two cells fill indices 0 to 5, so the inserted cells start at 6.
    for (size_t i = 6; i < tree.cells.size(); ++i)
        EXPECT_TRUE(tree.cells[i].changed);
    // After the last column: the old last column links on, the new one links to none.
    EXPECT_EQ(tree.cells[4].forward, 0);
    // Index 4 is the cell "c", now in column 3. Inserting at 4, which equals the column count,
    // adds a column behind it.
    EditorTechTrees::InsertColumn(tree, 4);
    EXPECT_EQ(tree.cells[4].forward, 1);
    EXPECT_EQ(tree.cells.back().forward, 0);
    EXPECT_EQ(tree.columns, 5);

    EditorTechTreeFile three = Tree("|a,coal;x\n|b,coal;y\n|c,coal;z\n");
    // Removing the last column makes b's column the last, so its cells must lose their link
    // onward.
    EditorTechTrees::DeleteColumn(three, 2);
    EXPECT_EQ(three.columns, 2);
    EXPECT_EQ(DescribeTree(three), (std::vector<std::string>{"a@0,0 +coal", "empty_1_2@0,1 placeholder",
                                                             "b@1,0 stop +coal", "empty_2_2@1,1 placeholder stop"}));
    EditorTechTreeFile again = Tree("|a,coal;x\n|b,coal;y\n|c,coal;z\n");
    // Removing the first column moves the others left: "empty_2_2" becomes "empty_1_2", and c's
    // column is still the one that stops.
    EditorTechTrees::DeleteColumn(again, 0);
    EXPECT_EQ(DescribeTree(again), (std::vector<std::string>{"b@0,0 +coal", "empty_1_2@0,1 placeholder",
                                                             "c@1,0 stop +coal", "empty_2_2@1,1 placeholder stop"}));
}

TEST(TechTreeCellsTest, ATreeIsWrittenInTheGrammarItIsReadIn)
{
    // Each line has three ";" because the tree has four rows. "magic" carries a "!" outside the
    // last column, which has to survive the round trip. The placeholders of the last column stop
    // as well but are written as empty texts without a mark.
    const std::string text = "level:1|basics,coal;<>|tools,iron_bar,coal;!|magic,coal;\r\n"
                             ";|mill,coal;;\r\n"
                             "!level:2|last,coal;;;\r\n";
    const EditorTechTreeFile tree = Tree(text);
    EXPECT_EQ(EditorTechTrees::FormatTree(tree), text);
    EXPECT_EQ(EditorTechTrees::FormatTree(Tree(EditorTechTrees::FormatTree(tree))), text);
    // What the grammar does not keep: an unknown resource, a technology without resources, marks
    // given twice, and the last column's missing "!".
    EXPECT_EQ(EditorTechTrees::FormatTree(Tree("|a,coal,gold;|b;<<|c,coal\n|d,coal\n")),
              "|a,coal;;<|<c,coal\r\n!|d,coal;;\r\n");
}

TEST_F(TechTreeFilesTest, ChangedTreesAreWrittenAndReadBack)
{
    dir.Write("data/default_techtree.csv", "|a,coal;|b,coal\n|c,coal\n");
    dir.Write("data/other_techtree.csv", "|x,coal\n");
    // The name lacks the "_techtree.csv" ending, so this file must not be counted among the trees.
    dir.Write("data/notes.csv", "|n,coal\n");
    WorldEditor editor;
    for (const char* name : {"coal", "iron_bar"})
    {
        // The position is taken before the entry is added, so it equals the index that the entry
        // is about to get.
        editor.resourceIndex.positions[name] = editor.resourceIndex.entries.size();
        editor.resourceIndex.entries.push_back(*Find(name));
    }
    editor.LoadTechTrees();
    ASSERT_EQ(editor.techTrees.size(), 2u);
    ASSERT_EQ(editor.techTreeFiles.size(), 2u);
    // The order in which the two files were loaded is not assumed. The pointer leads into
    // editor.techTrees and is used to the end of the test, so that list must not be rebuilt in
    // between.
    EditorTechTreeFile* tree = &editor.techTrees[0];
    if (tree->file_name != "default_techtree.csv")
        tree = &editor.techTrees[1];
    EXPECT_TRUE(tree->on_disk);
    EXPECT_EQ(tree->columns, 2);
    // A second load leaves the trees as they are.
    tree->cells[0].name = "renamed";
    editor.LoadTechTrees();
    EXPECT_EQ(tree->cells[0].name, "renamed");

    // Only changed trees are written.
    editor.InsertTechTreeColumn(*tree, 2);
    EXPECT_TRUE(editor.SaveTechTrees());
    EXPECT_FALSE(tree->changed);
    for (const EditorTechTreeCell& cell : tree->cells)
        EXPECT_FALSE(cell.changed);
    // The tree still counts two rows, so the new column is written as a lone ";" despite its four
    // placeholders. "c" gets no "!" because its column is no longer the last.
    EXPECT_EQ(dir.Read("data/default_techtree.csv"), "|renamed,coal;|b,coal\r\n|c,coal;\r\n;\r\n");
    EXPECT_EQ(dir.Read("data/default_techtree.csv.bak"), "|a,coal;|b,coal\n|c,coal\n");
    // A rewrite would have put "!" before the cell and "\r\n" at the end, so the unchanged bytes
    // show that the file was not touched.
    EXPECT_EQ(dir.Read("data/other_techtree.csv"), "|x,coal\n");
    EditorTechTreeFile read;
    editor.ReadTechTreeFile(read, "default_techtree.csv");
    EXPECT_EQ(EditorTechTrees::FormatTree(read), dir.Read("data/default_techtree.csv"));

    // A file that cannot be read is an empty tree; a name that leaves the folder is not read.
    editor.ReadTechTreeFile(read, "none_techtree.csv");
    EXPECT_EQ(read.file_name, "none_techtree.csv");
    EXPECT_EQ(read.columns, 0);
    EXPECT_FALSE(read.on_disk);
    // This path leads to a file that exists, so the empty result comes from the name being refused
    // and not from a missing file.
    editor.ReadTechTreeFile(read, "../data/other_techtree.csv");
    EXPECT_TRUE(read.cells.empty());
}

TEST_F(TechTreeFilesTest, TextsComeFromTheGameAndThenTheOpenMod)
{
    // The last line ends before the "english" column and gives no text. "mill" stands before
    // "forge" in the file but comes after it in the result, which is in alphabetical order.
    dir.Write("lang/tech_locale.csv", "key;comment;english\nmill;x;Mill\nforge;;Forge\nshort;only\n");
    // The value is taken from the column headed "english" and the key from the first one, whatever
    // its heading. Here both are the first column, so the text is expected as "Anvil=Anvil".
    dir.Write("mods/smiths/lang/tech_locale.csv", "english;key\nAnvil;anvil\n");
    dir.Write("mods/plain/lang/tech_locale.csv", "key;en\nx;y\n");
    // Asks for the open mod on each call, so the same function serves all three settings.
    const auto describe = [] {
        std::vector<std::string> out;
        for (const Editor::KeyValModString& text : EditorTechTrees::ReadTexts(WorldEditor::GetOpenMod()))
            out.push_back(text.key + "=" + text.value + "/" + text.mod);
        return out;
    };
    EXPECT_EQ(describe(), (std::vector<std::string>{"forge=Forge/", "mill=Mill/"}));
    WorldEditor::SetOpenMod("smiths");
    EXPECT_EQ(describe(), (std::vector<std::string>{"Anvil=Anvil/smiths", "forge=Forge/", "mill=Mill/"}));
    // The heading "en" is not accepted for "english", so this mod adds nothing and the game's two
    // texts remain.
    WorldEditor::SetOpenMod("plain");
    EXPECT_EQ(describe(), (std::vector<std::string>{"forge=Forge/", "mill=Mill/"})) << "no english column";
    WorldEditor editor;
    editor.LoadTechTexts();
    EXPECT_EQ(editor.techTexts.size(), 2u);
}
