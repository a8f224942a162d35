// The crafting table without a layout: matching by grid position, the maximum count, crafting by
// hand with sets from grid and stock, taking apart by entry count, the refusals; and the recipe
// editor: the texts it writes, its floor and need kinds, an empty grid, the user's copy of the
// recipe file that the world reads first, and a failed write that leaves the old copy.
#include "Source/Game/hud/VoduvTablePanel.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/RecipeFile.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engLocal.h"
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
// Test double for the panel's owner: a test sets countPerPush and selected as plain fields, and
// the panel reads them through the getters. GetOwnerDialog gives null because these tests run
// without a layout.
class Owner : public VoduvTablePanel::IOwner
{
public:
    const Dialog* GetOwnerDialog() const override { return nullptr; }
    int32_t GetCountPerPush() const override { return countPerPush; }
    int32_t GetSelectedResource() const override { return selected; }
    void Refresh() override { ++refreshes; }
    void RefreshEquipment() override {}
    vec2i GetPointer() const override { return vec2i(5, 6); }

    int32_t countPerPush = 1;
    // -1 stands for no selected resource; the last test sets sand here to make the panel start a
    // new recipe.
    int32_t selected = -1;
    int refreshes = 0;
};

// Products that the table always offers ("allow_voduv"), a magic one, a device-free resource.
const char* const kResources = R"(<resource name="stone"/><resource name="wood"/><resource name="sand"/>)"
                               R"(<resource name="wall" properties="allow_voduv"/>)"
                               R"(<resource name="pick" properties="allow_voduv"/>)"
                               R"(<resource name="door" properties="allow_voduv"/>)"
                               R"(<resource name="spell" properties="allow_voduv,magic"/>)"
                               R"(<resource name="gate" properties="allow_voduv"/>)"
                               R"(<resource name="tower" properties="allow_voduv"/>)"
                               R"(<resource name="big" properties="allow_voduv"/>)"
                               R"(<resource name="pair" properties="allow_voduv"/>)"
                               R"(<resource name="one" properties="allow_voduv"/>)";

// An ingredient entry is a resource and a grid position from 1 to 9, so "stone-4" lies in slot 3.
// A product may carry a count, as in "pick=2". The expected numbers in the tests below are worked
// out from these patterns.
const char* const kRecipes =
    R"(<recipe name="wall" produce="wall" ingredients="stone-4,stone-5" group="1"/>)"
    R"(<recipe name="pick" produce="pick=2" ingredients="stone-1,stone-2,wood-5" group="1"/>)"
    R"(<recipe name="door" produce="door" ingredients="wood-1,wood-2" voduv_need="workbench"/>)"
    R"(<recipe name="spell" produce="spell" ingredients="sand-5"/>)"
    R"(<recipe name="gate" produce="gate" ingredients="sand-1" voduv_need="level_portal"/>)"
    R"(<recipe name="tower" produce="tower" ingredients="sand-2" voduv_need="upgrade_warehouse"/>)"
    R"(<recipe name="big" produce="big" ingredients="stone-1,wood-2,sand-3,stone-4"/>)"
    R"(<recipe name="pair" produce="pair" ingredients="stone-1,wood-2"/>)"
    R"(<recipe name="one" produce="one" ingredients="stone-1"/>)";

// Base fixture: the recipes above, all open, ten units each of stone, wood and sand, and a fresh
// panel. The order and editor fixtures build on it.
class VoduvTablePanelTest : public recipetest::RecipeBookTest
{
protected:
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        Load(kRecipes, kResources);
        // A recipe that is not enabled is treated as a question and its grid is not laid, so all
        // are opened here; the selection test closes one again on purpose.
        for (Recipe& recipe : world.GetRecipes())
            recipe.enabled = true;
        // The stock figures in the tests start from this ten: two stones laid in the grid leave 8.
        for (const char* name : {"stone", "wood", "sand"})
            Res(name).SetStockCount(10);
        Helper::Instance()->HideAll();
        panel = new VoduvTablePanel(nullptr, &owner);
    }
    void TearDown() override
    {
        // The panel goes first. A panel released with a result gives it back to the stock, so the
        // resources must still exist at that point.
        panel = nullptr;
        Helper::ReleaseInstance();
        RecipeBookTest::TearDown();
    }
    int32_t Index(const char* name) { return Res(name).index; }
    // Lays the resource at the positions 1 to 9.
    void Lay(const char* name, std::initializer_list<int32_t> positions)
    {
        // Positions count from 1 but slots from 0. Each filled slot also takes one unit from the
        // stock, so a test that lays resources must count them in its expected stock.
        for (int32_t p : positions)
            panel->SetSlot(p - 1, Index(name));
    }
    // Gives an empty string when no hint was shown, so that a missing hint fails the comparison
    // instead of reading the back of an empty list.
    std::string LastHint() const
    {
        const auto& hints = Helper::Instance()->GetHints();
        return hints.empty() ? std::string() : std::string(hints.back().text.c_str());
    }

    // Declared before the panel, and so destroyed after it, because the panel works through the
    // address it was given.
    Owner owner;
    Ref<VoduvTablePanel> panel;
};

// Each case lays a grid and asks for the match explicitly. Shape, place and completeness must all
// agree: the wall's two stones moved from 4 and 5 to 5 and 6 match nothing, nor does the wall with
// a stone too many.
TEST_F(VoduvTablePanelTest, PositionsCountInAMatchAndAnExtraResourceMatchesNothing)
{
    struct Case
    {
        const char* description;
        std::vector<std::pair<const char*, int32_t>> grid;
        const char* matched;
    };
    const Case cases[] = {
        {"stone at 4 and 5 is the wall", {{"stone", 4}, {"stone", 5}}, "wall"},
        {"the same stones one place to the right", {{"stone", 5}, {"stone", 6}}, nullptr},
        {"the wall and one more stone", {{"stone", 4}, {"stone", 5}, {"stone", 1}}, nullptr},
        {"half the wall", {{"stone", 4}}, nullptr},
        {"the pick's pattern", {{"stone", 1}, {"stone", 2}, {"wood", 5}}, "pick"},
        {"the pick with wood in place of a stone", {{"wood", 1}, {"stone", 2}, {"wood", 5}}, nullptr},
        {"an empty grid", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // Empties the grid of the previous case, whose units would otherwise count as extra
        // resources.
        panel->Reset();
        for (const auto& [name, position] : c.grid)
            panel->SetSlot(position - 1, Index(name));
        panel->FindMatchingRecipe();
        // The match is an index into the recipe list, with -1 for none.
        EXPECT_EQ(panel->GetMatchingRecipe(), c.matched ? Named(c.matched).index : -1);
    }
}

TEST_F(VoduvTablePanelTest, TheGridTakesUnitsFromTheStockAndGivesThemBack)
{
    Res("sand").SetStockCount(1);
    // One sand is in stock: position 1 takes it, and position 2 finds the stock at zero and stays
    // empty with -1.
    Lay("sand", {1, 2});
    EXPECT_EQ(panel->GetSlotResource(0), Index("sand"));
    EXPECT_EQ(panel->GetSlotResource(1), -1) << "a stock too small leaves the position empty";
    EXPECT_EQ(Res("sand").GetStockCount(), 0);
    // Slots run from 0 to 8, so 9 is the first one outside; the stone stock must not pay for a
    // unit that is not laid.
    panel->SetSlot(9, Index("stone"));
    EXPECT_EQ(Res("stone").GetStockCount(), 10) << "a position outside the grid is ignored";
    panel->ClearGrid();
    EXPECT_TRUE(panel->IsGridEmpty());
    EXPECT_EQ(Res("sand").GetStockCount(), 1);
}

TEST_F(VoduvTablePanelTest, TheMaximumCountsGridAndStockPerOccurrence)
{
    // Two stones and one wood a craft, two picks each: 2 x min(10 / 2, 10 / 1).
    EXPECT_EQ(panel->GetMaxVoduvCount(Index("pick")), 10);
    Lay("stone", {1, 2});
    Lay("wood", {5});
    // The stock is now 8 stones and 9 wood, but with the grid's 2 and 1 the totals are 10 and 10
    // again, so the maximum has not moved.
    EXPECT_EQ(panel->GetMaxVoduvCount(Index("pick")), 10) << "the grid's units still count";
    Res("wood").SetStockCount(2);
    // Wood is now 2 in stock and 1 in the grid, which is 3 crafts; the 10 stones would allow 5.
    // The smaller number, 3, times two picks a craft gives 6.
    EXPECT_EQ(panel->GetMaxVoduvCount(Index("pick")), 6);
    EXPECT_EQ(panel->GetMaxVoduvCount(Index("stone")), 0) << "no recipe";
    // The level portal's recipes make one at most.
    EXPECT_EQ(panel->GetMaxVoduvCount(Index("gate")), 1);
}

// What the network client's statistics received: counter and amount.
std::vector<std::pair<int32_t, float>> g_clientStatistics;

// Three walls need six stones. The two in the grid pay for the first set and four from the stock
// for the other two, so the stock goes from 10 to 8 when laid and to 4 when crafted.
TEST_F(VoduvTablePanelTest, ThreeSetsByHandTakeOneFromTheGridAndTwoFromTheStock)
{
    owner.countPerPush = 3;
    // The list is at namespace scope, where the lambda reaches it without a capture, and it
    // outlives a test; it is emptied so that only this craft is counted.
    g_clientStatistics.clear();
    NetworkHelper::SetClientStatisticSink(
        [](int32_t index, float amount) { g_clientStatistics.emplace_back(index, amount); });
    Lay("stone", {4, 5});
    EXPECT_EQ(Res("stone").GetStockCount(), 8);
    panel->FindMatchingRecipe();
    ASSERT_TRUE(panel->Voduv());
    EXPECT_EQ(panel->GetResultResource(), Index("wall"));
    EXPECT_EQ(panel->GetResultCount(), 3);
    EXPECT_EQ(Res("stone").GetStockCount(), 4);
    EXPECT_TRUE(panel->IsGridEmpty()) << "the grid's units are used up";
    EXPECT_EQ(panel->GetCraftedList(), std::vector<int32_t>{Index("wall")});
    EXPECT_EQ(Named("wall").craftedCount, 3);
    // Taken out once the craft is done, so that crafting in later tests does not write to this
    // list.
    NetworkHelper::SetClientStatisticSink(nullptr);
    // One entry with the amount 3 is expected for the whole push, not three entries of one.
    EXPECT_EQ(g_clientStatistics, (std::vector<std::pair<int32_t, float>>{{3, 3.0f}}))
        << "the client counts the crafted items";
    // Given back, the three walls go to the stock.
    panel->ReturnResult(true);
    EXPECT_EQ(Res("wall").GetStockCount(), 3);
    EXPECT_EQ(panel->GetResultCount(), 0);
}

// Of four stones two lie in the grid and two stay in stock. The five sets asked for would need
// ten, so the push is cut to two sets instead of being refused.
TEST_F(VoduvTablePanelTest, TheCountIsHeldToWhatTheStockMakes)
{
    owner.countPerPush = 5;
    Res("stone").SetStockCount(4);
    Lay("stone", {4, 5});
    panel->FindMatchingRecipe();
    ASSERT_TRUE(panel->Voduv());
    EXPECT_EQ(panel->GetResultCount(), 2);
    EXPECT_EQ(Res("stone").GetStockCount(), 0) << "nothing is overdrawn";
}

TEST_F(VoduvTablePanelTest, EachRefusalShowsItsHintAndLeavesTheGrid)
{
    engLocal::Instance()->Localize("NeedToBuildDevice");
    // The door's hint is built from this file: %1 is replaced by the text of the needed device.
    // The other hints have no text here, and the cases expect their bare keys.
    dir.Write("data/local_craft.xml", "<local><NeedToBuildDevice>Build a %1 first.</NeedToBuildDevice>"
                                      "<Workbench>workbench</Workbench></local>");
    engLocal::Instance()->LoadFile(u"data/local_craft.xml");
    // One spell already in stock is what makes the magic product's recipe refuse.
    Res("spell").SetStockCount(1);
    struct Case
    {
        const char* recipe;
        const char* resource;
        std::vector<int32_t> positions;
        const char* hint;
    };
    // One case for each ground of refusal: a workbench that does not stand, a magic product
    // already owned, a portal not found, and an upgrade need that the table cannot serve.
    const Case cases[] = {
        {"door", "wood", {1, 2}, "Build a workbench first."},
        {"spell", "sand", {5}, "SpellAlreadyAvailable"},
        {"gate", "sand", {1}, "PortalNotFoundYet"},
        {"tower", "sand", {2}, "CantDo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        panel->Reset();
        for (int32_t p : c.positions)
            panel->SetSlot(p - 1, Index(c.resource));
        panel->FindMatchingRecipe();
        // The match is asserted first, so that the false from Voduv below comes from the refusal
        // and not from a grid without a recipe.
        ASSERT_EQ(panel->GetMatchingRecipe(), Named(c.recipe).index);
        EXPECT_FALSE(panel->Voduv());
        EXPECT_EQ(LastHint(), c.hint);
        EXPECT_EQ(Helper::Instance()->GetHints().back().prefix, String("Help"));
        EXPECT_FLOAT_EQ(Helper::Instance()->GetHints().back().remaining, 3.0f);
        // A refusal must come before any unit is used: the first position still holds its
        // resource.
        EXPECT_EQ(panel->GetSlotResource(c.positions[0] - 1), Index(c.resource)) << "the grid stays";
        EXPECT_EQ(panel->GetResultCount(), 0);
    }
    EXPECT_EQ(Named("door").craftedCount, 0) << "nothing was ordered";
}

// A world with ground and a workbench standing on it, and the job manager.
class VoduvTableOrdersTest : public VoduvTablePanelTest
{
protected:
    void SetUp() override
    {
        VoduvTablePanelTest::SetUp();
        dir.Write("data/items.xml", R"(<items><item name="bench" properties="device,workbench"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.Create(12, 12);
        // All 144 cells get the flags 0, so that placing the bench does not depend on what Create
        // leaves in them.
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                world.GetCell(CellPos{x, y})->flags = 0;
        jobs = AIManager::Instance();
    }
    // The order matters: releasing a panel with a result returns the item and places an order, so
    // it must happen while the job manager lives. The base TearDown then finds the panel already
    // null.
    void TearDown() override
    {
        panel = nullptr;
        AIManager::ReleaseInstance();
        world.ClearContents();
        VoduvTablePanelTest::TearDown();
    }
    // Borrowed from the singleton, which TearDown releases; not to be deleted here.
    AIManager* jobs = nullptr;
};

// With the bench standing, the same door recipe that is refused elsewhere goes through, but as
// orders for the dwarves: no result appears on the table and the crafted list stays empty.
TEST_F(VoduvTableOrdersTest, AWorkplaceRecipeBecomesCraftOrdersOnceItsDeviceStands)
{
    EXPECT_TRUE(jobs->FindDevicesOfKind(Prop_workbench).empty());
    world.CreateItemEntity(world.FindItem(HashString("bench")), CellPos{4, 8}, nullptr, -1);
    ASSERT_EQ(jobs->FindDevicesOfKind(Prop_workbench).size(), 1u);
    // The bench must answer only for its own kind, not for every device kind asked for.
    EXPECT_TRUE(jobs->FindDevicesOfKind(Prop_kitchen).empty());

    owner.countPerPush = 2;
    Lay("wood", {1, 2});
    panel->FindMatchingRecipe();
    ASSERT_TRUE(panel->Voduv());
    EXPECT_EQ(jobs->CountVoduvOrders(Index("door")), 2);
    EXPECT_EQ(panel->GetResultCount(), 0) << "the dwarves make it";
    EXPECT_TRUE(panel->GetCraftedList().empty());
    // The recipe's count rises when the orders are placed, before a door is made.
    EXPECT_EQ(Named("door").craftedCount, 2);
    // Two doors need four wood. Laying the grid took two, leaving 8, and the second set takes two
    // more, leaving 6.
    EXPECT_EQ(Res("wood").GetStockCount(), 6) << "the grid's set and one more from the stock";
    EXPECT_TRUE(panel->IsGridEmpty());
}

TEST_F(VoduvTableOrdersTest, ATableReleasedWithItsResultGivesItBackAndOrdersOne)
{
    Lay("stone", {4, 5});
    panel->FindMatchingRecipe();
    ASSERT_TRUE(panel->Voduv());
    ASSERT_EQ(panel->GetResultCount(), 1);
    // Drops the fixture's reference, which destroys the panel while it still holds the finished
    // wall.
    panel = nullptr;
    EXPECT_EQ(Res("wall").GetStockCount(), 1);
    EXPECT_EQ(jobs->CountVoduvOrders(Index("wall")), 1);
}

// Each product is put on the table and taken apart. The loss is counted in recipe entries and is
// at least one, so for the single entry max(1, floor(0.3 + 0.5)) = 1 leaves nothing to give back.
TEST_F(VoduvTablePanelTest, TakingApartGivesBackAllButThirtyPercentOfTheEntries)
{
    struct Case
    {
        const char* product;
        int32_t given;
    };
    // 4 entries lose max(1, floor(1.2 + 0.5)) = 1; 2 entries lose 1; a single entry gives nothing.
    const Case cases[] = {{"big", 3}, {"pair", 1}, {"one", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.product);
        panel->Reset();
        // Refilled for each case, because the units given back by the previous one would spoil the
        // sum; the three stocks together start at 30.
        for (const char* name : {"stone", "wood", "sand"})
            Res(name).SetStockCount(10);
        Res(c.product).SetStockCount(1);
        // Placing moves the item from the stock to the table as a placed item, which is the state
        // Extract is tried in.
        panel->PlaceResult(Index(c.product));
        ASSERT_TRUE(panel->IsPlacedItem());
        EXPECT_EQ(Res(c.product).GetStockCount(), 0);
        EXPECT_EQ(panel->Extract(), c.given > 0);
        // Only the total is checked, not which entries are lost: for the big product 33 - 30 = 3.
        const int32_t back =
            Res("stone").GetStockCount() + Res("wood").GetStockCount() + Res("sand").GetStockCount() - 30;
        EXPECT_EQ(back, c.given);
        // When nothing can be given back, Extract returns false and the item stays on the table
        // with its count of 1.
        EXPECT_EQ(panel->GetResultCount(), c.given > 0 ? 0 : 1) << "the item is used up only when taken apart";
        int32_t shown = 0;
        for (int32_t p = 0; p < VoduvTablePanel::kGridSize; ++p)
            shown += panel->GetPatternResource(p) >= 0 ? 1 : 0;
        EXPECT_EQ(shown, c.given) << "the pattern shows what came back";
    }
}

TEST_F(VoduvTablePanelTest, ThePatternOnlySelectionTakesNothingFromTheStock)
{
    // The true asks for the pattern alone: the slots stay empty and the stock whole, while
    // GetPatternResource shows what belongs where.
    panel->SelectRecipe(Named("pick").index, true);
    EXPECT_EQ(panel->GetChosenRecipe(), Named("pick").index);
    EXPECT_EQ(panel->GetPatternResource(0), Index("stone"));
    EXPECT_EQ(panel->GetPatternResource(4), Index("wood"));
    EXPECT_TRUE(panel->IsGridEmpty());
    EXPECT_EQ(panel->GetButtonState(), VoduvTablePanel::kStateCraft) << "the stock holds the pattern";
    // Without the pattern-only flag the grid is laid from the stock.
    panel->SelectRecipe(Named("pick").index, false);
    EXPECT_EQ(panel->GetSlotResource(1), Index("stone"));
    EXPECT_EQ(Res("stone").GetStockCount(), 8);
    // A closed recipe is a question: its pattern shows, nothing is laid.
    Named("pair").enabled = false;
    panel->SelectRecipe(Named("pair").index, false);
    EXPECT_TRUE(panel->IsQuestion());
    EXPECT_TRUE(panel->IsGridEmpty());
    // The two stones laid for the pick went back when the next recipe was selected, so the stock
    // is 10 again.
    EXPECT_EQ(Res("stone").GetStockCount(), 10);
}

TEST_F(VoduvTablePanelTest, SpreadingFillsTheNeighboursThePatternAsksForElseOneAtRandom)
{
    // The big recipe wants stone at 1 and 4, wood at 2, sand at 3.
    panel->SelectRecipe(Named("big").index, true);
    Lay("stone", {1});
    panel->SpreadSlot(0);
    EXPECT_EQ(panel->GetSlotResource(3), Index("stone")) << "position 4 asks for stone";
    EXPECT_EQ(panel->GetSlotResource(1), -1) << "position 2 asks for wood";
    // One stone was laid and one spread, each taken from the stock: 10 - 2 = 8.
    EXPECT_EQ(Res("stone").GetStockCount(), 8);
    // Nothing asks for wood next to position 9: one empty neighbour takes it, the same one for
    // the same seed.
    std::vector<int32_t> chosen;
    for (int run = 0; run < 2; ++run)
    {
        panel->Reset();
        // Seeded again in each run, directly before the laying and spreading, so that both runs
        // draw the same random numbers.
        EngSrand(11);
        Lay("wood", {9});
        panel->SpreadSlot(8);
        int32_t filled = -1, count = 0;
        // Slot 8 holds the wood that was laid by hand and is left out of the count.
        for (int32_t p = 0; p < VoduvTablePanel::kGridSize; ++p)
            if (p != 8 && panel->GetSlotResource(p) == Index("wood"))
                filled = p, ++count;
        EXPECT_EQ(count, 1);
        // Slot 8 is the lower right corner of a grid three wide, so its neighbours are 7 to the
        // left, 5 above and 4 on the diagonal.
        EXPECT_TRUE(filled == 4 || filled == 5 || filled == 7) << filled;
        chosen.push_back(filled);
    }
    EXPECT_EQ(chosen[0], chosen[1]);
}

// ---- The recipe editor ----

class RecipeEditorTest : public VoduvTablePanelTest
{
protected:
    // Adds a user folder inside the test's own directory, from which the path of the user's recipe
    // copy is formed. Only the folder itself is made here, not the data folder below it.
    void SetUp() override
    {
        VoduvTablePanelTest::SetUp();
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/user/");
        std::filesystem::create_directories(dir.Path() + "/user");
        Messager::Instance();
    }
    // The user folder entry is erased so that it does not reach later tests; erasing does nothing
    // if a test has already removed it.
    void TearDown() override
    {
        Messager::ReleaseInstance();
        engine.texts.erase(ENG_USER_FOLDER);
        VoduvTablePanelTest::TearDown();
    }
    std::string UserCopy() const { return dir.Read("user/data/recipes.xml"); }
    std::string LastMessage() const
    {
        const auto& lines = Messager::GetLines();
        return lines.empty() ? std::string() : std::string(lines.back().text.c_str());
    }
    // The attribute of the named recipe element in the user's copy.
    std::string Attribute(const char* recipe, const char* attribute)
    {
        // The failures have their own texts: no file, no such recipe, or no such attribute. An
        // attribute that is written but empty gives "", which the tests must be able to tell from
        // a missing one.
        engXml document;
        if (!document.LoadFileW(RecipeFile::UserCopyPath()))
            return "<no file>";
        for (engXmlNode e = document.GetRoot().GetChild("recipe"); e.IsValid(); e = e.GetNextNamed("recipe"))
            if (std::string(e.GetAttributeText("name") ? e.GetAttributeText("name") : "") == recipe)
                return e.GetAttributeText(attribute) ? e.GetAttributeText(attribute) : "<none>";
        return "<no recipe>";
    }
};

TEST_F(RecipeEditorTest, TheProduceAndIngredientTextsAreWrittenAsTheFileReadsThem)
{
    // A count of one is left out of the text, and only a larger one is written after "=".
    EXPECT_EQ(VoduvTablePanel::ProduceText(Index("wall"), 1), String("wall"));
    EXPECT_EQ(VoduvTablePanel::ProduceText(Index("wall"), 3), String("wall=3"));
    Lay("stone", {4, 6});
    EXPECT_EQ(panel->BuildIngredientText(), String("stone-4,stone-6"));
    panel->Reset();
    EXPECT_EQ(panel->BuildIngredientText(), String(""));
}

TEST_F(RecipeEditorTest, ChangesApplyToTheRecordWithTheirMessages)
{
    panel->SelectRecipe(Named("pick").index, true);
    struct Case
    {
        std::function<void()> change;
        const char* message;
    };
    // The changes run in order on the same record. The pick starts at 2, so -5 would give -3 and
    // is held at 1; adding 2 then gives 3.
    const Case cases[] = {
        {[&] { panel->ChangeProduceCount(-5); }, "Produce count changed to: 1"},
        {[&] { panel->ChangeProduceCount(2); }, "Produce count changed to: 3"},
        {[&] { panel->SetVoduvNeed(Prop_smithy); }, "Recipe need changed to: smithy"},
        {[&] { panel->SetVoduvNeed(Prop_library); }, "Recipe need changed to: no needs"},
        {[&] { panel->SetGroup(4); }, "Group changed to: 4"},
    };
    for (const Case& c : cases)
    {
        c.change();
        EXPECT_EQ(LastMessage(), c.message);
    }
    const Recipe& pick = Named("pick");
    EXPECT_EQ(pick.produceCount, 3);
    // The library is reported as "no needs", yet the record keeps the library as its workplace.
    EXPECT_EQ(pick.workplace, Prop_library);
    EXPECT_EQ(pick.group, 4);
    EXPECT_EQ(Messager::GetLines().back().category, 16);
}

TEST_F(RecipeEditorTest, SavingWritesTheUsersCopyAndTheWorldReadsItFirst)
{
    // Kept to compare after the save, which must go to the user's copy only.
    const std::string shipped = dir.Read("data/recipes.xml");
    panel->SelectRecipe(Named("wall").index, true);
    // Differs from the recipe's own 4 and 5, so that the saved text can only come from the grid.
    Lay("stone", {4, 6});
    panel->ChangeProduceCount(2);
    panel->SetVoduvNeed(Prop_library);
    panel->SaveRecipe();
    EXPECT_EQ(LastMessage(), "Saving recipe for wall");
    EXPECT_EQ(Attribute("wall", "ingredients"), "stone-4,stone-6");
    EXPECT_EQ(Attribute("wall", "produce"), "wall=3");
    EXPECT_EQ(Attribute("wall", "voduv_need"), "");
    EXPECT_EQ(Attribute("wall", "group"), "1");
    EXPECT_EQ(Attribute("pick", "ingredients"), "stone-1,stone-2,wood-5") << "other recipes stay";
    EXPECT_EQ(dir.Read("data/recipes.xml"), shipped) << "the shipped file is never written";
    // Saving also updates the record in memory, before the recipes are loaded again.
    ASSERT_EQ(Named("wall").ingredients.size(), 2u);
    EXPECT_EQ(Named("wall").ingredients[1].cell, 6);

    // The next load of the recipes takes the user's copy.
    world.LoadRecipes(String(RecipeFile::kPath));
    // The shipped file still makes one wall from positions 4 and 5, so the 3 and the 6 prove that
    // the user's copy was read.
    EXPECT_EQ(Named("wall").produceCount, 3);
    EXPECT_EQ(Named("wall").ingredients[1].cell, 6);
}

// A pattern-only selection lays nothing, so the grid is empty at the save. The recipe's own
// ingredients are then written instead of an empty list, which would wipe the pattern.
TEST_F(RecipeEditorTest, AnEmptyGridKeepsTheIngredients)
{
    panel->SelectRecipe(Named("pick").index, true);
    panel->SaveRecipe();
    EXPECT_EQ(Attribute("pick", "ingredients"), "stone-1,stone-2,wood-5");
    EXPECT_EQ(Named("pick").ingredients.size(), 3u);
    EXPECT_EQ(Attribute("pick", "produce"), "pick=2");
}

TEST_F(RecipeEditorTest, AFailedWriteLeavesTheOldCopy)
{
    panel->SelectRecipe(Named("wall").index, true);
    // A first save that succeeds, to have an old copy whose survival can be checked.
    panel->SaveRecipe();
    const std::string before = UserCopy();
    ASSERT_FALSE(before.empty());
    // A folder in the temporary file's place: the new copy cannot be written.
    std::filesystem::create_directories(dir.Path() + "/user/data/recipes.xml.tmp");
    // Changes the record, so that a write that did go through would differ from the text kept
    // before.
    panel->ChangeProduceCount(4);
    panel->SaveRecipe();
    EXPECT_EQ(UserCopy(), before);
}

TEST_F(RecipeEditorTest, WithoutAUserFolderNothingIsSaved)
{
    // Removed after SetUp has set it: the path of the user's copy is then empty, and the save must
    // not fall back to the shipped file.
    engine.texts.erase(ENG_USER_FOLDER);
    const std::string shipped = dir.Read("data/recipes.xml");
    panel->SelectRecipe(Named("wall").index, true);
    panel->SaveRecipe();
    EXPECT_EQ(dir.Read("data/recipes.xml"), shipped);
    EXPECT_TRUE(RecipeFile::UserCopyPath().empty());
}

TEST_F(RecipeEditorTest, ASelectedResourceWithoutARecipeGetsANewOne)
{
    // The new recipe is added at the end of the list, so the count taken beforehand is its index.
    const int32_t count = Reciper::GetRecipeCount();
    owner.selected = Index("sand");
    // No recipe is chosen yet, so the change first makes one for the selected sand and then sets
    // its group.
    panel->SetGroup(3);
    EXPECT_EQ(panel->GetChosenRecipe(), count);
    const Recipe* made = Reciper::GetRecipe(count);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->product, Index("sand"));
    EXPECT_EQ(made->group, 3);
    EXPECT_EQ(Res("sand").recipe, made);
    // The new recipe is already in the user's copy without a call of SaveRecipe: it is written
    // when made, before the group changes from 1 to 3.
    EXPECT_EQ(Attribute("sand", "produce"), "sand");
    EXPECT_EQ(Attribute("sand", "group"), "1") << "the group is written by the next save";
    EXPECT_EQ(Attribute("sand", "ingredients"), "");
}
} // namespace
