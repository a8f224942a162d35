// The technology tree: reading the table and its titles, the links, research by node size,
// opening at the threshold, the start of a level, the saved record in its older layouts and the
// technology-state message in both directions.
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "framework/engLocal.h"
#include "tests/Game/items/RecipeTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>

using recipetest::RecipeBookTest;
using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// Runs a Reciper's technology tree from small tables and checks what becomes of nodes, recipes,
// log lines, saved bytes and network messages. Most tests call Tree, which loads ten plain
// recipes, throws away the nodes Init made, reads the given table and links it; Node then picks a
// node by row and level. A table line is a row and its ';' cells are the levels, so "d,p4" on the
// second line is node (1, 0). The service, log and folder helpers are shared by all steps of a
// test, so steps clear or overwrite them before measuring again. Nodes are fetched anew after a
// further Tree call.
class TechTreeTest : public RecipeBookTest
{
protected:
    // Recipes r0..r9 and a tree read from the table (no library nodes).
    void Tree(const std::string& table, int32_t mode = RecipeServices::kTechTree)
    {
        // The mode has to be in place before Init, which builds a tree of its own in the
        // technology mode.
        services.mode = mode;
        Load(SimpleRecipes(10));
        book->Init();
        // Init can leave nodes behind, such as the library node in row 0 that the building test
        // finds. Without the clearing, the first table line would not be row 0.
        book->ClearTechTree();
        book->ReadTechTable(table, "data/tt.csv");
        // Linking is a step of its own after reading, because a cell can lead to cells further
        // right or in later rows that must exist by then.
        book->LinkTechTree();
    }
    TechNode& Node(int32_t row, int32_t level)
    {
        TechNode* node = book->GetTechNode(row, level);
        if (!node)
        {
            // ADD_FAILURE marks the test as failed but does not stop it, and a reference has to be
            // returned. The static node takes the null's place, so a wrong place gives a message
            // instead of a crash.
            ADD_FAILURE() << "no node " << row << "," << level;
            static TechNode s_missing;
            return s_missing;
        }
        return *node;
    }
};

TEST_F(TechTreeTest, CellsReadTheirMarksLevelsKeysAndNames)
{
    // Tree has to work from no book at all: it calls Init on the book straight after Load, so Load
    // must supply one.
    book = nullptr;
    // The first line fills all four levels: a with both side links and blanks around it, b with a
    // required level, c with '!' in front, and a lone name. The second line has one cell, so
    // levels 1 to 3 of row 1 become empty nodes.
    Tree("  <a,p0>  ;level:3|b,p1,nothing;!level:c,p2;p3\n"
         "d,p4\n");
    // Every row adds a node to every level, short rows too.
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(book->GetTechLevel(level).size(), 2u);
    const TechNode& a = Node(0, 0);
    EXPECT_EQ(a.key.Text(), String("a"));
    EXPECT_TRUE(a.linkLeft);
    EXPECT_TRUE(a.linkRight);
    EXPECT_TRUE(a.linkDown);
    EXPECT_EQ(a.shown, 1);
    ASSERT_EQ(a.recipes.size(), 1u);
    EXPECT_EQ(a.recipes[0], &Named("r0"));
    EXPECT_TRUE(Named("r0").inTechTree);
    const TechNode& b = Node(0, 1);
    EXPECT_EQ(b.requiredLevel, 3);
    EXPECT_EQ(b.key.Text(), String("b"));
    // The cell lists p1 and "nothing"; a name without a known resource adds no recipe, so one is
    // left.
    EXPECT_EQ(b.recipes.size(), 1u);
    // "level:" without a bar only loses its six characters.
    const TechNode& c = Node(0, 2);
    EXPECT_EQ(c.requiredLevel, 0);
    // The leading '!' takes away the downward link, which a has without asking for it.
    EXPECT_FALSE(c.linkDown);
    EXPECT_EQ(c.key.Text(), String("c"));
    // A single part is a resource name: a node without key.
    const TechNode& d = Node(0, 3);
    EXPECT_TRUE(d.key.Text().empty());
    EXPECT_EQ(d.recipes.size(), 1u);
    EXPECT_TRUE(Node(1, 1).recipes.empty());
    // The recipe learns its place from the cell that names it: p4 stands in the second line, first
    // cell, hence index 1 and level 0.
    EXPECT_EQ(Named("r4").techIndex, 1);
    EXPECT_EQ(Named("r4").techLevel, 0);
    // Two rows and four levels exist, so row 2, level 4 and row -1 are just outside. They give
    // null, not a neighbouring node.
    EXPECT_EQ(book->GetTechNode(2, 0), nullptr);
    EXPECT_EQ(book->GetTechNode(0, 4), nullptr);
    EXPECT_EQ(book->GetTechNode(-1, 0), nullptr);
}

TEST_F(TechTreeTest, LinksSkipEmptyNodesAndNodesWaitForEveryPredecessor)
{
    Tree("a,p0>;;<x,p1;\n"
         "b,p2;;;\n"
         ";;;\n"
         "c,p3;;;\n");
    // Going right from a skips the empty cell at level 1 and reaches x at (0, 2); going down
    // reaches b at (1, 0).
    EXPECT_EQ(Node(0, 0).unlocks, (std::vector<TechNode::Place>{{0, 2}, {1, 0}}));
    // x links left to a as well as a right to x; the empty node in between takes part in nothing.
    EXPECT_EQ(Node(0, 2).unlocks, (std::vector<TechNode::Place>{{0, 0}}));
    // Row 2 is empty, so the downward link from b passes over it and ends at c in row 3.
    EXPECT_EQ(Node(1, 0).unlocks, (std::vector<TechNode::Place>{{3, 0}}));
    EXPECT_EQ(Node(3, 0).prerequisites, (std::vector<TechNode::Place>{{1, 0}}));

    // b and c lead to each other, so b waits for c as well as for a above it.
    Tree("a,p0;;;\nb,p1>;<c,p2;;\n");
    // Opening a meets only one of b's two predecessors; c at (1, 2) is still closed and keeps b
    // closed.
    book->OpenTechnology(&Node(0, 0));
    EXPECT_EQ(Node(1, 0).state, TechNode::kClosed);
    // A node with two predecessors opens up only once both are opened.
    Tree("a,p0;b,p1;;\nc,p2>;<d,p3;;\n");
    // d waits for b above it and for c on its left, whose '>' leads to it.
    TechNode& d = Node(1, 1);
    EXPECT_EQ(d.prerequisites.size(), 2u);
    book->OpenTechnology(&Node(0, 1));
    EXPECT_EQ(d.state, TechNode::kClosed);
    // OpenTechnology does not ask for c's own predecessors: a was never opened, yet opening c
    // completes d's pair.
    book->OpenTechnology(&Node(1, 0));
    EXPECT_EQ(d.state, TechNode::kAvailable);
    EXPECT_TRUE(Named("r3").enabled);
}

TEST_F(TechTreeTest, ResearchGrowsByNodeSizeAndOpensAtTheThreshold)
{
    Tree("two,p0,p1;six,p2,p3,p4,p5,p6,p7;;\n");
    book->MakeAvailable(&Node(0, 0), false);
    book->MakeAvailable(&Node(0, 1), false);
    Recipe& r0 = Named("r0");
    struct Case
    {
        int32_t crafted;
        float gain;
    };
    // The gain is 0.5 / (sqrt(crafted) x recipes in the node). With two recipes, the first craft
    // gives 0.5 / (1 x 2) = 0.25 and the fourth 0.5 / (2 x 2) = 0.125.
    for (const Case& c : {Case{1, 0.25f}, Case{4, 0.125f}})
    {
        // Research adds to what is there, so the progress goes back to zero to measure the gain of
        // this case alone.
        Node(0, 0).progress = 0.0f;
        r0.craftedCount = c.crafted;
        r0.AddResearch(false);
        EXPECT_FLOAT_EQ(Node(0, 0).progress, c.gain) << c.crafted;
    }
    Recipe& r2 = Named("r2");
    r2.craftedCount = 1;
    r2.AddResearch(false);
    EXPECT_FLOAT_EQ(Node(0, 1).progress, 0.125f); // six recipes divide by four
    r2.produceCount = 2;
    r2.AddResearch(true);
    // The progress rises from 0.125 by only 0.0625, half of the gain before, with the produce
    // count at 2 and the flag set.
    EXPECT_FLOAT_EQ(Node(0, 1).progress, 0.1875f);
    EXPECT_TRUE(r2.treeOpened);
    EXPECT_EQ(services.questEvents.back().first, 14);

    // Opening at 0.96, compared in single precision.
    Node(0, 0).progress = 0.71f;
    // The first craft adds 0.25, and 0.71f + 0.25f is exactly the float nearest to 0.96, about
    // 0.95999998. Compared with a double 0.96 it would fall just short and the node would stay
    // available.
    r0.craftedCount = 1;
    r0.AddResearch(false);
    EXPECT_EQ(Node(0, 0).state, TechNode::kOpened);
    // Opening fills the progress up to 1 instead of leaving it at the 0.96 that was reached.
    EXPECT_FLOAT_EQ(Node(0, 0).progress, 1.0f);
    Node(0, 1).progress = 0.5f;
    r2.craftedCount = 1;
    r2.produceCount = 1;
    r2.AddResearch(false);
    // 0.5 plus 0.125 is 0.625, still below the threshold, so the node does not open.
    EXPECT_EQ(Node(0, 1).state, TechNode::kAvailable);

    // Outside the technology-tree modes nothing is researched.
    services.mode = RecipeServices::kCraftTree;
    const float before = Node(0, 1).progress;
    r2.AddResearch(false);
    EXPECT_EQ(Node(0, 1).progress, before);
}

TEST_F(TechTreeTest, PendingResearchCountsTheQueuedCrafts)
{
    Tree("two,p0,p1;;;\n");
    // The queued crafts are counted as the first and second of the recipe, each with its own
    // smaller gain, about 0.25 + 0.177 = 0.427. The node is still closed here, which does not
    // matter to the estimate.
    services.queuedCrafts[Named("r0").product] = 2;
    // 0.5 / (sqrt(1) x 2) + 0.5 / (sqrt(2) x 2).
    EXPECT_NEAR(book->PendingResearch(0, 0), 0.25f + 0.25f / std::sqrt(2.0f), 1e-6f);
    // There is no row 5, and a missing node gives zero.
    EXPECT_EQ(book->PendingResearch(5, 0), 0.0f);
}

// A technology scroll is titled after the technology whose recipe makes it.
TEST_F(TechTreeTest, ATechScrollTakesItsTechnologysTitle)
{
    dir.Write("texts.xml", "<local><Scroll>Scroll</Scroll><TechScroll>Scroll of %1</TechScroll></local>");
    engLocal::Instance()->LoadFile(u"texts.xml");
    Tree("two,p0,p1;;;\n");
    // The table carries no titles, so the test sets one by hand. It must be there before
    // LocalizeTexts, which builds the scroll's text from it.
    Node(0, 0).title = String("Masonry");
    VoduvResource& scroll = *VoduvResource::Get(Named("r0").product);
    // p1 belongs to the same technology but lacks the tech_scroll property, which shows that
    // membership alone does not change a title.
    VoduvResource& plain = *VoduvResource::Get(Named("r1").product);
    for (VoduvResource* resource : {&scroll, &plain})
        resource->titleKey = String("%Scroll");
    scroll.properties.ParseText(String("tech_scroll"));
    scroll.LocalizeTexts();
    plain.LocalizeTexts();
    EXPECT_EQ(scroll.title, "Scroll of Masonry");
    EXPECT_EQ(plain.title, "Scroll") << "not a technology scroll";
    // A scroll whose recipe belongs to no technology keeps its own title.
    VoduvResource& lost = *VoduvResource::Get(Named("r5").product);
    lost.titleKey = String("%Scroll");
    lost.properties.ParseText(String("tech_scroll"));
    lost.LocalizeTexts();
    EXPECT_EQ(lost.title, "Scroll");
}

TEST_F(TechTreeTest, MakingAvailableAnnouncesWithAQuestAndEnablesTheRecipes)
{
    Tree("alpha,p0,p1;;;\n");
    book->MakeAvailable(&Node(0, 0), true);
    EXPECT_TRUE(Named("r0").enabled);
    EXPECT_TRUE(Named("r1").enabled);
    ASSERT_EQ(services.quests.size(), 1u);
    const RecipeQuest& quest = services.quests[0];
    // A search from the end limited to position 0 is a prefix test: only the "alpha_" start of the
    // id is fixed, not what follows.
    EXPECT_EQ(std::string(quest.id.c_str()).rfind("alpha_", 0), 0u);
    EXPECT_EQ(quest.title, String("%ExploreTechnologyTitle,#alpha"));
    EXPECT_EQ(quest.description, String("%ExploreTechnology"));
    EXPECT_EQ(quest.setting, 200);
    EXPECT_EQ(quest.linkedRecipe, -1);
    ASSERT_EQ(quest.requirements.size(), 1u);
    EXPECT_EQ(quest.requirements[0].values, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(services.techQuestKeys, (std::vector<std::string>{"alpha"}));
    // Only a closed node is made available.
    book->MakeAvailable(&Node(0, 0), true);
    // The first call left the node available, so the second one does nothing and no second quest
    // appears.
    EXPECT_EQ(services.quests.size(), 1u);
}

TEST_F(TechTreeTest, TheStartOpensTheListedKeysAndTheLevelsShare)
{
    std::string table;
    // Each row has one cell, so k0 to k8 form a chain in which every key waits for the one above
    // it.
    for (int i = 0; i < 9; ++i)
        table += "k" + std::to_string(i) + ",p" + std::to_string(i) + ";;;\n";
    Tree(table);
    // The file name carries the level number, and the blanks around the key are not part of it.
    dir.Write("data/tech_enabled_l2.txt", "  k5 \n");
    services.levelNumber = 2;
    services.numbers["params/openTechTree"] = 50.0f;
    book->OpenLevelTechnologies();
    // The listed key is opened although its predecessor is closed; its successor follows.
    EXPECT_EQ(Node(5, 0).state, TechNode::kOpened);
    EXPECT_EQ(Node(6, 0).state, TechNode::kAvailable);
    // Nine nodes at 50 %: rows 0 to 3.
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_EQ(Node(row, 0).state, TechNode::kAvailable) << row;
    // Half of nine is 4.5, which is cut down to four rows, so row 4 stays closed.
    EXPECT_EQ(Node(4, 0).state, TechNode::kClosed);

    // Without a list the technologies of colony level 1 become available.
    Tree("level:1|a,p0;b,p1;;\n");
    services.levelNumber = 7;
    // Clearing the numbers takes away the 50 % share, and no list was written for level 7, so only
    // the required level decides.
    services.numbers.clear();
    book->OpenLevelTechnologies();
    EXPECT_EQ(Node(0, 0).state, TechNode::kAvailable);
    // b has no level mark, so its required level is 0 and not 1, and it is left closed.
    EXPECT_EQ(Node(0, 1).state, TechNode::kClosed);

    // Nothing outside the technology-tree modes.
    Tree("level:1|a,p0;;;\n", RecipeServices::kCraftTree);
    book->OpenLevelTechnologies();
    EXPECT_EQ(Node(0, 0).state, TechNode::kClosed);
}

TEST_F(TechTreeTest, BuildingReadsTheLevelsTableOrTheDefaultAfterTheLibraryNodes)
{
    services.mode = RecipeServices::kTechTree;
    Load(SimpleRecipes(3));
    dir.Write("data/default_techtree.csv", "d,p0;;;\n");
    // The title comes from the "en" column: d has "Le défaut" there. The line for own ends after
    // its first title, which is then used instead.
    dir.Write("lang/tech_locale.csv", "key;xx;en\nd;Default;Le défaut\nown;Own\n");
    services.texts["params/techTreeTemplate"] = "mine";
    // The template "mine" is set but its file does not exist yet, so the default table is read.
    book->Init();
    ASSERT_EQ(book->GetTechLevel(0).size(), 2u);
    EXPECT_TRUE(Node(0, 0).library);
    EXPECT_EQ(Node(1, 0).key.Text(), String("d"));
    EXPECT_EQ(Node(1, 0).title, String("Le défaut"));
    // With the file in place, the next Init prefers it to the default and rebuilds the tree, so
    // row 1 changes from d to own.
    dir.Write("data/mine.csv", "own,p1;;;\n");
    book->Init();
    EXPECT_EQ(Node(1, 0).key.Text(), String("own"));
    EXPECT_EQ(Node(1, 0).title, String("Own"));
    // The quests' texts read the same table by the key's hash.
    std::string text;
    EXPECT_TRUE(Reciper::TechText(HashName("own"), text));
    EXPECT_EQ(text, "Own");
    EXPECT_FALSE(Reciper::TechText(HashName("nothing"), text));
    EXPECT_EQ(text, "Own") << "a miss leaves the text as it was";
    // A template that leaves the data folder is not read.
    services.texts["params/techTreeTemplate"] = "../mine";
    book->Init();
    EXPECT_EQ(Node(1, 0).key.Text(), String("d"));
}

TEST_F(TechTreeTest, TheTableTellsOnceTheLinesItCouldNotUse)
{
    using Reported = std::vector<std::pair<int, std::string>>;
    const std::string file = "Data file 'data/tt.csv'";
    const struct
    {
        const char* what;
        const char* table;
        int32_t rows;          // of every level
        // In the ',' case the first line is a single cell, so level 1 of row 0 has an empty key.
        // Null means that the table gives no rows and there is no node to ask for.
        const char* keyOfRow0; // at level 1
        // The level of the message tells how bad it is: kInfo when the table still gives a
        // technology with a recipe, kError when it gives none.
        Reported says;
    } cases[] = {
        {"a spreadsheet's quotes",
         "\"a,p0\";\"b,p1\";;\nc,p2;d,p3;;\n",
         2,
         "\"b",
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected cells without quotes or tabs "
                                       "around them)"}}},
        {"',' separators",
         "a,p0,b,p1,,\nc,p2;d,p3;;\n",
         2,
         "",
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected a key and names separated by "
                                       "single ',' in each cell)"}}},
        {"a tab after ';'",
         "a,p0;\tb,p1;;\n",
         1,
         "\tb",
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected cells without quotes or tabs "
                                       "around them)"}}},
        {"a fifth cell",
         "a,p0;b,p1;;;e,p4\n",
         1,
         "b",
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 1 (expected at most 4 cells separated by "
                                       "';')"}}},
        {"an empty table", "", 0, nullptr, {{CoreServices::kError, file + " gives no technology with a recipe"}}},
        {"only names the game does not know",
         "a,x0;b,x1;;\n",
         1,
         "b",
         {{CoreServices::kError, file + " gives no technology with a recipe"}}},
        {"every line read", "a,p0;b,p1;;\n;c,p2;;\n", 2, "b", {}},
        {"an editor's byte-order mark and Windows line ends",
         "\xEF\xBB\xBF"
         "a,p0;b,p1;;\r\n;c,p2;;\r\n",
         2,
         "b",
         {}},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        Tree(c.table);
        // A line that was not used as written still makes its row, so the quoted table has two
        // rows like a good one.
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(book->GetTechLevel(level).size(), static_cast<size_t>(c.rows)) << c.what;
        if (c.keyOfRow0)
        {
            EXPECT_EQ(Node(0, 1).key.Text(), String(c.keyOfRow0)) << c.what;
        }
        // The whole list is compared, so a repeated or additional message about a data file fails
        // the case as well.
        EXPECT_EQ(log.Containing("Data file"), c.says) << c.what;
    }
}

TEST_F(TechTreeTest, TheTitlesTableTellsOnceTheLinesItCouldNotUse)
{
    using Reported = std::vector<std::pair<int, std::string>>;
    services.mode = RecipeServices::kTechTree;
    Load(SimpleRecipes(3));
    dir.Write("data/default_techtree.csv", "d,p0;e,p1;;\n");
    const std::string file = "Data file 'lang/tech_locale.csv'";
    const struct
    {
        const char* what;
        const char* table;
        // An empty title means that d found no line of its own. In the quoted table the key keeps
        // its quotes, so it does not match d.
        const char* titleOfD;
        Reported says;
    } cases[] = {
        {"a spreadsheet's quotes",
         "\"key\";\"en\"\n\"d\";\"Default\"\ne;Else\n",
         "",
         {{CoreServices::kInfo, file + ": 1 line not used as written: line 2 (expected a key without quotes, tabs or "
                                       "spaces around it in field 1)"}}},
        {"',' separators",
         "key,en\nd,Default\ne,Else\n",
         "",
         {{CoreServices::kError, file + " gives no technology title; 2 lines not used as written: lines 2, 3 (expected "
                                        "a key and its titles separated by ';')"}}},
        {"a tab after ';' stays in the title", "key;en\nd;\tDefault\n", "\tDefault", {}},
        {"only the header", "key;en\n", "", {{CoreServices::kError, file + " gives no technology title"}}},
        {"every line read", "key;en\nd;Default\n\ne;Else\n", "Default", {}},
        {"an editor's byte-order mark and Windows line ends", "\xEF\xBB\xBFkey;en\r\nd;Default\r\n", "Default", {}},
    };
    for (const auto& c : cases)
    {
        dir.Write("lang/tech_locale.csv", c.table);
        log.Clear();
        // Init reads the titles again on every call, so the file just written takes effect without
        // a new book.
        book->Init();
        EXPECT_EQ(Node(1, 0).title, String(c.titleOfD)) << c.what;
        EXPECT_EQ(log.Containing("Data file"), c.says) << c.what;
    }
    // Without the file there is nothing to tell.
    std::filesystem::remove(dir / "lang/tech_locale.csv");
    log.Clear();
    book->Init();
    EXPECT_TRUE(log.Containing("Data file").empty());
}

TEST_F(TechTreeTest, TheStartListTellsTheKeysThatNameNoTechnologyAndABlankLineOpensNothing)
{
    using Reported = std::vector<std::pair<int, std::string>>;
    // The second row's first cell is a single name: a node without key, like the library nodes.
    Tree("k0,p0;;;\np1;;;\nk2,p2;;;\n");
    services.levelNumber = 3;
    dir.Write("data/tech_enabled_l3.txt", "k2\n\n\"k0\"\nnone\n");
    log.Clear();
    book->OpenLevelTechnologies();
    EXPECT_EQ(Node(2, 0).state, TechNode::kOpened);
    // The node in row 1 has an empty key, which an empty line would match if blank lines were
    // looked up.
    EXPECT_EQ(Node(1, 0).state, TechNode::kClosed) << "the blank line names no technology";
    // Quotes are not stripped from the list, so "k0" in quotes is a different key and opens
    // nothing.
    EXPECT_EQ(Node(0, 0).state, TechNode::kClosed);
    EXPECT_EQ(
        log.Containing("Data file"),
        (Reported{{CoreServices::kInfo, "Data file 'data/tech_enabled_l3.txt': 2 lines not used as written: "
                                        "lines 3, 4 (expected the key of a technology of the tree, one a line)"}}));

    Tree("k0,p0;;;\n");
    // A line is one key as a whole; a comma does not separate keys, so not even k0 is found. With
    // no key recognised the message becomes an error.
    dir.Write("data/tech_enabled_l3.txt", "k0,\tk1\n");
    log.Clear();
    book->OpenLevelTechnologies();
    EXPECT_EQ(Node(0, 0).state, TechNode::kClosed);
    EXPECT_EQ(log.Containing("Data file"),
              (Reported{{CoreServices::kError, "Data file 'data/tech_enabled_l3.txt' gives no technology of the tree; "
                                               "1 line not used as written: line 1 (expected the key of a technology "
                                               "of the tree, one a line)"}}));

    // An editor's byte-order mark and Windows line ends do not belong to the keys.
    Tree("k0,p0;;;\n");
    dir.Write("data/tech_enabled_l3.txt", "\xEF\xBB\xBFk0\r\n");
    log.Clear();
    book->OpenLevelTechnologies();
    EXPECT_EQ(Node(0, 0).state, TechNode::kOpened);
    EXPECT_TRUE(log.Containing("Data file").empty());
}

TEST_F(TechTreeTest, TheShippedTablesAreReadWhole)
{
    EnterShippedContent();
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadRecipes(String("data/recipes.xml"));
    services.mode = RecipeServices::kTechTree;
    services.texts["params/planetType"] = "greenvale";
    services.levelNumber = 1;
    book = new Reciper();
    // Cleared after the resources and recipes are loaded, so that only messages from building and
    // opening the tree count.
    log.Clear();
    book->Init();
    book->OpenLevelTechnologies();
    EXPECT_FALSE(book->GetVoduvColumn(0).empty());
    // More than one row is asked for because the library's own nodes can already fill a row
    // without any table.
    EXPECT_GT(book->GetTechLevel(0).size(), 1u);
    // Any log line fails here, not just those about data files. The streamed front() is evaluated
    // only on failure, when the list has a line.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(TechTreeTest, OpeningAllOpensEveryNodeQuietly)
{
    Tree("a,p0;b,p1;;\n");
    book->OpenAllTechnologies();
    EXPECT_EQ(Node(0, 0).state, TechNode::kOpened);
    // The previous state stays behind until the changes are acknowledged, so closed to opened can
    // still be told as a change.
    EXPECT_EQ(Node(0, 0).previousState, TechNode::kClosed);
    EXPECT_TRUE(Named("r1").enabled);
    EXPECT_EQ(Res("p1").newMark, 0);
    EXPECT_TRUE(services.quests.empty());
    book->AcknowledgeTechChanges();
    EXPECT_EQ(Node(0, 0).previousState, TechNode::kOpened);
}

// ---- The saved record ----

TEST_F(TechTreeTest, TheRecordRoundTripsAndWritesNoTreeOutsideTheTechnologyModes)
{
    Tree("a,p0;b,p1;;\n");
    book->MakeAvailable(&Node(0, 1), false);
    Node(0, 1).progress = 0.5f;
    Node(0, 1).requiredLevel = 2;
    MemoryByteStream out;
    ASSERT_TRUE(book->SaveState(out));
    // The counters come first, then a byte for "tree follows" and the node count. Each node is its
    // key, progress, state, required level, row and level; b ends with 0 and 1 because it stands
    // at (0, 1).
    const std::vector<uint8_t> expected = Bytes()
                                              .I32(1)
                                              .I32(0)
                                              .I32(1)
                                              .I32(0)
                                              .I32(1)
                                              .U8(1)
                                              .I32(2)
                                              .Str("a")
                                              .F32(0.0f)
                                              .I32(0)
                                              .I32(0)
                                              .I32(0)
                                              .I32(0)
                                              .Str("b")
                                              .F32(0.5f)
                                              .I32(1)
                                              .I32(2)
                                              .I32(0)
                                              .I32(1)
                                              .v;
    EXPECT_EQ(out.Bytes(), expected);
    // The node is changed after saving, so the values checked below can only come from the record.
    Node(0, 1).state = TechNode::kClosed;
    Node(0, 1).progress = 0.0f;
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(book->LoadState(in));
    EXPECT_EQ(Node(0, 1).state, TechNode::kAvailable);
    // Loading sets the previous state too, so a loaded node does not look newly changed.
    EXPECT_EQ(Node(0, 1).previousState, TechNode::kAvailable);
    EXPECT_FLOAT_EQ(Node(0, 1).progress, 0.5f);
    MemoryByteStream again;
    book->SaveState(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());

    services.mode = RecipeServices::kCraftTree;
    MemoryByteStream craft;
    book->SaveState(craft);
    // In the craft-tree mode the flag byte is 0 and the record ends there, without a node count.
    EXPECT_EQ(craft.Bytes(), Bytes().I32(1).I32(0).I32(1).I32(0).I32(1).U8(0).v);
}

TEST_F(TechTreeTest, OlderRecordsFindTheirNodesByTheFormOfTheirVersion)
{
    Tree("a,p0;b,p1;;\n");
    // Records before the text keys identify a node by this hash of its key, first in four bytes
    // and later in eight.
    const uint32_t oldKey = HashNoCaseSdbm("b");
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
        int32_t dropCounter;
        int32_t requiredLevel;
        TechNode::Place place;
    };
    // These four counters open the record in every version tried here; what follows them differs
    // by case.
    const Bytes head = Bytes().I32(4).I32(30).I32(2).I32(1);
    std::vector<Case> cases;
    // The record ends after the head, so the drop counter takes its default of 1.
    cases.push_back({"no drop counter, no tree", 119, Bytes(head), 1, 0, {0, 1}});
    // This form has no required level, and the loaded node gets -1 for it.
    cases.push_back({"no required level",
                     150,
                     Bytes(head).I32(9).U8(1).I32(1).I32(static_cast<int32_t>(oldKey)).F32(0.5f).I32(1),
                     9,
                     -1,
                     {0, 1}});
    cases.push_back({"four-byte key hash",
                     413,
                     Bytes(head).I32(9).U8(1).I32(1).I32(static_cast<int32_t>(oldKey)).F32(0.5f).I32(1).I32(3),
                     9,
                     3,
                     {0, 1}});
    cases.push_back({"eight-byte key hash",
                     414,
                     Bytes(head).I32(9).U8(1).I32(1).U64(oldKey).F32(0.5f).I32(1).I32(3),
                     9,
                     3,
                     {0, 1}});
    // The text key comes without a row and level here, so nothing better than node (0, 0) is left
    // for a key that is gone.
    cases.push_back({"an unknown key falls to the first node",
                     425,
                     Bytes(head).I32(9).U8(1).I32(1).Str("gone").F32(0.5f).I32(1).I32(3),
                     9,
                     3,
                     {0, 0}});
    // Row and level follow the node here, so the values still reach (0, 1) although the key
    // matches nothing.
    cases.push_back({"an unknown key at its place",
                     504,
                     Bytes(head).I32(9).U8(1).I32(1).Str("gone").F32(0.5f).I32(1).I32(3).I32(0).I32(1),
                     9,
                     3,
                     {0, 1}});
    for (const Case& c : cases)
    {
        // A fresh tree for each case, so values loaded by the case before cannot make this one
        // pass.
        Tree("a,p0;b,p1;;\n");
        MemoryByteStream in(c.bytes.v);
        // LoadState picks the layout by this version, so the scope must exist before the call and
        // last until the end of the pass.
        FileUtils::LoadVersionScope scope(c.version);
        ASSERT_TRUE(book->LoadState(in)) << c.what;
        EXPECT_EQ(book->GetSkillScrollCounter(), 4) << c.what;
        EXPECT_EQ(book->GetDugCounter(), 30) << c.what;
        EXPECT_EQ(book->GetRecipeDropCounter(), c.dropCounter) << c.what;
        // A record from before the technology block holds no node values to compare.
        if (c.version < SaveVersion::kTechStateBlock)
            continue;
        const TechNode& node = Node(c.place.first, c.place.second);
        EXPECT_EQ(node.state, TechNode::kAvailable) << c.what;
        EXPECT_EQ(node.requiredLevel, c.requiredLevel) << c.what;
        EXPECT_FLOAT_EQ(node.progress, 0.5f) << c.what;
    }
}

TEST_F(TechTreeTest, ACutOrOversizedRecordIsRefused)
{
    Tree("a,p0;;;\n");
    // The first record stops after two counters, the second announces 1000 nodes but holds one
    // key, and the third lacks only the last four bytes, the node's level.
    const std::vector<std::vector<uint8_t>> bad = {
        Bytes().I32(1).I32(2).v,
        Bytes().I32(1).I32(0).I32(1).I32(0).I32(1).U8(1).I32(1000).Str("a").v,
        Bytes().I32(1).I32(0).I32(1).I32(0).I32(1).U8(1).I32(1).Str("a").F32(0.5f).I32(1).I32(0).I32(0).v,
    };
    for (const std::vector<uint8_t>& bytes : bad)
    {
        MemoryByteStream in(bytes);
        EXPECT_FALSE(book->LoadState(in)) << bytes.size();
    }
}

// ---- The technology-state message ----

TEST_F(TechTreeTest, TheMessageIsSentOnAClientOnlyWhileSendingIsOn)
{
    Tree("alpha,p0;;;\n");
    book->MakeAvailable(&Node(0, 0), false);
    // The node changed while no client existed, so nothing went out.
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());
    NetworkHelper::SetHlkClientExists(true);
    Node(0, 0).progress = 0.25f;
    book->SendTechState(Node(0, 0));
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const NetworkHelper::SentMessage& sent = NetworkHelper::GetSentMessages()[0];
    EXPECT_FALSE(sent.reliable);
    // The message is the id 87, the key's hash in four bytes, the state in one byte and the
    // progress as a float: ten bytes.
    EXPECT_EQ(sent.bytes, Bytes().U8(87).I32(static_cast<int32_t>(HashName("alpha"))).U8(1).F32(0.25f).v);
    NetNotifyFlag = false;
    book->SendTechState(Node(0, 0));
    // The client still exists, but with the flag off the count stays at the one message sent
    // before.
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
}

TEST_F(TechTreeTest, AReceivedOpenStateOpensAClosedNodeAndItsSuccessors)
{
    Tree("alpha,p0;;;\nbeta,p1;;;\n");
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    const std::vector<uint8_t> open = Bytes().U8(87).I32(static_cast<int32_t>(HashName("alpha"))).U8(2).F32(0.3f).v;
    ASSERT_TRUE(book->ReceiveTechState(open.data(), open.size()));
    EXPECT_TRUE(Named("r0").enabled);
    EXPECT_EQ(Res("p0").newMark, 0);
    EXPECT_EQ(Node(0, 0).state, TechNode::kOpened);
    EXPECT_EQ(Node(1, 0).state, TechNode::kAvailable);
    EXPECT_EQ(services.notifications, 2);
    // Nothing is sent back while the change is applied.
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());
    EXPECT_TRUE(NetNotifyFlag);

    // Another difference only sets the state; a wrong message is refused, an unknown key ignored.
    const std::vector<uint8_t> back = Bytes().U8(87).I32(static_cast<int32_t>(HashName("beta"))).U8(0).F32(0.1f).v;
    // beta was available and goes back to closed: the received state and progress are taken over
    // as they are, without the steps of opening.
    ASSERT_TRUE(book->ReceiveTechState(back.data(), back.size()));
    EXPECT_EQ(Node(1, 0).state, TechNode::kClosed);
    EXPECT_FLOAT_EQ(Node(1, 0).progress, 0.1f);
    // One byte short of the ten is enough for a refusal.
    EXPECT_FALSE(book->ReceiveTechState(back.data(), back.size() - 1));
    std::vector<uint8_t> wrongId = back;
    wrongId[0] = 86;
    EXPECT_FALSE(book->ReceiveTechState(wrongId.data(), wrongId.size()));
    const std::vector<uint8_t> unknown = Bytes().U8(87).I32(12345).U8(2).F32(1.0f).v;
    // The message itself is well formed, so it counts as received although no key has this hash.
    EXPECT_TRUE(book->ReceiveTechState(unknown.data(), unknown.size()));
}

TEST_F(TechTreeTest, TheRepairAfterLoadingOpensTheRecipesOfOpenNodesAndTheirSuccessors)
{
    Tree("a,p0;;;\nb,p1;;;\n");
    // Set directly and not through OpenTechnology, so the recipes are still disabled and b still
    // closed, the gap that the repair has to fill.
    Node(0, 0).state = TechNode::kOpened;
    book->RepairAfterLoad();
    EXPECT_TRUE(Named("r0").enabled);
    EXPECT_EQ(Node(1, 0).state, TechNode::kAvailable);
    EXPECT_TRUE(Named("r1").enabled);
}
} // namespace
