// The configurable move tests of data-driven mobs and the flying path agent.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/FlyPathBehaviour.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathfindingBehaviour.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Hangs a path behaviour on a bare creature over a small painted grid and checks what it decides.
// Attach passes the configuration text, wakes the creature and returns the behaviour, whose flags
// then settle whether a search may move up from a prepared node. For the flyer, the path, the
// current index and the state live on the creature, so a test sets them there, places the creature
// by hand, calls the agent directly and reads the outcome from both objects. The rule tests name
// cells in table coordinates through Cell, while the flyer tests use world cells.
class PathAgentsTest : public worldtest::GridTableTest
{
protected:
    vec2i Cell(int32_t x, int32_t y) const
    {
        const CellPos c = At(x, y);
        return vec2i(c.x, c.y);
    }
    // A creature carrying the behaviour, awoken with the configuration.
    template <class T>
    T* Attach(AI& creature, const std::string& config)
    {
        // Nothing here deletes the behaviour once the creature has it; the pointer returned is for
        // use while the creature lives.
        auto* behaviour = new T();
        // The text goes in before the creature wakes and updates, so it is there whichever of
        // those steps reads it.
        behaviour->SetConfigText(String("<root>" + config + "</root>"));
        creature.AddComponent(behaviour);
        creature.SetAwoken(true);
        // The qualified name calls the base class version directly, past an override in AI, and
        // passes zero time.
        creature.GameObject::Update(0.0f);
        return behaviour;
    }
};

TEST_F(PathAgentsTest, FlagsAreSetExactlyByTheWordTrue)
{
    Paint({"..."});
    AI creature(String("mob"), &world);
    auto* rules = Attach<PathfindingBehaviour>(
        creature, R"(<can_climb value="false"/><can_jump value="true"/><can_rock_climb value="TRUE"/>)");
    EXPECT_EQ(rules->GetMob(), &creature);
    EXPECT_FALSE(rules->CanClimb());
    EXPECT_TRUE(rules->CanJump());
    EXPECT_FALSE(rules->CanRockClimb()) << "only the word as written";
    EXPECT_FALSE(rules->CanFlyUp()) << "an absent key";
    EXPECT_TRUE(rules->AcceptsCell(Cell(0, 0)));
}

TEST_F(PathAgentsTest, AJumperMovesUpOnlyFromGroundOrAfterASidewaysStep)
{
    // The node (3, 1) stands, (2, 1) hangs over the gap and (2, 0) above it has ground beside it
    // on the left (the rock at (1, 1)).
    Paint({".....", ".#...", "##.##"}, {}, 1);
    AI creature(String("mob"), &world);
    auto* rules = Attach<PathfindingBehaviour>(creature, R"(<can_jump value="true"/>)");
    struct Case
    {
        const char* what;
        vec2i node;
        bool hasParent;
        vec2i parent;
        bool up;
    };
    // Rows grow downwards: the parent (3, 1) shares the row of (2, 1) and makes a sideways step,
    // while (2, 2) lies under it and makes a step up. Rows without a parent leave the parent's
    // cell unused.
    const Case cases[] = {
        {"standing at the node", {3, 1}, false, {}, true},
        {"in the air, from the start", {2, 1}, false, {}, false},
        {"in the air, after a sideways step with a free cell above", {2, 1}, true, {3, 1}, true},
        {"in the air, coming up from below", {2, 1}, true, {2, 2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AI::SearchNode node;
        node.node = Cell(c.node.x, c.node.y);
        const vec2i parent = Cell(c.parent.x, c.parent.y);
        // The node holds the address of this iteration's local, so it must not outlive the loop
        // body.
        node.parent = c.hasParent ? &parent : nullptr;
        creature.PrepareSearchNode(node);
        const vec2i up(node.node.x, node.node.y - 1);
        EXPECT_EQ(rules->CanMoveUp(up, node.node, node), c.up);
    }
    // A flyer always goes up; a mob with no way up never does.
    AI flyer(String("mob"), &world);
    AI stuck(String("mob"), &world);
    auto* wings = Attach<PathfindingBehaviour>(flyer, R"(<can_fly_up value="true"/>)");
    auto* none = Attach<PathfindingBehaviour>(stuck, "");
    AI::SearchNode ground;
    // The jumper above may go up from this same standing cell, so the refusal below comes from the
    // missing flags and not from the place.
    ground.node = Cell(3, 1);
    stuck.PrepareSearchNode(ground);
    EXPECT_TRUE(wings->CanMoveUp(Cell(3, 0), ground.node, ground));
    EXPECT_FALSE(none->CanMoveUp(Cell(3, 0), ground.node, ground));
}

TEST_F(PathAgentsTest, TheFlyerSlowsToAStopThroughTheSmoothing)
{
    Paint({"....", "....", "...."});
    AI monster(String("flyer"), &world);
    monster.SetGravity(false);
    monster.SetWalkSpeed(100);
    monster.SetCell(1, 1);
    auto* agent = Attach<FlyPathBehaviour>(monster, "");
    EXPECT_FLOAT_EQ(agent->GetSpeed(), 100.0f) << "the creature's walk speed";
    monster.SetPath({vec2i(1, 1), vec2i(3, 1)}, vec2i(3, 1), AI::kArriveOnGoal, true);
    // Point 0 is the cell the creature is in, so the flight starts with point 1 as the current
    // one.
    monster.SetPathIndex(1);
    monster.SetStateRaw(AI::kStateWalking);

    agent->Update(0.1f);
    EXPECT_TRUE(agent->IsMoving());
    EXPECT_FLOAT_EQ(agent->GetTargetVelocity().x, 100.0f);
    // From rest, the velocity covers a fifth of the gap to its target: 0 + (100 - 0) x 0.2 = 20.
    EXPECT_FLOAT_EQ(agent->GetVelocity().x, 20.0f) << "a fifth of the way in one tenth of a second";
    EXPECT_EQ(monster.GetFacing(), 1);

    // Within 5 units of the target it is no longer driven, but keeps drifting.
    const float size = static_cast<float>(world.GetCellSize());
    // The centre of cell (3, 1) lies at 3.5 cells, which leaves the flyer 2 units short of it.
    monster.SetExactPosition(vec2f(3.5f * size - 2.0f, 1.5f * size));
    agent->Update(0.1f);
    EXPECT_FALSE(agent->IsMoving());
    // The same smoothing now pulls towards 0: 20 + (0 - 20) x 0.2 = 16.
    EXPECT_FLOAT_EQ(agent->GetVelocity().x, 16.0f);

    // Not moving: nothing drives it.
    monster.SetStateRaw(AI::kStateStanding);
    agent->Update(0.1f);
    // One more smoothing step would have given 12.8, so the unchanged 16 shows that the update
    // leaves the velocity of a standing creature alone.
    EXPECT_FLOAT_EQ(agent->GetVelocity().x, 16.0f);

    // The point reached makes the one after it current.
    monster.SetExactPosition(vec2f(1.5f * size, 1.5f * size));
    agent->AdvanceAlongPath();
    // Over point 0 the next point is 1, which was current already, so the index does not change.
    EXPECT_EQ(monster.GetPathIndex(), 1);
    EXPECT_EQ(monster.GetTargetCell(), vec2i(3, 1));
}

TEST_F(PathAgentsTest, BetweenItsPathPointsTheFlyerKeepsFlyingToTheCurrentOne)
{
    Paint({"......", "......", "......"});
    AI monster(String("flyer"), &world);
    monster.SetGravity(false);
    monster.SetCell(1, 1);
    auto* agent = Attach<FlyPathBehaviour>(monster, "");
    // The flight height is 20 units above the centre of a path cell, as a negative y points up.
    agent->SetOffset(vec2f(0.0f, -20.0f));
    monster.SetPath({vec2i(1, 1), vec2i(2, 1), vec2i(3, 1), vec2i(4, 1)}, vec2i(4, 1), AI::kArriveOnGoal, true);
    monster.SetPathIndex(1);
    const float size = static_cast<float>(world.GetCellSize());
    // The rows share one creature and run in order, so each starts from the index the row before
    // it left. Over the goal no further point exists, and the index goes from 2 to the goal's own
    // 3.
    const struct
    {
        const char* what;
        vec2f at;
        int32_t index;
    } cases[] = {
        {"where it came out, below its flight height: still the first point ahead", {1.5f * size, 1.5f * size}, 1},
        {"halfway between two points", {2.0f * size, 1.5f * size - 20.0f}, 1},
        {"at its flight height over the second point: the third", {2.5f * size, 1.5f * size - 20.0f}, 2},
        {"over the goal: the goal stays current", {4.5f * size, 1.5f * size - 20.0f}, 3},
        {"far from every point: the current one stays", {1.5f * size, 0.2f * size}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        monster.SetExactPosition(c.at);
        // Called directly and not through Update, so the flyer is exactly where the row put it.
        agent->AdvanceAlongPath();
        EXPECT_EQ(monster.GetPathIndex(), c.index);
    }
}

TEST_F(PathAgentsTest, EachAdvanceCountsAVisitOfThePointThatWasCurrent)
{
    Paint({"......", "......", "......"});
    AI monster(String("flyer"), &world);
    monster.SetGravity(false);
    monster.SetCell(1, 1);
    auto* agent = Attach<FlyPathBehaviour>(monster, "");
    monster.SetPath({vec2i(1, 1), vec2i(2, 1), vec2i(3, 1), vec2i(4, 1)}, vec2i(4, 1), AI::kArriveOnGoal, true);
    monster.SetPathIndex(1);
    const float size = static_cast<float>(world.GetCellSize());
    // Reads the counts anew from the creature's path at each call, as int so that a failure prints
    // them as numbers.
    const auto visits = [&monster] {
        std::vector<int> counts;
        for (const Ref<PathPoint>& point : monster.GetPath()->GetPoints())
            counts.push_back(point->visits);
        return counts;
    };
    // The counts add up from row to row. In the first, point 1 is current and takes the visit as
    // the index goes to 2. In the second, the flyer is still over point 1, yet point 2 takes the
    // visit because it is the current one by then.
    const struct
    {
        const char* what;
        vec2f at;
        int32_t index;
        std::vector<int> visits;
    } cases[] = {
        {"over the second point: the one current until now is visited", {2.5f * size, 1.5f * size}, 2, {0, 1, 0, 0}},
        {"still there: the next one counts a visit and stays current", {2.5f * size, 1.5f * size}, 2, {0, 1, 1, 0}},
        {"between points: no visit", {3.0f * size, 1.5f * size}, 2, {0, 1, 1, 0}},
        {"over the goal: it becomes current without a visit", {4.5f * size, 1.5f * size}, 3, {0, 1, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        monster.SetExactPosition(c.at);
        agent->AdvanceAlongPath();
        EXPECT_EQ(monster.GetPathIndex(), c.index);
        EXPECT_EQ(visits(), c.visits);
    }
}
} // namespace
