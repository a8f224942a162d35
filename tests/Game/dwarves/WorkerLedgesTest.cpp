// The dwarf under direct control (walking, climbing walls, jumping, letting go, lowering itself
// over an edge, the steered orders' arrival) and the ledge moves of its own walk: the jump onto a
// wall, lowering over a side edge, climbing into and out of a shaft, the pull-up at a wall's top
// and the jump off a wall.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/Config.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
class WorkerLedgesTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Config::Instance()->blocksize = 60;
        Config::Instance()->directcontrolspeedratio = 1.5f;
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        dwarves.clear();
        AIManager::ReleaseInstance();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    Worker& Dwarf(const CellPos& cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetSize(30, 50);
        dwarf.SetWalkSpeed(80);
        dwarf.SetClimbSpeed(100);
        dwarf.SetCell(cell.x, cell.y);
        return dwarf;
    }
    // A steered dwarf with the input.
    Worker& Steered(const CellPos& cell)
    {
        Worker& dwarf = Dwarf(cell);
        dwarf.SetControlled(true);
        return dwarf;
    }
    static FakeAnimation* Give(Worker& dwarf, const char* name)
    {
        dwarf.GetAnimations().resize(static_cast<size_t>(Worker::kAnimationSlots));
        auto* animation = new FakeAnimation();
        animation->finished = true;
        dwarf.GetAnimations()[static_cast<size_t>(Worker::AnimationSlot(name))] = Ref<IAnimation>(animation);
        return animation;
    }
    static void Steer(Worker& dwarf, int32_t dx, int32_t dy)
    {
        dwarf.controlHorizontal = dx;
        dwarf.controlVertical = dy;
        dwarf.UpdateDirectControl();
    }
    static std::vector<vec2i> Cells(const std::vector<CellPos>& cells)
    {
        std::vector<vec2i> out;
        for (const CellPos& c : cells)
            out.emplace_back(c.x, c.y);
        return out;
    }
    void Walk(Worker& dwarf, const std::vector<CellPos>& cells)
    {
        const std::vector<vec2i> points = Cells(cells);
        dwarf.SetPath(points, points.back(), AI::kArriveOnGoal, true);
        dwarf.SetPathIndex(1);
        dwarf.SetStateRaw(AI::kStateWalking);
    }

    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};

TEST_F(WorkerLedgesTest, ControlFollowsTheSteeredFlag)
{
    Paint({"...", "###"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 0));
    // Not steered: the input does nothing.
    Steer(dwarf, 1, 0);
    EXPECT_FLOAT_EQ(dwarf.GetVelocity().x, 0.0f);
    dwarf.SetControlled(true);
    EXPECT_TRUE(dwarf.IsSteered());
    // A dwarf out of play loses the control.
    dwarf.SetHeld(true);
    Steer(dwarf, 1, 0);
    EXPECT_FALSE(dwarf.IsSteered());
    EXPECT_FALSE(dwarf.IsControlled());
}

TEST_F(WorkerLedgesTest, SteeredWalkingAndJumping)
{
    Paint({"....", "....", "####"}, {}, 1);
    Worker& dwarf = Steered(At(1, 1));
    dwarf.SetOnGround(true);
    // Sideways: the walk speed times the speed factor and the control ratio; facing follows.
    Steer(dwarf, -1, 0);
    EXPECT_FLOAT_EQ(dwarf.GetVelocity().x, -80.0f * 1.5f);
    // Walking on, the activity is the walk by input.
    Steer(dwarf, -1, 0);
    EXPECT_EQ(dwarf.AI::GetFacing(), -1);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    EXPECT_EQ(dwarf.GetActivity(), 4);
    // No input: it stops and stands.
    Steer(dwarf, 0, 0);
    EXPECT_FLOAT_EQ(dwarf.GetVelocity().x, 0.0f);
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
    // Up and sideways on the ground: a long jump forwards after the jump delay.
    dwarf.SetVelocity(vec2f(100.0f, 0.0f));
    Steer(dwarf, 1, -1);
    EXPECT_EQ(dwarf.GetState(), AI::kStateLongJump);
    EXPECT_EQ(dwarf.GetPendingState(), AI::kStateLongJump);
    EXPECT_EQ(dwarf.GetJumpDirection(), 1);
    EXPECT_FLOAT_EQ(dwarf.GetJumpVelocity().x, 100.0f * 0.7f + 70.0f);
    EXPECT_FLOAT_EQ(dwarf.GetJumpVelocity().y, -210.0f * AI::kJumpLift);
    EXPECT_FLOAT_EQ(dwarf.GetJumpTimer(), AI::kJumpDelay);
    // While jumping the input changes nothing.
    Steer(dwarf, -1, 0);
    EXPECT_EQ(dwarf.GetState(), AI::kStateLongJump);
}

TEST_F(WorkerLedgesTest, ASteeredDwarfPassesAPortalOnlyWithTheGamesSwitch)
{
    Paint({"........", "########"}, {}, 1);
    MPortal entrance(At(1, 0));
    MPortal target(At(6, 0));
    entrance.Link(&target);
    Worker& dwarf = Steered(At(1, 0));
    dwarf.SetOnGround(true);
    // The switch is off: the dwarf walks over the portal.
    Steer(dwarf, 1, 0);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    EXPECT_EQ(entrance.GetPassages(), 0);
    // A closing portal is not usable even with the switch on.
    manager->SetPortalsOpenToSteered(true);
    entrance.SetClosing(true);
    Steer(dwarf, 1, 0);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    entrance.SetClosing(false);
    // With the switch on the dwarf goes through and comes out at the linked portal.
    Steer(dwarf, 1, 0);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMovePortal);
    EXPECT_EQ(entrance.GetPassages(), 1);
    // In the portal the input does nothing; after the fade-out it arrives.
    Steer(dwarf, -1, 0);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMovePortal);
    dwarf.UpdateAnimations(2.0f);
    dwarf.UpdateTransport(0.1f);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(dwarf.GetOccupiedCell(), vec2i(At(6, 0).x, At(6, 0).y));
}

TEST_F(WorkerLedgesTest, ASteeredDwarfOnAWallClimbsLetsGoAndJumpsOff)
{
    Paint({"#..", "#..", "#..", "###"}, {}, 1);
    const CellPos cell = At(1, 1);
    Worker& dwarf = Steered(cell);
    const auto onWall = [&]() {
        dwarf.SetCell(cell.x, cell.y);
        dwarf.SetStateRaw(AI::kStateClimbing);
        dwarf.SetMoveMode(Worker::kMoveWall);
        dwarf.AI::SetFacing(-1);
        dwarf.SetVelocity(vec2f(0.0f, 0.0f));
    };
    // Pushed towards the wall: it climbs up at 85 % of the climb speed, held beside the wall.
    onWall();
    Steer(dwarf, -1, 0);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveWall);
    EXPECT_EQ(dwarf.GetState(), AI::kStateClimbing);
    EXPECT_FLOAT_EQ(dwarf.GetVelocity().y, -100.0f * 1.5f * 0.85f);
    EXPECT_FLOAT_EQ(dwarf.GetExactPosition().x, static_cast<float>(cell.x) * 60.0f + 30.0f * 0.6f);
    // Down: full climb speed.
    onWall();
    Steer(dwarf, 0, 1);
    EXPECT_FLOAT_EQ(dwarf.GetVelocity().y, 100.0f * 1.5f);
    // Pushed away from it: it lets go.
    onWall();
    Steer(dwarf, 1, 0);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_NE(dwarf.GetState(), AI::kStateClimbing);
    // Up and away: a jump off the wall, the dwarf turning round.
    onWall();
    Steer(dwarf, 1, -1);
    EXPECT_EQ(dwarf.GetState(), AI::kStateLongJump);
    EXPECT_EQ(dwarf.GetJumpDirection(), 1);
    EXPECT_FLOAT_EQ(dwarf.GetJumpVelocity().x, 150.0f);
    EXPECT_FLOAT_EQ(dwarf.GetJumpVelocity().y, -100.0f * AI::kJumpLift);
    EXPECT_FLOAT_EQ(dwarf.GetJumpTimer(), 0.0f);
    EXPECT_EQ(dwarf.AI::GetFacing(), 1);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
}

TEST_F(WorkerLedgesTest, ASteeredDwarfLowersItselfOverASideEdge)
{
    // A floor ending at column 1 over a drop to the right.
    Paint({"....", "#...", "#...", "####"}, {}, 1);
    const CellPos cell = At(0, 0);
    Worker& dwarf = Steered(cell);
    dwarf.SetOnGround(true);
    // Not yet past the edge: it walks.
    Steer(dwarf, 1, 1);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(dwarf.GetState(), AI::kStateWalking);
    // Past the cell's right edge with down and right held: onto the wall below the edge.
    dwarf.SetExactPosition(vec2f(static_cast<float>(cell.x + 1) * 60.0f, dwarf.GetExactPosition().y));
    Steer(dwarf, 1, 1);
    EXPECT_EQ(dwarf.GetState(), AI::kStateClimbing);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveSideEdge);
    EXPECT_EQ(dwarf.AI::GetFacing(), -1);
    EXPECT_EQ(dwarf.GetWallSide(), -1);
    EXPECT_EQ(dwarf.GetEdgeDirection(), 1);
    EXPECT_FLOAT_EQ(dwarf.GetEdgeAnchor().x, static_cast<float>(cell.x + 1) * 60.0f);
    EXPECT_FLOAT_EQ(dwarf.GetEdgeAnchor().y, static_cast<float>(cell.y + 1) * 60.0f);
    EXPECT_FALSE(dwarf.HasGravity());
    // In the manoeuvre the input is left alone; without an animation to play it ends at once,
    // the dwarf on the wall below the edge.
    Steer(dwarf, -1, 0);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveSideEdge);
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveWall);
    EXPECT_TRUE(dwarf.HasGravity());
    EXPECT_FLOAT_EQ(dwarf.GetExactPosition().x, static_cast<float>(cell.x + 1) * 60.0f + 15.0f);
    EXPECT_EQ(dwarf.GetOccupiedCell().x, cell.x + 1);
}

TEST_F(WorkerLedgesTest, SteeredOrdersEndOrArrive)
{
    Paint({"....", "####"}, {}, 1);
    const CellPos cell = At(1, 0);
    Worker& dwarf = Steered(cell);
    // Moving by input ends outside walking, jumping and climbing.
    dwarf.SetActivity(4);
    dwarf.SetStateRaw(AI::kStateStanding);
    dwarf.UpdateDirectControl();
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    // A dig order whose dwarf stands still arrives, turned towards the goal.
    dwarf.GetPath()->SetTarget(cell.x + 1, cell.y, PathContainer::kBesideGoal);
    dwarf.SetActivity(Worker::kActivityDig);
    dwarf.SetStateRaw(AI::kStateStanding);
    dwarf.UpdateDirectControl();
    EXPECT_EQ(dwarf.GetState(), AI::kStateToRightSide);
    EXPECT_EQ(dwarf.GetPendingState(), AI::kStateArrived);
    EXPECT_EQ(dwarf.GetPath()->found, 1);
}

TEST_F(WorkerLedgesTest, ASteeredFightFacesItsTargetUntilItIsOutOfReach)
{
    Paint({"......", "######"}, {}, 1);
    Worker& dwarf = Steered(At(2, 0));
    Worker& target = Dwarf(At(3, 0));
    dwarf.AI::SetFacing(-1);
    dwarf.SetAttackTarget(&target);
    dwarf.SetActivity(Worker::kActivityFight);
    dwarf.SetStateRaw(AI::kStateAttacking);
    // Within reach the fight goes on, the dwarf turned towards the target.
    dwarf.UpdateDirectControl();
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityFight);
    EXPECT_EQ(dwarf.AI::GetFacing(), 1);
    // A squared distance of 3 cells or more ends it.
    target.SetCell(At(0, 0).x, At(0, 0).y);
    dwarf.UpdateDirectControl();
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
    EXPECT_EQ(dwarf.GetState(), AI::kStateStanding);
    // A build order whose dwarf walks away is given up.
    dwarf.SetActivity(Worker::kActivityBuild);
    dwarf.SetStateRaw(AI::kStateWalking);
    dwarf.UpdateDirectControl();
    EXPECT_EQ(dwarf.GetActivity(), AI::kActivityNone);
}

// ---- The dwarf's own walk ----

TEST_F(WorkerLedgesTest, AWalkOverAGapToAWallJumpsOntoIt)
{
    // The dwarf at (0, 2) on a floor; the path crosses the gap at column 1 and goes up the wall
    // of column 2.
    Paint({"..#", "..#", "..#", "#.#", "###"}, {}, 1);
    Worker& dwarf = Dwarf(At(0, 2));
    dwarf.SetOnGround(true);
    Walk(dwarf, {At(0, 2), At(1, 2), At(1, 1), At(1, 0)});
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetState(), AI::kStateToRightSide);
    EXPECT_EQ(dwarf.GetPendingState(), AI::kStateJumpAcross);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveWall);
    EXPECT_EQ(dwarf.GetWallSide(), 1);
    EXPECT_EQ(dwarf.GetJumpDirection(), 1);
    EXPECT_FLOAT_EQ(dwarf.GetJumpVelocity().x, 170.0f);
    EXPECT_FLOAT_EQ(dwarf.GetJumpVelocity().y, -100.0f * AI::kJumpLift);
    EXPECT_FLOAT_EQ(dwarf.GetJumpTimer(), AI::kJumpDelay);
}

TEST_F(WorkerLedgesTest, AWalkDownAWallBesideAnEdgeLowersTheDwarfOverIt)
{
    // A ledge at row 1 (rock below column 0) with a drop to the right down to row 3.
    Paint({"...", "...", "#..", "#..", "###"}, {}, 1);
    const CellPos cell = At(0, 1);
    Worker& dwarf = Dwarf(cell);
    FakeAnimation* lower = Give(dwarf, "rock_climb_down_end");
    Walk(dwarf, {cell, At(1, 1), At(1, 2), At(1, 3)});
    dwarf.AI::SetFacing(1);
    // Still inside its cell: the base walks it on.
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    // Past the right edge of its cell it lowers itself onto the wall below the edge.
    dwarf.SetStateRaw(AI::kStateWalking);
    dwarf.SetExactPosition(vec2f(static_cast<float>(cell.x + 1) * 60.0f, dwarf.GetExactPosition().y));
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetState(), AI::kStateClimbing);
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveSideEdge);
    EXPECT_EQ(dwarf.GetWallSide(), -1);
    EXPECT_EQ(dwarf.GetEdgeCell(), At(0, 2));
    // The manoeuvre plays its animation once and holds the dwarf until it ends.
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetAnimationIndex(), Worker::AnimationSlot("rock_climb_down_end"));
    EXPECT_EQ(lower->plays, 1);
    EXPECT_FALSE(lower->looping);
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveSideEdge);
    lower->finished = true;
    dwarf.UpdateMovement();
    // Hanging on the wall below the edge, the climb goes on down.
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveWall);
    EXPECT_EQ(dwarf.GetState(), AI::kStateClimbing);
    EXPECT_FLOAT_EQ(dwarf.GetExactPosition().y, static_cast<float>(cell.y + 1) * 60.0f + 50.0f);
}

TEST_F(WorkerLedgesTest, AShaftIsClimbedIntoAndOutOfOverItsTopEdge)
{
    // A shaft with a climbable back wall below a floor opening at column 1.
    Paint({"...", "#w#", "#w#", "###"}, {}, 1);
    const CellPos top = At(1, 0);
    Worker& dwarf = Dwarf(top);
    Walk(dwarf, {top, At(1, 1), At(1, 2)});
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveTopEdge);
    EXPECT_EQ(dwarf.GetEdgeDirection(), 1);
    EXPECT_FLOAT_EQ(dwarf.GetEdgeAnchor().x, (static_cast<float>(top.x) + 0.5f) * 60.0f);
    EXPECT_FLOAT_EQ(dwarf.GetEdgeAnchor().y, static_cast<float>(top.y + 1) * 60.0f);
    // Without the animation the manoeuvre ends at once: in the shaft, the path one point on.
    dwarf.SetStateRaw(AI::kStateClimbing);
    const int32_t index = dwarf.GetPathIndex();
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(dwarf.GetOccupiedCell().y, top.y + 1);
    EXPECT_EQ(dwarf.GetPathIndex(), index + 1);
    EXPECT_EQ(dwarf.GetState(), AI::kStateClimbing);
}

TEST_F(WorkerLedgesTest, AWallClimbEndsWithAPullUpOrAJumpOff)
{
    // Rock right of column 1 up to row 1; open above it.
    Paint({"...", "..#", "..#", "###"}, {}, 1);
    const CellPos cell = At(1, 1);
    Worker& dwarf = Dwarf(cell);
    FakeAnimation* pullUp = Give(dwarf, "rock_climb_end");
    Walk(dwarf, {At(1, 2), cell, At(1, 0), At(2, 0)});
    dwarf.SetPathIndex(2);
    dwarf.SetStateRaw(AI::kStateClimbing);
    dwarf.SetMoveMode(Worker::kMoveWall);
    dwarf.SetWallSide(1);
    // The head at the top of the row: the pull-up onto the wall's top starts.
    dwarf.SetExactPosition(vec2f(dwarf.GetExactPosition().x, static_cast<float>(cell.y) * 60.0f + 20.0f));
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveSideEdge);
    EXPECT_EQ(dwarf.GetEdgeCell(), At(2, 1));
    EXPECT_EQ(dwarf.GetEdgeDirection(), -1);
    EXPECT_FLOAT_EQ(dwarf.GetEdgeAnchor().x, static_cast<float>(cell.x + 1) * 60.0f);
    // Its animation's end puts the dwarf on top of the wall, walking.
    dwarf.UpdateMovement();
    EXPECT_EQ(pullUp->plays, 1);
    pullUp->finished = true;
    dwarf.UpdateMovement();
    EXPECT_EQ(dwarf.GetMoveMode(), Worker::kMoveNone);
    EXPECT_FLOAT_EQ(dwarf.GetExactPosition().x, static_cast<float>(cell.x + 1) * 60.0f + 15.0f);
    EXPECT_FLOAT_EQ(dwarf.GetExactPosition().y, static_cast<float>(cell.y) * 60.0f - 25.0f);

    // A sideways step away from the wall onto standing ground jumps off it.
    Paint({"....", "#...", "#.##", "####"}, {}, 1);
    Worker& off = Dwarf(At(1, 1));
    Walk(off, {At(1, 1), At(2, 1), At(2, 2)});
    off.SetStateRaw(AI::kStateClimbing);
    off.SetMoveMode(Worker::kMoveWall);
    off.SetWallSide(-1);
    off.SetExactPosition(vec2f(off.GetExactPosition().x, off.GetExactPosition().y - 25.0f));
    off.UpdateMovement();
    EXPECT_EQ(off.GetMoveMode(), Worker::kMoveNone);
    EXPECT_EQ(off.GetState(), AI::kStateJumpAcross);
    EXPECT_EQ(off.GetPendingState(), AI::kStateJumpAcross);
    EXPECT_EQ(off.GetJumpDirection(), 1);
    EXPECT_FLOAT_EQ(off.GetJumpVelocity().x, 120.0f);
    EXPECT_FLOAT_EQ(off.GetJumpVelocity().y, -100.0f * AI::kJumpLift);
}
TEST_F(WorkerLedgesTest, ADwarfWithoutAPullUpClimbsOutOfAPitOverTheWallsTop)
{
    // A pit three cells deep, the wall on the dwarf's right; the way home leads up and over the
    // wall's top to the right. The shipped dwarf has no pull-up animation: it lets go where the
    // wall ends, held on the ledge, and steps onto the top instead of falling back into the pit.
    Paint({"......", "#..###", "#..###", "##.###", "######"}, {}, 1);
    Worker& dwarf = Dwarf(At(2, 3));
    manager->AddWorker(&dwarf);
    Walk(dwarf, {At(2, 3), At(2, 2), At(2, 1), At(2, 0), At(3, 0), At(4, 0)});
    // On its way home to unload.
    dwarf.AI::SetActivity(Worker::kActivityUnload);
    int32_t lowest = At(2, 3).y;
    bool arrived = false;
    for (int32_t frame = 0; frame < 600 && !arrived; ++frame)
    {
        PathSearchBudget::Reset();
        dwarf.Update(1.0f / 30.0f);
        arrived = dwarf.GetState() == AI::kStateArrived || dwarf.GetOccupiedCell() == vec2i(At(4, 0).x, At(4, 0).y);
        if (dwarf.GetState() == AI::kStateFalling)
            lowest = std::max(lowest, dwarf.GetPositionCell().y);
    }
    EXPECT_TRUE(arrived) << "at " << dwarf.GetOccupiedCell().x << "," << dwarf.GetOccupiedCell().y << " state "
                         << dwarf.GetState();
    EXPECT_EQ(lowest, At(2, 3).y) << "no fall back into the pit";
    manager->RemoveWorker(&dwarf);
}

// A foe that stays where it is put.
class LedgeFoe : public Battle
{
public:
    LedgeFoe()
    {
        SetGravity(false);
        SetSize(40, 40);
    }
};

TEST_F(WorkerLedgesTest, AFoeInSightWaitsUntilTheDwarfHasSteppedOffTheLedge)
{
    // The pit of the climb above, with a foe on the wall's top that the dwarf first sees from the
    // ledge (four cells of sight). A dwarf that stopped on the ledge to wait for its path to the
    // foe would lose the ledge and drop back into the pit, pick up its load and climb again, for
    // as long as the foe stood there: it takes the foe on once it stands on the wall's top.
    Paint({"......", "#..###", "#..###", "##.###", "######"}, {}, 1);
    Worker& dwarf = Dwarf(At(2, 3));
    manager->AddWorker(&dwarf);
    dwarf.SetMonkKind(0); // an air monk fights bare-handed
    dwarf.SetHealth(40.0f, 40.0f);
    GameObjectManager* objects = GameObjectManager::Instance();
    auto* foe = new LedgeFoe();
    IEnemyBase* target = foe;
    foe->SetCell(At(5, 0).x, At(5, 0).y);
    foe->SetTypeCode(0x8C01);
    foe->SetSide(2);
    foe->SetKind(2);
    foe->SetAttack(2.0f, 1.0f);
    foe->SetCurrentHealth(20.0f);
    foe->SetMaxHealth(20.0f);
    foe->SetLayerMask(8);
    objects->FlushPending();
    Walk(dwarf, {At(2, 3), At(2, 2), At(2, 1), At(2, 0), At(3, 0), At(4, 0)});
    dwarf.AI::SetActivity(Worker::kActivityUnload);
    int32_t lowest = At(2, 3).y;
    bool onLedge = false;
    bool engaged = false;
    bool busyFrame = false;
    for (int32_t frame = 0; frame < 600 && !engaged; ++frame)
    {
        PathSearchBudget::Reset();
        // Other searches take the first frame's steps of the dwarf's search for its way to the
        // foe: it waits a frame for its path, as in a busy colony.
        if (dwarf.GetState() == AI::kStateWaitingForPath && !busyFrame)
        {
            busyFrame = true;
            for (int32_t i = 0; i <= PathSearchBudget::GetSearchCap(); ++i)
                PathSearchBudget::CountSearch();
        }
        dwarf.Update(1.0f / 30.0f);
        const vec2i at = dwarf.GetPositionCell();
        onLedge = onLedge || (dwarf.HasPlatform() && at.y == At(2, 0).y && at.x == At(2, 0).x);
        engaged = dwarf.GetActivity() == Worker::kActivityFight && dwarf.GetAttackTarget() == target &&
                  at.y == At(3, 0).y && at.x >= At(3, 0).x && dwarf.IsOnGround();
        if (dwarf.GetState() == AI::kStateFalling)
            lowest = std::max(lowest, at.y);
    }
    EXPECT_TRUE(onLedge) << "the climb ends on the ledge";
    EXPECT_TRUE(engaged) << "at " << dwarf.GetOccupiedCell().x << "," << dwarf.GetOccupiedCell().y << " state "
                         << dwarf.GetState() << " activity " << dwarf.GetActivity();
    EXPECT_EQ(lowest, At(2, 3).y) << "no fall back into the pit";
    EXPECT_LE(dwarf.GetPositionCell().x, At(5, 0).x);
    manager->RemoveWorker(&dwarf);
    delete foe;
    dwarves.clear();
    delete GameObjectManager::InstanceIfExists();
    EnemyManager::ReleaseInstance();
}
} // namespace
