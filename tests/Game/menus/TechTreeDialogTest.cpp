// The technology tree window: tiles built once with gaps and odd columns set higher, the links it
// draws, recipe pages with their arrows, the state changes animated once with the view moved to
// the first, the recipe icon that leads to the inventory, and the shared layout rebuilt after a
// release with the scroll fraction kept.
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/items/TechNode.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using recipetest::RecipeBookTest;

namespace
{
// One recipe slot. The centres run from -40 to 40 in steps of 20, so five slots of 20 fill the 100
// wide "icn" row exactly. The slots repeat the same names, so a lookup has to start inside one
// slot, or it meets several objects called "panel".
std::string IconSlot(int i)
{
    return "<obj class=\"button\" name=\"panel\" var=\"panel\" size=\"20|20\" center=\"" + std::to_string(i * 20 - 40) +
           "|0\">"
           "<obj class=\"object\" name=\"m0\" var=\"m0\" size=\"4|4\"/><obj class=\"object\" name=\"m1\" var=\"m1\" "
           "size=\"4|4\"/><obj class=\"image\" name=\"i\" var=\"i\" size=\"20|20\"/></obj>";
}

// The layout, its tiles and the scroll fraction are static in TechTreeDialog and outlive a dialog,
// so the fixture resets them around each test.
class TechTreeDialogTest : public RecipeBookTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it provides the directory that the layout file is written
        // to.
        RecipeBookTest::SetUp();
        std::string icons;
        for (int i = 0; i < 5; ++i)
            icons += IconSlot(i);
        const std::string tile =
            "<obj class=\"object\" name=\"bs\" var=\"bs\" size=\"10|10\"><obj class=\"object\" name=\"s0\" var=\"s0\" "
            "size=\"4|4\"/><obj class=\"object\" name=\"s1\" var=\"s1\" size=\"4|4\"/><obj class=\"object\" "
            "name=\"s2\" "
            "var=\"s2\" size=\"4|4\"/><obj class=\"object\" name=\"lk\" var=\"lk\" size=\"4|4\"/></obj>"
            "<obj class=\"text\" name=\"t\" var=\"t\" size=\"90|20\" string=\"0\"/>"
            "<obj class=\"object\" name=\"icn\" var=\"icn\" size=\"100|20\">" +
            icons +
            "</obj><obj class=\"button\" name=\"previ\" var=\"previ\" size=\"10|10\" center=\"-40|25\"/>"
            "<obj class=\"button\" name=\"nexti\" var=\"nexti\" size=\"10|10\" center=\"40|25\"/>";
        // The sizes here are what the expected numbers below rest on: a tile of 100 x 60, and link
        // templates 10 long that the window stretches. Changing a size here moves the expected
        // positions, lengths and content size.
        dir.Write("Layouts/tech_tree.xml",
                  "<root size=\"1024|768\"><obj class=\"object\" name=\"hittest\" var=\"hittest\" size=\"1024|768\" "
                  "pos=\"512|384\"/><obj class=\"object\" name=\"hit\" var=\"hit\" size=\"2000|2000\" center=\"0|0\"/>"
                  "<obj class=\"object\" name=\"container\" var=\"container\" size=\"10|10\" center=\"0|0\"/>"
                  "<obj class=\"object\" name=\"template\" var=\"template\" size=\"10|10\">"
                  "<obj class=\"object\" name=\"item\" var=\"item\" size=\"100|60\">" +
                      tile +
                      "</obj><obj class=\"object\" name=\"right\" var=\"right\" size=\"10|4\"/>"
                      "<obj class=\"object\" name=\"up\" var=\"up\" size=\"10|4\"/>"
                      "<obj class=\"object\" name=\"down\" var=\"down\" size=\"10|4\"/></obj>"
                      "<obj class=\"button\" name=\"prev\" var=\"prev\" size=\"10|10\"/>"
                      "<obj class=\"button\" name=\"next\" var=\"next\" size=\"10|10\"/></root>");
        // A layout is built once and then kept, so an older one is dropped to have this file read.
        // The release keeps the scroll fraction, which is why that is reset separately.
        TechTreeDialog::ReleaseLayout();
        TechTreeDialog::SetScrollFraction(0.0f);
    }
    void TearDown() override
    {
        TechTreeDialog::ReleaseLayout();
        RecipeBookTest::TearDown();
    }
    // Loads a tree from a table in which a line is a column (index) and a field within it is a
    // level. "a,p0;b,p3;;" therefore puts a at (0, 0) and b at (0, 1). The tiles are not built
    // here; that takes PrepareLayout or a dialog.
    void Tree(const std::string& table)
    {
        services.mode = RecipeServices::kTechTree;
        Load(SimpleRecipes(10));
        book->Init();
        book->ClearTechTree();
        book->ReadTechTable(table, "data/tt.csv");
        book->LinkTechTree();
        // The unlocks are emptied after linking, so the container holds just the tiles and
        // whatever links a test sets itself.
        for (int level = 0; level < 4; ++level)
            for (int index = 0; book->GetTechNode(index, level); ++index)
                book->GetTechNode(index, level)->unlocks.clear();
    }
    // The order is index, then level. The result is dereferenced unchecked, so the cell must exist
    // in the loaded table.
    TechNode& Node(int32_t index, int32_t level) { return *book->GetTechNode(index, level); }
    // Needs a built layout: SharedLayout is null after ReleaseLayout.
    engLayoutObject* Container() { return TechTreeDialog::SharedLayout()->FindObject("container"); }
    // Counts the direct children of "icn", which are the slots; the markers inside a slot do not
    // add to the number.
    int VisibleIcons(engLayoutObject* tile)
    {
        engLayoutObject* icons = tile->FindByVar("icn");
        int n = 0;
        for (int i = 0; i < icons->GetChildCount(); ++i)
            n += icons->GetChild(i)->IsVisible() ? 1 : 0;
        return n;
    }
};

TEST_F(TechTreeDialogTest, TilesSkipGapsAndSitHigherInOddColumns)
{
    Tree("a,p0;b,p3;;\n;;;\nc,p1;;;\nd,p2;;;\n");
    TechTreeDialog::PrepareLayout();
    const auto& tiles = TechTreeDialog::NodeElements();
    ASSERT_EQ(tiles.size(), 4u);
    struct Case
    {
        size_t tile;
        float x;
        float y;
    };
    // Columns step 100 + 80; even columns 20 lower; the second level 60 + 35 further down.
    const Case cases[] = {{0, 50.0f, 50.0f}, {1, 410.0f, 50.0f}, {2, 590.0f, 30.0f}, {3, 50.0f, 145.0f}};
    // Positions are tile centres. Column 2 gives 2 * 180 + 50 = 410 and column 3 gives 590. In y
    // an even column has 20 + 30 = 50, an odd one 30, and the second level 95 + 50 = 145.
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(tiles[c.tile]->GetPosition().x, c.x) << c.tile;
        EXPECT_FLOAT_EQ(tiles[c.tile]->GetPosition().y, c.y) << c.tile;
    }
    EXPECT_FLOAT_EQ(TechTreeDialog::GetColumnStep(), 180.0f);
    // Width is three steps and one tile, 3 * 180 + 100 = 640, with the gap column counted. Height
    // is the second level's 95 plus 20 + 60 = 175.
    EXPECT_FLOAT_EQ(TechTreeDialog::GetContentSize().x, 640.0f);
    EXPECT_FLOAT_EQ(TechTreeDialog::GetContentSize().y, 175.0f);
    vec2i cell;
    // A tile carries its cell as its value, index first. Tile 1 answers (2, 0), so the gap shifts
    // the tile number but not the cell.
    ASSERT_TRUE(tiles[1]->GetValues().value.ToCell(cell));
    EXPECT_EQ(cell, vec2i(2, 0));
    // Built once: a second preparation adds nothing.
    TechTreeDialog::PrepareLayout();
    EXPECT_EQ(TechTreeDialog::NodeElements().size(), 4u);
}

TEST_F(TechTreeDialogTest, LinksGoRightUpAndDownOnly)
{
    struct Case
    {
        TechNode::Place to;
        bool drawn;
        float length;
        vec2f centre;
    };
    // The tile at (1, 1): left 180 after a gap, top 35 below the empty first level (an odd
    // column), 100 x 60.
    const Case cases[] = {
        {{3, 1}, true, 260.0f, {410.0f, 65.0f}},  // right, one column between
        {{0, 1}, false, 0.0f, {}},                // left on the same level
        {{1, 0}, true, 35.0f, {230.0f, 17.5f}},   // up one level
        {{1, 3}, true, 130.0f, {230.0f, 160.0f}}, // down two levels
        {{2, 2}, false, 0.0f, {}},                // another column on another level
    };
    // A link spans the space between two tile edges. Right over two columns is 2 * 180 - 100 =
    // 260, starting at x 280, so its centre is 410. Down two levels is 2 * 95 - 60 = 130, starting
    // at y 95, so its centre is 160.
    for (const Case& c : cases)
    {
        // Without the release the layout of the previous case would stay, with its old link.
        TechTreeDialog::ReleaseLayout();
        Tree(";;;\n;x,p0;;\n");
        // Set after Tree, which empties the unlocks, and before PrepareLayout, which creates the
        // links. The target cells hold no technology, so the link is placed from the cell numbers
        // alone.
        Node(1, 1).unlocks = {c.to};
        TechTreeDialog::PrepareLayout();
        engLayoutObject* container = Container();
        // The tile is child 0 and a drawn link child 1, so a refused link leaves a count of 1.
        ASSERT_EQ(container->GetChildCount(), c.drawn ? 2 : 1) << c.to.first << "," << c.to.second;
        if (!c.drawn)
            continue;
        engLayoutObject* link = container->GetChild(1);
        EXPECT_FLOAT_EQ(link->GetSize().x, c.length);
        EXPECT_FLOAT_EQ(link->GetPosition().x, c.centre.x);
        EXPECT_FLOAT_EQ(link->GetPosition().y, c.centre.y);
        EXPECT_TRUE(link->IsVisible());
    }
}

TEST_F(TechTreeDialogTest, RecipePagesFillByCapacityWithArrowsAtTheirEnds)
{
    struct Case
    {
        int recipes;
        int page;
        int icons;
        bool prev;
        bool next;
    };
    // Five recipes fit without arrows. Beyond that the first page shows four and a page with both
    // arrows three, so nine recipes split into 4, 3 and 2, and six into 4 and 2.
    const Case cases[] = {
        {5, 0, 5, false, false}, {6, 0, 4, false, true}, {6, 1, 2, true, false},
        {9, 0, 4, false, true},  {9, 1, 3, true, true},  {9, 2, 2, true, false},
    };
    for (const Case& c : cases)
    {
        TechTreeDialog::ReleaseLayout();
        Tree("a,p0;;;\n");
        TechNode& node = Node(0, 0);
        // The table already gave the node a recipe for p0, which would add one to the count.
        node.recipes.clear();
        for (int i = 0; i < c.recipes; ++i)
            node.recipes.push_back(&Named(("r" + std::to_string(i)).c_str()));
        // The first window value of the node is the page that FillNodeRecipes shows.
        node.windowValues[0] = c.page;
        // Creating the dialog is enough to build the shared layout; the tile is taken from it on
        // the next line.
        TechTreeDialog tree;
        engLayoutObject* tile = TechTreeDialog::NodeElements().at(0);
        tree.FillNodeRecipes(tile, node);
        EXPECT_EQ(VisibleIcons(tile), c.icons) << c.recipes << " page " << c.page;
        EXPECT_EQ(tile->FindByVar("previ")->IsVisible(), c.prev) << c.recipes << " page " << c.page;
        EXPECT_EQ(tile->FindByVar("nexti")->IsVisible(), c.next) << c.recipes << " page " << c.page;
    }
    // The third page starts after 4 + 3 recipes.
    EXPECT_EQ(TechTreeDialog::PageFirst(2), 7);
}

TEST_F(TechTreeDialogTest, AChangeIsAnimatedOnceAndTheViewMovesToIt)
{
    Tree("a,p0;;;\nb,p1;;;\nc,p2;;;\n");
    book->MakeAvailable(&Node(0, 0), false);
    // Acknowledging makes the opening of a old news, so the change set on the next line is the
    // sole one left to show.
    book->AcknowledgeTechChanges();
    Node(2, 0).state = TechNode::kOpened;
    TechTreeDialog::PrepareLayout();
    int first = 0;
    {
        TechTreeDialog tree;
        tree.Show();
        // The count may include animations that belong to showing the window itself, so the test
        // compares two counts and expects no fixed number.
        first = tree.GetLayout()->GetAnimationCount();
        EXPECT_EQ(Node(2, 0).previousState, TechNode::kOpened);
        // The focus column 2 (offset 360) of a content 460 wide.
        EXPECT_FLOAT_EQ(TechTreeDialog::GetScrollFraction(), 360.0f / 460.0f);
    }
    // Both dialogs use the same shared layout; animations left running from the first would be
    // counted for the second.
    TechTreeDialog::SharedLayout()->StopAllAnimations();
    // A value that differs from the focus result, 360 / 460, so a second move of the view would be
    // noticed.
    TechTreeDialog::SetScrollFraction(0.25f);
    TechTreeDialog again;
    again.Show();
    // The two state icons' fades played the first time only.
    EXPECT_EQ(first - again.GetLayout()->GetAnimationCount(), 2);
    EXPECT_FLOAT_EQ(TechTreeDialog::GetScrollFraction(), 0.25f);
}

TEST_F(TechTreeDialogTest, ARecipeIconLeadsToTheInventoryOnlyForAnOpenTechnologyInsideTheView)
{
    Tree("a,p0;b,p1;;\n");
    book->MakeAvailable(&Node(0, 0), false);
    TechTreeDialog::PrepareLayout();
    TechTreeDialog tree;
    tree.Show();
    // Puts the pointer on the tile's first slot, moves the layout's input there, and then sends
    // the slot's "unclick" request. It returns the dialog's answer, where 0 means nothing happens.
    auto click = [&](int tile) {
        engLayoutObject* slot = TechTreeDialog::NodeElements().at(static_cast<size_t>(tile))->FindByVar("panel");
        const vec2f at = slot->GetWorldPosition();
        const vec2i point(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
        tree.OnPointer(12, point.x, point.y);
        tree.GetLayout()->HandleInput(engLayoutObject::kMove, point);
        return tree.OnRequest(
            engRequest(slot, engLayoutObject::kRequestEvent, "panel", engRequestParam::FromText("unclick")));
    };
    // Tile 0 is a, made available above; its first slot holds r0, the recipe for p0. The answer is
    // the hash of the command name.
    EXPECT_EQ(click(0), HashString("go_inventory").Hash());
    EXPECT_EQ(tree.GetSelectedRecipe(), Named("r0").index);
    // The locked technology's icon gives nothing.
    tree.SetSelectedRecipe(-1);
    EXPECT_EQ(click(1), 0u);
    EXPECT_EQ(tree.GetSelectedRecipe(), -1);
}

TEST_F(TechTreeDialogTest, APressOutsideTheWindowClosesIt)
{
    Tree("a,p0;;;\n");
    TechTreeDialog::PrepareLayout();
    TechTreeDialog tree;
    tree.Show();
    // "hittest" covers the 1024 x 768 window, so a press at its centre keeps the dialog open,
    // while 5000, 5000 lies far outside it.
    const vec2f centre = tree.FindElement("hittest")->GetWorldPosition();
    tree.OnPointer(4, static_cast<int32_t>(centre.x), static_cast<int32_t>(centre.y));
    EXPECT_FALSE(tree.IsClosed());
    tree.OnPointer(4, 5000, 5000);
    EXPECT_TRUE(tree.IsClosed());
}

TEST_F(TechTreeDialogTest, AReleasedLayoutIsRebuiltFromTheCurrentTreeAndTheFractionStays)
{
    Tree("a,p0;;;\n");
    TechTreeDialog::PrepareLayout();
    EXPECT_EQ(TechTreeDialog::NodeElements().size(), 1u);
    TechTreeDialog::SetScrollFraction(0.5f);
    TechTreeDialog::ReleaseLayout();
    EXPECT_EQ(TechTreeDialog::SharedLayout(), nullptr);
    Tree("a,p0;;;\nb,p1;;;\n");
    // The constructor rebuilds the released layout from the tree as it is now, hence two tiles,
    // and leaves the stored fraction alone.
    TechTreeDialog tree;
    EXPECT_EQ(TechTreeDialog::NodeElements().size(), 2u);
    EXPECT_FLOAT_EQ(TechTreeDialog::GetScrollFraction(), 0.5f);
}
} // namespace
