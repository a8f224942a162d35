// The craft tree: reading the table and its marks, the links, the quests that open its recipes,
// completing steps, the roots at a level's start and the repair after loading.
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

using recipetest::RecipeBookTest;

namespace
{
// Each test writes its own table for the planet type "moss" and builds the book from it. The
// checks then go through the cells, through the recipes the cells point at, and through what the
// book reports to the log or the services.
class CraftTreeTest : public RecipeBookTest
{
protected:
    void Tree(const std::string& rows)
    {
        services.mode = RecipeServices::kCraftTree;
        services.texts["params/planetType"] = "moss";
        Load(SimpleRecipes(10));
        dir.Write("data/moss_crafttree.csv", "c0;c1;c2;c3;c4\n" + rows);
        book->Init();
    }
    // Takes the column first, then the row. A missing cell is recorded as a failure and a static
    // spare entry is returned, so the test runs on without a null dereference. The spare is shared
    // by later calls and keeps whatever was written to it.
    VoduvTreeEntry& Cell(int32_t column, int32_t row)
    {
        VoduvTreeEntry* entry = book->GetVoduvTreeEntry(column, row);
        if (!entry)
        {
            ADD_FAILURE() << "no cell " << column << "," << row;
            static VoduvTreeEntry s_missing;
            return s_missing;
        }
        return *entry;
    }
};

TEST_F(CraftTreeTest, CellsReadTheirMarksAndCounts)
{
    // A cell names a product, optionally with "-count" and with "<" or ">" for links to the left
    // and right. The spaces around " p0-5 " are dropped and the count becomes 5. "<p1>" carries no
    // count and so gets 1.
    Tree(" p0-5 ;<p1>;p2>>;<p3>>;p4>\n"
         "p5;;;;\n");
    // The second line fills its first cell alone, yet columns 0 and 4 both hold two entries: an
    // empty cell keeps its place, so rows stay aligned across the columns.
    EXPECT_EQ(book->GetVoduvColumn(0).size(), 2u);
    EXPECT_EQ(book->GetVoduvColumn(4).size(), 2u);
    EXPECT_EQ(Cell(0, 0).count, 5);
    EXPECT_EQ(Cell(0, 0).recipe, &Named("r0"));
    EXPECT_EQ(Cell(1, 0).count, 1);
    EXPECT_TRUE(Cell(1, 0).linkLeft);
    EXPECT_TRUE(Cell(1, 0).linkRight);
    // Only the last ">" goes: the other stays in the name, which then matches nothing.
    EXPECT_EQ(Cell(2, 0).recipe, nullptr);
    EXPECT_EQ(Cell(3, 0).recipe, nullptr);
    EXPECT_TRUE(Cell(3, 0).linkLeft);
    // ">" in the last column links nowhere.
    EXPECT_TRUE(Cell(4, 0).linkRight);
    EXPECT_TRUE(Cell(4, 0).unlocks.empty());
    // The place is also written back into the recipe. p5 stands on the second line after the
    // header, which makes it row 1.
    EXPECT_EQ(Named("r4").voduvTreeColumn, 4);
    EXPECT_EQ(Named("r5").voduvTreeRow, 1);
    // The table has columns 0 to 4 and rows 0 to 1. One past either end, or a negative row, gives
    // null rather than a neighbouring cell.
    EXPECT_EQ(book->GetVoduvTreeEntry(5, 0), nullptr);
    EXPECT_EQ(book->GetVoduvTreeEntry(0, 2), nullptr);
    EXPECT_EQ(book->GetVoduvTreeEntry(0, -1), nullptr);
}

TEST_F(CraftTreeTest, AnEditorsByteOrderMarkAndWindowsLineEndsAreNotPartOfTheCells)
{
    services.mode = RecipeServices::kCraftTree;
    services.texts["params/planetType"] = "moss";
    Load(SimpleRecipes(10));
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows: joined to "c0", the last escape would read on into the header text.
    dir.Write("data/moss_crafttree.csv", "\xEF\xBB\xBF"
                                         "c0;c1;c2;c3;c4\r\np0-2;;;;<p4\r\np5;;;;\r\n");
    book->Init();
    EXPECT_EQ(Cell(0, 0).count, 2);
    // The last cell of a line keeps no carriage return: its name finds its recipe.
    EXPECT_EQ(Cell(4, 0).recipe, &Named("r4"));
    EXPECT_TRUE(Cell(4, 0).linkLeft);
    EXPECT_EQ(book->GetVoduvColumn(0).size(), 2u);
    EXPECT_TRUE(log.Containing("Data file").empty());
}

TEST_F(CraftTreeTest, TheTableTellsOnceTheLinesItCouldNotUse)
{
    using Reported = std::vector<std::pair<int, std::string>>;
    const std::string file = "Data file 'data/moss_crafttree.csv'";
    const std::string names = "product names of known resources in its cells";
    // A case compares the whole list of reports, so a second or differently worded message fails
    // too. An info is expected while some cell still finds a recipe, as p2 does below the quoted
    // line. With commas a line is one long cell that matches nothing, so no recipe is left and the
    // report is an error.
    const struct
    {
        const char* what;
        const char* rows;
        bool p0Read; // the first cell finds its recipe
        Reported says;
    } cases[] = {
        {"a spreadsheet's quotes",
         "\"p0\";\"p1\";;;\np2;;;;\n",
         false,
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 2 (expected cells without quotes or tabs "
                                       "around them)"}}},
        {"',' separators",
         "p0,p1,,,\np2,,,,\n",
         false,
         {{CoreServices::kError, file +
                                     " gives no cell with a recipe; 2 lines not used as written: lines 2, 3 "
                                     "(expected " +
                                     names + ")"}}},
        {"a tab after ';'",
         "p0;\tp1;;;\n",
         true,
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 2 (expected cells without quotes or tabs "
                                       "around them)"}}},
        {"a sixth cell",
         "p0;;;;;p5\n",
         true,
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 2 (expected at most 5 cells separated by "
                                       "';')"}}},
        {"an unknown name",
         "p0;nothing;;;\n",
         true,
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 2 (expected " + names + ")"}}},
        {"only the header", "", false, {{CoreServices::kError, file + " gives no cell with a recipe"}}},
        {"every line read", "p0-2;<p1;;;\n;;;;\np2;;;;\n", true, {}},
    };
    for (const auto& c : cases)
    {
        // The cases share one log, so a report left from the case before would be compared with
        // this one's expectation.
        log.Clear();
        Tree(c.rows);
        // Asks the book directly, not through the helper, because a table with just a header may
        // have no first cell and that must not count as a failure here. A missing cell and a cell
        // without a recipe are both taken as null.
        const VoduvTreeEntry* first = book->GetVoduvTreeEntry(0, 0);
        EXPECT_EQ(first ? first->recipe : nullptr, c.p0Read ? &Named("r0") : nullptr) << c.what;
        EXPECT_EQ(log.Containing("Data file"), c.says) << c.what;
    }
}

TEST_F(CraftTreeTest, LinksPassEmptyCellsAndACellWaitsForBothSources)
{
    // The link from p1 to p2 is marked at both ends, by "p1>" and by "<p2", and must still be
    // stored once. A Place holds the row first and then the column, the reverse of the helper's
    // arguments: {2, 0} is p3 in row 2 of column 0.
    Tree("p0;p1>;<p2;;\n"
         ";;;;\n"
         "p3;;;;\n");
    // The empty cell between p0 and p3 does not break the downward link.
    EXPECT_EQ(Cell(0, 0).unlocks, (std::vector<VoduvTreeEntry::Place>{{2, 0}}));
    EXPECT_EQ(Cell(2, 0).prerequisites.size(), 1u);
    EXPECT_EQ(Cell(1, 0).unlocks, (std::vector<VoduvTreeEntry::Place>{{0, 2}}));

    // Here p1 leads right to p2 and down to p4, and p0 leads down to p3. The link from p3 to p4 is
    // again marked at both ends, so p4 has two prerequisites and not three.
    Tree("p0;p1>;p2;;\n"
         "p3>;<p4;;;\n");
    // p4 is led to by p1 (down) and p3 (right).
    VoduvTreeEntry& target = Cell(1, 1);
    EXPECT_EQ(target.prerequisites.size(), 2u);
    Named("r1").enabled = true;
    // The list is handed to both calls without being cleared, so it gathers what they open in
    // order: r2 from the first, r4 from the second.
    std::vector<int32_t> opened;
    book->CompleteVoduvTreeStep(Named("r1").index, opened);
    EXPECT_TRUE(Named("r1").treeOpened);
    EXPECT_FALSE(Named("r4").enabled);
    Named("r3").enabled = true;
    book->CompleteVoduvTreeStep(Named("r3").index, opened);
    EXPECT_TRUE(Named("r4").enabled);
    // p1's own right link opened p2 at once; p4 waited for p3.
    EXPECT_EQ(opened, (std::vector<int32_t>{Named("r2").index, Named("r4").index}));
    // Outside the craft-tree mode nothing is completed.
    services.mode = RecipeServices::kTechTree;
    // Set to false by hand, so that the check after the call can tell whether the call marked the
    // step.
    Named("r0").treeOpened = false;
    book->CompleteVoduvTreeStep(Named("r0").index, opened);
    EXPECT_FALSE(Named("r0").treeOpened);
}

TEST_F(CraftTreeTest, OpeningARecipeStartsTheQuestItsProductAsks)
{
    struct Case
    {
        const char* resource;
        const char* title;
        std::vector<RecipeQuest::Require> kinds;
    };
    // The product's attributes choose the quest. A magic weapon asks for a cast spell and not for
    // crafting, an arrow for crafting alone, and armor for crafting and wearing. Equipment without
    // a class falls back to the plain item title. The product's own title follows the comma.
    const std::vector<Case> cases = {
        {R"(application="block")",
         "%VoduvAndBuildItemTitle,Thing",
         {RecipeQuest::Require::Craft, RecipeQuest::Require::BuildBlock}},
        {R"(application="equip" class="weapon" properties="magic")",
         "%UseMagicItemTitle,Thing",
         {RecipeQuest::Require::CastSpell}},
        {R"(application="equip" class="weapon" properties="arrow")",
         "%VoduvItemTitle,Thing",
         {RecipeQuest::Require::Craft}},
        {R"(application="equip" class="armor")",
         "%VoduvAndEquipItemTitle,Thing",
         {RecipeQuest::Require::Craft, RecipeQuest::Require::WearItemClass}},
        {R"(application="equip")", "%VoduvItemTitle,Thing", {RecipeQuest::Require::Craft}},
        {R"(application="food")", "%VoduvFoodTitle,Thing", {RecipeQuest::Require::Craft}},
        {R"(application="halfstuff")", "%VoduvItemTitle,Thing", {RecipeQuest::Require::Craft}},
    };
    for (const Case& c : cases)
    {
        // The services outlive a case, so without this the quests of earlier cases would be
        // counted with the new one.
        services.quests.clear();
        services.mode = RecipeServices::kCraftTree;
        services.texts["params/planetType"] = "moss";
        Load(R"(<recipe name="make" produce="thing" ingredients="stone-5"/>)",
             StandardResources() + "<resource name=\"thing\" title=\"Thing\" " + c.resource + "/>");
        // The cell names the product "thing", not the recipe "make" that produces it. Its count of
        // 3 returns below as the count of the quest's first requirement.
        dir.Write("data/moss_crafttree.csv", "h\nthing-3;;;;\n");
        book->Init();
        book->OpenVoduvTreeRecipe(Named("make").index);
        EXPECT_TRUE(Named("make").enabled);
        ASSERT_EQ(services.quests.size(), 1u) << c.resource;
        const RecipeQuest& quest = services.quests[0];
        EXPECT_EQ(quest.title, String(c.title)) << c.resource;
        EXPECT_EQ(quest.linkedRecipe, Named("make").index);
        EXPECT_EQ(quest.setting, 20);
        ASSERT_EQ(quest.requirements.size(), c.kinds.size()) << c.resource;
        for (size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(quest.requirements[i].kind, c.kinds[i]) << c.resource;
        EXPECT_EQ(quest.requirements[0].count, 3);
        // An open recipe is not opened again.
        book->OpenVoduvTreeRecipe(Named("make").index);
        EXPECT_EQ(services.quests.size(), 1u);
    }
}

TEST_F(CraftTreeTest, TheStartMarksOneRootPerColumnAndCoal)
{
    // The root of a column is its first filled cell, not necessarily row 0: column 1 is empty in
    // row 0, so p3 from row 1 becomes its root, while p1 below p0 does not.
    Tree("p0;;p2;;\n"
         "p1;p3;;;\n");
    book->PrepareLevelStart();
    EXPECT_TRUE(Named("r0").treeRoot);
    EXPECT_FALSE(Named("r1").treeRoot);
    EXPECT_TRUE(Named("r3").treeRoot);
    EXPECT_TRUE(Named("r2").treeRoot);
}

TEST_F(CraftTreeTest, TheRepairCompletesAtMostOneStepPerColumn)
{
    Tree("p0;;;;\n"
         "p1;;;;\n"
         "p2;;;;\n");
    // Two open steps with no running quest: only the first is completed by the repair.
    Named("r0").enabled = true;
    Named("r1").enabled = true;
    book->RepairAfterLoad();
    EXPECT_TRUE(Named("r0").treeOpened);
    EXPECT_FALSE(Named("r1").treeOpened);
    // A step whose quest still runs is passed over.
    services.activeRecipeQuests = {Named("r1").index};
    book->RepairAfterLoad();
    EXPECT_FALSE(Named("r1").treeOpened);
}
} // namespace
