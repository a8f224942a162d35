// Technology scrolls: arming on the trigger item, handing out in level-then-index order while the
// pool lasts, the opening and completion events, a scroll without recipe, library technologies,
// and the saved record with the scrolls drawn again after a load.
#include "Source/Game/menus/TechnologyScrollBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/items/RecipeTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>

using recipetest::RecipeBookTest;
using testsupport::MemoryByteStream;
using Cell = TechnologyScrollBehaviour::Cell;

namespace
{
class TechnologyScrollTest : public RecipeBookTest
{
protected:
    // Products p0..p9 of recipes r0..r9, scroll resources s0..s(n-1) made by recipes rs0.., a
    // scroll "bare" without recipe when asked, and the tree's table.
    void Tree(const std::string& table, int scrolls, bool bare = false)
    {
        std::string resources = StandardResources();
        std::string recipes = SimpleRecipes(10);
        for (int i = 0; i < scrolls; ++i)
        {
            resources += "<resource name=\"s" + std::to_string(i) + "\" properties=\"tech_scroll\"/>";
            recipes += "<recipe name=\"rs" + std::to_string(i) + "\" produce=\"s" + std::to_string(i) +
                       "\" ingredients=\"stone-1\"/>";
        }
        if (bare)
            resources += R"(<resource name="bare" properties="tech_scroll"/>)";
        services.mode = RecipeServices::kTechTree;
        Load(recipes, resources);
        book->Init();
        book->ClearTechTree();
        book->ReadTechTable(table, "data/tt.csv");
        book->LinkTechTree();
        behaviour = std::make_unique<TechnologyScrollBehaviour>();
        behaviour->GetParams().Get(HashString("observ_item")) = String("p9");
        behaviour->Awake();
    }
    void Arm()
    {
        Res("p9").known = true;
        Named("r9").enabled = true;
        behaviour->Update(0.0f);
    }
    TechNode& Node(int32_t index, int32_t level) { return *book->GetTechNode(index, level); }
    int Scrolls(int32_t index, int32_t level)
    {
        int n = 0;
        for (const Recipe* recipe : Node(index, level).recipes)
            if (recipe->GetProduct() && recipe->GetProduct()->HasProperty(Prop_tech_scroll))
                ++n;
        return n;
    }

    std::unique_ptr<TechnologyScrollBehaviour> behaviour;
};

TEST_F(TechnologyScrollTest, RegistersByItsClassName)
{
    std::unique_ptr<GameBehaviour> made(GameBehaviourFactory::Instance()->Create("TechnologyScrollBehaviour"));
    EXPECT_NE(dynamic_cast<TechnologyScrollBehaviour*>(made.get()), nullptr);
}

TEST_F(TechnologyScrollTest, ArmsOnTheTriggerAndHandsOutInLevelThenIndexOrderWhileThePoolLasts)
{
    Tree("a,p0;d,p3;;\nb,p1;;;\nc,p2;;;\n", 2);
    for (auto [index, level] : {Cell{1, 0}, Cell{0, 1}, Cell{2, 0}})
        book->MakeAvailable(&Node(index, level), false);
    EXPECT_EQ(behaviour->GetPool().size(), 2u);
    // Not armed: nothing is handed out, the event is ignored.
    behaviour->Update(0.0f);
    EXPECT_FALSE(behaviour->IsArmed());
    Res("p9").known = true;
    behaviour->Update(0.0f);
    EXPECT_FALSE(behaviour->IsArmed()) << "known but neither open nor in stock";
    Arm();
    EXPECT_TRUE(behaviour->IsArmed());
    EXPECT_EQ(behaviour->GetAttachedCells(), (std::vector<Cell>{{1, 0}, {2, 0}}));
    EXPECT_EQ(Scrolls(1, 0) + Scrolls(2, 0), 2);
    EXPECT_EQ(Scrolls(0, 1), 0);
    EXPECT_TRUE(behaviour->GetPool().empty());
    // A scroll's recipe is open, its product known, its technology cell written.
    const Recipe* given = Node(1, 0).recipes.back();
    EXPECT_TRUE(given->enabled);
    EXPECT_TRUE(given->GetProduct()->known);
    EXPECT_EQ(given->techIndex, 1);
    EXPECT_EQ(given->techLevel, 0);
    // A later opening receives nothing once the pool is empty.
    book->MakeAvailable(&Node(0, 0), false);
    EXPECT_EQ(Scrolls(0, 0), 0);
}

TEST_F(TechnologyScrollTest, CompletionReturnsTheScrollsAndReattachesToTheNextOpenTechnology)
{
    Tree("a,p0>;b,p1;;\nc,p2;;;\n", 1);
    book->MakeAvailable(&Node(0, 0), false);
    book->MakeAvailable(&Node(1, 0), false);
    Arm();
    ASSERT_EQ(Scrolls(0, 0), 1);
    const Recipe* scroll = Node(0, 0).recipes.back();
    // Completing a opens b (first, with the pool empty it gets none); the returned scroll goes to
    // the first open technology without one: c at (1, 0) before b at (0, 1).
    book->OpenTechnology(&Node(0, 0));
    EXPECT_EQ(Scrolls(0, 0), 0);
    EXPECT_EQ(Scrolls(1, 0), 1);
    EXPECT_EQ(Scrolls(0, 1), 0);
    EXPECT_EQ(Node(1, 0).recipes.back(), scroll);
    EXPECT_EQ(behaviour->GetAttachedCells(), (std::vector<Cell>{{1, 0}}));
    EXPECT_TRUE(scroll->enabled);
}

TEST_F(TechnologyScrollTest, OpeningAttachesEvenWhereOneIsHeldButTheSearchNeverGivesASecond)
{
    Tree("a,p0;;;\nb,p1;;;\n", 3);
    book->MakeAvailable(&Node(0, 0), false);
    Arm();
    EXPECT_EQ(Scrolls(0, 0), 1);
    EXPECT_EQ(behaviour->GetPool().size(), 2u);
    EXPECT_EQ(behaviour->FindOpenTechnology(), (Cell{-1, -1}));
    behaviour->OnOpenTechnology(0, 0);
    EXPECT_EQ(Scrolls(0, 0), 2);
    EXPECT_EQ(behaviour->GetAttachedCells(), (std::vector<Cell>{{0, 0}}));
    // A cell that names no technology attaches nothing and keeps the pool.
    behaviour->AttachScroll({7, 0});
    behaviour->AttachScroll({0, 9});
    EXPECT_EQ(behaviour->GetPool().size(), 1u);
}

TEST_F(TechnologyScrollTest, AScrollWithoutRecipeIsConsumedWithoutEffect)
{
    Tree("a,p0;;;\n", 0, true);
    ASSERT_EQ(behaviour->GetPool().size(), 1u);
    book->MakeAvailable(&Node(0, 0), false);
    Arm();
    EXPECT_TRUE(behaviour->GetPool().empty());
    EXPECT_EQ(Scrolls(0, 0), 0);
    EXPECT_TRUE(behaviour->GetAttachedCells().empty());
}

TEST_F(TechnologyScrollTest, AMissingTriggerNeverArms)
{
    Tree("a,p0;;;\n", 1);
    behaviour = std::make_unique<TechnologyScrollBehaviour>();
    behaviour->GetParams().Get(HashString("observ_item")) = String("nothing");
    behaviour->Awake();
    Arm();
    EXPECT_FALSE(behaviour->IsArmed());
}

TEST_F(TechnologyScrollTest, TheRecordRoundTripsAndTheScrollsAreDrawnAgainOnStart)
{
    Tree("a,p0;;;\nb,p1;;;\n", 2);
    book->MakeAvailable(&Node(0, 0), false);
    book->MakeAvailable(&Node(1, 0), false);
    Arm();
    MemoryByteStream out;
    behaviour->SaveState(out);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));

    // A new game: the tree is read again and the behaviour made anew.
    Tree("a,p0;;;\nb,p1;;;\n", 2);
    book->MakeAvailable(&Node(0, 0), false);
    book->MakeAvailable(&Node(1, 0), false);
    out.Rewind();
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        ASSERT_TRUE(behaviour->LoadState(out));
    }
    EXPECT_TRUE(behaviour->IsArmed());
    behaviour->Start();
    EXPECT_EQ(Scrolls(0, 0), 1);
    EXPECT_EQ(Scrolls(1, 0), 1);
    EXPECT_TRUE(behaviour->GetPool().empty());

    // A cut record answers false at the first field it cannot read.
    for (size_t cut : {0u, 3u, 9u, 21u})
    {
        std::vector<uint8_t> bytes(out.Bytes().begin(), out.Bytes().begin() + static_cast<std::ptrdiff_t>(cut));
        MemoryByteStream in(bytes);
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        TechnologyScrollBehaviour fresh;
        EXPECT_FALSE(fresh.LoadState(in)) << cut;
        EXPECT_FALSE(fresh.IsLoaded());
    }
}
} // namespace
