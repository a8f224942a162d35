// Tree trunk instances: the measured height and the foot they settle on, the cells they cover,
// their animations by height and state, day and night skins, the tornado, cuts out of view and
// the light of lit trees; tree magnets filing themselves with the object manager.
#include "Source/Game/environment/TreeBlock.h"
#include "Source/Game/environment/ITreeMagnet.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/environment/TreeMagnetBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Random.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The figure of the render tests with the tree's animations in place of its own (without the
// idle variants unless asked).
std::string TreeJson(bool variant)
{
    // Everything from the figure's animations key to its end is cut off and replaced, so whatever
    // comes before that key, such as bones and skins, stays as the render tests have it.
    std::string json = spinetest::kFigureJson;
    std::string animations = "\"animations\": [";
    // The animation names come from TreeBlock itself, so the skeleton follows that list. Each one
    // turns the root by 0 from second 0 to second 1: nothing moves, but it has a length of one
    // second that a test can run past.
    for (const char* name : TreeBlock::kAnimationNames)
        if (variant || std::string(name).find("_01") == std::string::npos)
            animations += std::string("{\"name\": \"") + name +
                          "\", \"bones\": [{\"bone\": \"root\", \"rotate\": [{\"time\": 0, \"angle\": 0}, "
                          "{\"time\": 1, \"angle\": 0}]}]},";
    // Each entry ends in a comma, and the last one is overwritten with the bracket that closes the
    // array.
    animations.back() = ']';
    return json.substr(0, json.find("\"animations\": [")) + animations + "\n}";
}

// Sets up a small world with a flat floor and three tree types for every test. Tests write trunks
// straight into the cells and make the instances by hand, so no registry is involved unless a test
// creates one.
class TreeBlockTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // An animator left over from an earlier test must not carry its state into this one, so it
        // goes before the new files are written.
        SpineAnimator::ReleaseInstance();
        // The two skeletons differ on purpose: oak has the idle variants and ash lacks them, which
        // gives the animation test both cases.
        dir.Write("spine/oak/oak.json", TreeJson(true));
        dir.Write("spine/ash/ash.json", TreeJson(false));
        Exists(u"spine/oak/oak.json");
        Exists(u"spine/ash/ash.json");
        dir.Write("data/SpineAnimations.xml", R"(<animations><oak path="spine/oak" json="oak.json"/>
            <ash path="spine/ash" json="ash.json"/></animations>)");
        Resources(R"(<resource name="wood"/>)");
        // oak names two skins (param2 and param3), ash only one, and glow is an ash with a light.
        // The skin, layer and light tests rely on these values.
        Blocks(R"(<block name="dirt" properties="dirt"/>
            <block name="oak" through="true" properties="tree,param1=oak,param2=default,param3=red,layer=1"><collumn/></block>
            <block name="ash" through="true" properties="tree,param1=ash,param2=default"><collumn/></block>
            <block name="glow" through="true" properties="tree,param1=ash,tree_light=3,color=10|20|30,intensity=0.5"><collumn/></block>)");
        LoadResourcesAndBlocks();
        world.Create(40, 12);
        world.SetScreenSize(800, 480);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
        manager = std::make_unique<GameObjectManager>();
        // The floor fills row 10 across all 40 columns, so a trunk's foot stands on row 9. Rows
        // count downwards.
        for (int32_t x = 0; x < 40; ++x)
            world.GetCell(CellPos{x, 10})->front = static_cast<int16_t>(Index("dirt"));
        Random::Seed(5);
    }
    void TearDown() override
    {
        // The tornado references are dropped while the manager and the world still exist. Trees
        // are locals of the test bodies and are already gone by now.
        tornadoes.clear();
        manager.reset();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    // A trunk of the given height standing on the ground at the column.
    void Trunk(int32_t x, int32_t height, const char* type)
    {
        // Builds upwards from row 9: height 3 fills rows 9, 8 and 7. Only the cells change; no
        // tree instance is told.
        for (int32_t i = 0; i < height; ++i)
            world.GetCell(CellPos{x, 9 - i})->front = static_cast<int16_t>(Index(type));
    }
    Ref<TreeBlock> Make(const char* type, int32_t x, int32_t row)
    {
        Ref<TreeBlock> block(new TreeBlock(&world, CellPos{x, row}, Index(type)));
        // An update of zero length lets the instance settle without moving its animation on.
        block->Update(0.0f);
        return block;
    }
    // The skeleton is used unchecked, so call this only for a tree that has one.
    std::string Playing(TreeBlock& block) { return block.GetSkeleton()->GetAnimationName().c_str(); }

    // Reset by hand in TearDown, since members would otherwise be destroyed only after the world
    // has been torn down.
    std::unique_ptr<GameObjectManager> manager;
    // Keeps the tornadoes alive until TearDown, so a test may go on using its raw pointer.
    std::vector<Ref<TornadoEntity>> tornadoes;
};

TEST_F(TreeBlockTest, TheTrunkIsMeasuredFromItsFootAndCoversItsColumn)
{
    Trunk(5, 3, "oak");
    // Made on the middle cell, the instance moves to the foot of its column.
    Ref<TreeBlock> tree = Make("oak", 5, 8);
    EXPECT_EQ(tree->GetHeight(), 3);
    EXPECT_EQ(tree->GetCell().y, 9);
    struct Case
    {
        CellPos cell;
        bool covered;
    };
    // With the foot on row 9 and height 3 the top is 9 - 3 + 1 = 7. Row 6 is just above it, row 10
    // is the floor and column 4 is the neighbour.
    const Case cases[] = {{{5, 9}, true}, {{5, 7}, true}, {{5, 6}, false}, {{5, 10}, false}, {{4, 8}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(tree->OccupiesCell(c.cell, -1), c.covered) << c.cell.x << "," << c.cell.y;
    // The foot's block gone: height 0.
    world.GetCell(CellPos{5, 9})->front = -1;
    // Rows 8 and 7 still hold oak, but counting starts at the foot and stops there at once.
    EXPECT_EQ(tree->ComputeHeight(), 0);
}

TEST_F(TreeBlockTest, AnimationsFollowTheHeightAndTheState)
{
    Trunk(5, 2, "oak");
    Ref<TreeBlock> tree = Make("oak", 5, 9);
    ASSERT_NE(tree->GetSkeleton(), nullptr);
    EXPECT_EQ(tree->GetAnimState(), TreeBlock::kIdle);
    EXPECT_EQ(Playing(*tree), "2_slots");
    EXPECT_EQ(tree->GetLayer(), 1);

    // Growth by one cell plays the grow animation once, then the idle again.
    Trunk(5, 3, "oak");
    // Fixes the random draws from here on, so the run repeats exactly.
    Random::Seed(1);
    // The third block was written only to the world; the tree finds it when the tick measures the
    // trunk again, going from 2 to 3.
    tree->Tick(1.0f);
    EXPECT_EQ(tree->GetHeight(), 3);
    EXPECT_EQ(tree->GetAnimState(), TreeBlock::kGrow);
    EXPECT_EQ(Playing(*tree), "2_to_3");
    // Two seconds outlast the one-second grow animation. Oak also has idle variants, so the check
    // asks only that growing is over, not which idle follows.
    tree->Update(2.0f);
    EXPECT_NE(tree->GetAnimState(), TreeBlock::kGrow);

    struct Case
    {
        int32_t height;
        int32_t state;
        const char* name;
    };
    // The height leads the animation name and the state gives its ending: height 4 in a tornado
    // plays "4_slots_tornado".
    const Case cases[] = {{1, TreeBlock::kCut, "1_slots_cut"},
                          {4, TreeBlock::kTornado, "4_slots_tornado"},
                          {6, TreeBlock::kIdle, "6_slots"},
                          {7, TreeBlock::kIdle, ""}};
    for (const Case& c : cases)
    {
        // Clears the column above the floor, so no case depends on the trunk height of the one
        // before.
        for (int32_t row = 0; row < 10; ++row)
            world.GetCell(CellPos{7, row})->front = -1;
        Trunk(7, c.height, "oak");
        Ref<TreeBlock> other = Make("oak", 7, 9);
        // A new tree is already idle. Passing through the cut state first makes the switch to idle
        // a real change.
        if (c.state == TreeBlock::kIdle)
            other->SetAnimState(TreeBlock::kCut);
        other->SetAnimState(c.state);
        EXPECT_EQ(Playing(*other), c.name) << c.height << " " << c.state;
    }

    // Without a variant idle in the skeleton none is played.
    Trunk(9, 2, "ash");
    Ref<TreeBlock> ash = Make("ash", 9, 9);
    EXPECT_EQ(ash->GetVariantCount(), 1);
    ash->SetAnimState(TreeBlock::kIdleVariant);
    EXPECT_EQ(Playing(*ash), "2_slots");
}

TEST_F(TreeBlockTest, OutOfViewAGrowthGoesStraightToTheIdleAndACutShowsNothing)
{
    Trunk(35, 2, "oak"); // column 35 lies beyond the twenty columns in view
    Ref<TreeBlock> tree = Make("oak", 35, 9);
    tree->SetAnimState(TreeBlock::kGrow);
    // No update runs in between: out of view the state settles within the call itself.
    EXPECT_EQ(tree->GetAnimState(), TreeBlock::kIdle);
    tree->OnAttack(nullptr);
    EXPECT_EQ(tree->GetAnimState(), TreeBlock::kIdle);
}

TEST_F(TreeBlockTest, TheNightSkinShowsOutsideTheDayPhases)
{
    Trunk(5, 2, "oak");
    Trunk(9, 2, "ash");
    Ref<TreeBlock> oak = Make("oak", 5, 9);
    Ref<TreeBlock> ash = Make("ash", 9, 9);
    for (int32_t phase = 0; phase < 6; ++phase)
    {
        world.SetDayPhase(phase);
        // The skin is checked after an update, which lets the tree take up the new phase.
        oak->Update(0.0f);
        ash->Update(0.0f);
        // Phases 0 and 4 show the day skin; 1, 2, 3 and 5 show the night skin.
        EXPECT_EQ(oak->IsDaySkin(), phase == 0 || phase == 4) << phase;
        EXPECT_TRUE(ash->IsDaySkin()) << "a type with one skin keeps it";
    }
}

TEST_F(TreeBlockTest, ANearTornadoSwaysTheTree)
{
    Trunk(10, 2, "oak");
    Ref<TreeBlock> tree = Make("oak", 10, 9);
    auto* tornado = new TornadoEntity();
    tornadoes.emplace_back(tornado);
    // Three columns from the tree at column 10, which is near enough at this size.
    tornado->SetCellXY(13, 0);
    tornado->lifetime = 1.0f;
    tornado->size = 0.5f;
    tree->Update(0.0f);
    EXPECT_EQ(tree->GetAnimState(), TreeBlock::kTornado);
    // The tornado object still exists here; running out of lifetime is enough to let the tree
    // return to idle.
    tornado->lifetime = 0.0f;
    tree->Update(0.0f);
    EXPECT_EQ(tree->GetAnimState(), TreeBlock::kIdle);
}

TEST_F(TreeBlockTest, ALitTreeAddsItsLightAboveTheFootAndTakesItAlong)
{
    Trunk(5, 1, "glow");
    // Lights are compared with this count, so the test does not assume the world starts with none.
    const size_t before = world.GetStaticLights().size();
    Ref<TreeBlock> tree = Make("glow", 5, 9);
    ASSERT_TRUE(tree->HasLight());
    ASSERT_EQ(world.GetStaticLights().size(), before + 1);
    // Read this reference only before OnCrash below, which takes the light out of the list.
    const StaticLight& light = world.GetStaticLights().back();
    EXPECT_EQ(light.x, 5);
    // The foot is on row 9, so the light sits one row higher, at 8.
    EXPECT_EQ(light.y, 8);
    EXPECT_EQ(light.radius, 3);
    EXPECT_EQ(light.red, 10);
    EXPECT_EQ(light.blue, 30);
    EXPECT_FLOAT_EQ(light.intensity, 0.5f);
    EXPECT_TRUE(tree->OnCrash(CellPos{5, 9}));
    EXPECT_EQ(world.GetStaticLights().size(), before);
}

TEST_F(TreeBlockTest, TheRegistryMakesATrunkInstanceForATreeBlock)
{
    Trunk(5, 2, "oak");
    // The pointer is not kept: the manager is reached through Instance() from here on and freed by
    // ReleaseInstance() at the end of the test, as TearDown does not release it.
    new BlocksManager();
    // Trunk wrote the cells without telling the manager, so the placing is reported by hand.
    BlocksManager::Instance()->OnBlockPlaced(CellPos{5, 9}, Index("oak"), false);
    ASSERT_NE(dynamic_cast<TreeBlock*>(BlocksManager::Instance()->GetInstanceAt(CellPos{5, 9}).Get()), nullptr);
    // The trunk covers the cell above: no second instance there.
    BlocksManager::Instance()->OnBlockPlaced(CellPos{5, 8}, Index("oak"), false);
    EXPECT_FALSE(BlocksManager::Instance()->GetInstanceAt(CellPos{5, 8}));
    BlocksManager::ReleaseInstance();
}

TEST_F(TreeBlockTest, TreeMagnetsFileThemselvesWhileTheyLive)
{
    auto* object = new GameObject(String("magnet"), true, false);
    object->AddComponent(new TreeMagnetBehaviour());
    // The new object is looked up only after the manager has run an update.
    manager->Update(0.0f);
    ASSERT_EQ(manager->FindObjectsOfType(typeid(ITreeMagnet)).size(), 1u);
    // The lookup goes by the interface type, not by the behaviour's own class, and what it returns
    // must cast to that interface.
    EXPECT_NE(dynamic_cast<ITreeMagnet*>(manager->FindObjectsOfType(typeid(ITreeMagnet))[0]), nullptr);
    GameObject::Destroy(object);
    // The object is looked for again only after the next update has dealt with the destroy
    // request. The raw pointer must not be used any more.
    manager->Update(0.0f);
    EXPECT_TRUE(manager->FindObjectsOfType(typeid(ITreeMagnet)).empty());
}
} // namespace
