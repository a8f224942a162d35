// Trees that are game objects: their trunk span and growth, their drops and withering, the cut
// shown on a hit, a trunk cut anywhere shortening it from the top, and the end of the object when
// its own cell loses the trunk.
#include "Source/Game/items/TreeBlockBehaviour.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/world/WorldCell.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Rows count downwards: the dirt lies on row 8, so a trunk has its foot on row 7 and every further
// cell has a smaller y.
constexpr int32_t kGround = 8;
constexpr int32_t kColumn = 4;

// Keeps the name of the last state asked for (the trees' objects carry skeletons of their own).
class StateRecorder final : public AnimationBehaviour
{
public:
    void SetState(const HashString& name, float duration, bool force) override
    {
        // The name is kept before the base class sees it, so a test reads the state asked for
        // whatever the base does with it.
        last = name.Text();
        AnimationBehaviour::SetState(name, duration, force);
    }
    std::string last;
};

// Each test builds one tree with Plant, drives it with Update, direct calls or global events, then
// reads back the cells of the column, the drop count and the recorded state. The world is 10 by 12
// cells.
class TreeBlockBehaviourTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="wood"/><resource name="acorn"/>)");
        Blocks(R"(<block name="dirt" properties="dirt"/><block name="trunk" through="true" resource="wood"/>
                  <block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(10, 12);
        // GetCells gives a const vector, hence the cast. A kOrdered flag stops growth into a cell,
        // so every cell starts with no flags.
        for (WorldCell& cell : const_cast<std::vector<WorldCell>&>(world.GetCells()))
            cell.flags = 0;
        for (int32_t x = 0; x < 10; ++x)
            Put(x, kGround, "dirt");
        Random::Seed(5);
    }
    void TearDown() override
    {
        // The object holds a pointer to the world, so it goes before the world is emptied and the
        // base class tears down.
        owner.reset();
        world.ClearContents();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    void Put(int32_t x, int32_t y, const char* name)
    {
        // A null name empties the cell, stored as -1. The cell pointer is used unchecked, so x and
        // y must lie inside the world.
        world.GetCell(CellPos{x, y})->front = static_cast<int16_t>(name ? Index(name) : -1);
    }
    // A tree object standing on the ground with a trunk of the given cells, its settings given.
    TreeBlockBehaviour& Plant(int32_t cells, const std::string& settings, int32_t row = kGround - 1)
    {
        // The column is emptied first because a test may plant twice: after a trunk of three, a
        // trunk of two would otherwise still find the old cell on row 5.
        for (int32_t y = 0; y < kGround; ++y)
            Put(kColumn, y, nullptr);
        for (int32_t i = 0; i < cells; ++i)
            Put(kColumn, kGround - 1 - i, "trunk");
        // Planting again destroys the earlier object, so a reference returned by an earlier Plant
        // must not be used afterwards.
        owner = std::make_unique<GameObject>(true, false);
        owner->SetWorld(&world);
        owner->GetTransform()->SetCell(kColumn, row);
        animation = new StateRecorder();
        owner->AddComponent(animation);
        drops = new ResourceDropBehaviour();
        owner->AddComponent(drops);
        tree = new TreeBlockBehaviour();
        owner->AddComponent(tree);
        // The default resource is written first, so a caller's own "resources" entry would
        // overwrite it.
        for (const std::string& pair : {std::string("resources=acorn-1"), settings})
        {
            size_t start = 0;
            while (start < pair.size())
            {
                // Without a further ';' find gives npos, which min turns into the end of the text.
                // For "max_height=3;drop_count=2,2" the first piece ends at 12 and the next starts
                // at 13; commas stay inside the value.
                const size_t end = std::min(pair.find(';', start), pair.size());
                const std::string item = pair.substr(start, end - start);
                const size_t equals = item.find('=');
                if (equals != std::string::npos)
                    tree->GetParams().Get(HashString(item.substr(0, equals).c_str())) = String(item.substr(equals + 1));
                start = end + 1;
            }
        }
        // Start comes last because it works from the trunk cells, the object's cell and the
        // settings. It may already mark the object destroyed, but owner still holds it, so the
        // returned reference stays usable.
        tree->Start();
        return *tree;
    }
    std::string State() const { return animation->last; }

    std::unique_ptr<GameObject> owner;
    StateRecorder* animation = nullptr;
    ResourceDropBehaviour* drops = nullptr;
    TreeBlockBehaviour* tree = nullptr;
};
} // namespace

TEST_F(TreeBlockBehaviourTest, BoundsReadTheirForms)
{
    struct Case
    {
        const char* text;
        int32_t low, high;
    };
    // Fractions round to the nearest whole number, 2.6 to 3 and 4.4 to 4. A missing or unreadable
    // second number takes the first, and bounds in falling order such as 9,2 are not swapped.
    const Case cases[] = {{"3,7", 3, 7}, {"2.6,4.4", 3, 4}, {"5", 5, 5}, {"", 0, 0}, {"4,x", 4, 4}, {"9,2", 9, 2}};
    for (const Case& c : cases)
    {
        const auto bounds = TreeBlockBehaviour::ReadBounds(c.text);
        EXPECT_EQ(bounds.first, c.low) << c.text;
        EXPECT_EQ(bounds.second, c.high) << c.text;
    }
}

TEST_F(TreeBlockBehaviourTest, ItGrowsACellAtATimeUpToItsHeightAndStopsUnderABlock)
{
    // The drop interval of 100 seconds is longer than all the updates here together, so no drop
    // disturbs the growth.
    TreeBlockBehaviour& t = Plant(1, "max_height=3;growth_duration=2;drop_count=1,1;drop_interval=100,100");
    EXPECT_EQ(t.GetHeight(), 1);
    EXPECT_EQ(t.GetTrunkIndex(), Index("trunk"));
    EXPECT_EQ(State(), "to_1");
    t.Update(1.5f);
    EXPECT_EQ(t.GetHeight(), 1);
    // 1.5 + 0.6 = 2.1 seconds passes the growth time of 2, so time adds up across updates.
    t.Update(0.6f);
    EXPECT_EQ(t.GetHeight(), 2);
    EXPECT_EQ(world.GetFrontBlockIndex(kColumn, kGround - 2), Index("trunk"));
    EXPECT_EQ(State(), "to_2");
    // A rock over the top: nothing is placed, and the span search puts the top back.
    Put(kColumn, kGround - 3, "rock");
    t.Update(2.1f);
    EXPECT_EQ(world.GetFrontBlockIndex(kColumn, kGround - 3), Index("rock"));
    t.UpdateHeightState();
    EXPECT_EQ(t.GetHeight(), 2);
    EXPECT_EQ(t.GetTop(), kGround - 2);
    Put(kColumn, kGround - 3, nullptr);
    // An order on the cell (here one on hold) keeps it free as well.
    world.SetCellFlags(kColumn, kGround - 3, CellFlags::kOrdered);
    t.Update(2.1f);
    EXPECT_EQ(world.GetFrontBlockIndex(kColumn, kGround - 3), -1);
    world.ClearCellFlags(kColumn, kGround - 3, CellFlags::kOrdered);
    t.UpdateHeightState();
    t.Update(2.1f);
    EXPECT_EQ(t.GetHeight(), 3);
    // Ten seconds would be enough for five more cells at 2 seconds each, so only max_height can
    // hold the tree at three.
    t.Update(10.0f);
    EXPECT_EQ(t.GetHeight(), 3) << "its height limit";
    EXPECT_EQ(world.GetFrontBlockIndex(kColumn, kGround - 4), -1);
}

TEST_F(TreeBlockBehaviourTest, DropsComeFromTallTreesAndTheLastWithersIt)
{
    TreeBlockBehaviour& t = Plant(3, "max_height=3;drop_count=2,2;drop_interval=5,5;start_drop_count=0");
    EXPECT_EQ(t.GetDropsLeft(), 2);
    // Equal bounds: the drop comes at a fixed interval.
    t.Update(4.9f);
    EXPECT_EQ(drops->GetDropCount(), 0);
    // 4.9 + 0.1 reaches the interval of 5, and reaching it is enough for the drop.
    t.Update(0.1f);
    EXPECT_EQ(drops->GetDropCount(), 1);
    EXPECT_EQ(t.GetDropsLeft(), 1);
    // A direct call does not wait for the interval. It takes the count from 1 to 0, which starts
    // the withering.
    t.DropOnce();
    EXPECT_EQ(drops->GetDropCount(), 2);
    EXPECT_EQ(State(), "wither") << "its last drop";
    t.DropOnce();
    EXPECT_EQ(drops->GetDropCount(), 2) << "nothing left to drop";
    EXPECT_EQ(t.GetDropsLeft(), -1) << "the count keeps falling";

    // A tree of two cells never drops.
    TreeBlockBehaviour& small = Plant(2, "max_height=4;drop_count=3,3;drop_interval=5,5");
    small.DropOnce();
    // The second Plant made a new drop behaviour, so its count starts at 0. A refusal for lack of
    // height also leaves the three drops unspent.
    EXPECT_EQ(drops->GetDropCount(), 0);
    EXPECT_EQ(small.GetDropsLeft(), 3);
}

TEST_F(TreeBlockBehaviourTest, AHitOnTheTrunkShowsTheCut)
{
    TreeBlockBehaviour& t = Plant(3, "max_height=3;drop_count=1,1;drop_interval=100,100");
    SendGlobalEvent(HashString("Worker_HitBlock"), Arguments2<int32_t, int32_t>(kColumn + 1, kGround - 2));
    EXPECT_NE(State(), "3_cut") << "another column";
    SendGlobalEvent(HashString("Worker_HitBlock"), Arguments2<int32_t, int32_t>(kColumn, kGround - 2));
    EXPECT_EQ(State(), "3_cut");
    // This spends the only drop, so the next hit must show the cut of a withered tree instead of
    // the one for its height.
    t.DropOnce();
    SendGlobalEvent(HashString("Worker_HitBlock"), Arguments2<int32_t, int32_t>(kColumn, kGround - 1));
    EXPECT_EQ(State(), "wither_cut");
    // The event sent next has no tree left to reach. Nothing is expected of it except that it does
    // not call into the destroyed behaviour.
    owner.reset();
    SendGlobalEvent(HashString("Worker_HitBlock"), Arguments2<int32_t, int32_t>(kColumn, kGround - 1));
}

TEST_F(TreeBlockBehaviourTest, ACutTrunkShortensFromTheTopAndLosingItsCellEndsTheObject)
{
    // Growth takes 100 seconds, so the tree cannot grow back the cell it loses before the checks.
    TreeBlockBehaviour& t = Plant(4, "max_height=4;growth_duration=100;drop_count=1,1;drop_interval=100,100");
    ASSERT_EQ(t.GetHeight(), 4);
    Put(kColumn, kGround - 2, nullptr); // a middle cell cut
    t.Update(0.01f);
    EXPECT_EQ(world.GetFrontBlockIndex(kColumn, kGround - 2), Index("trunk")) << "the cut cell is whole again";
    EXPECT_EQ(world.GetFrontBlockIndex(kColumn, kGround - 4), -1) << "the top went";
    EXPECT_EQ(t.GetHeight(), 3);
    EXPECT_FALSE(owner->IsDestroyed());
    // The own cell broken: the height check of the next second finds no trunk there.
    Put(kColumn, kGround - 1, nullptr);
    t.Update(1.0f);
    EXPECT_TRUE(owner->IsDestroyed());
}

TEST_F(TreeBlockBehaviourTest, AnObjectAboveItsTrunkFootEndsAtOnce)
{
    // The object stands on row 6 while the trunk reaches down to row 7, so Start, called by Plant,
    // already ends it.
    Plant(3, "max_height=3", kGround - 2);
    EXPECT_TRUE(owner->IsDestroyed());
    GameBehaviour* made = GameBehaviourFactory::Instance()->Create("TreeBlockBehaviour");
    // The cast gives null both for a null pointer and for a behaviour of another class, so one
    // check covers both.
    EXPECT_NE(dynamic_cast<TreeBlockBehaviour*>(made), nullptr) << "made by its class name";
    GameObject holder(true, false);
    holder.AddComponent(made);
}
