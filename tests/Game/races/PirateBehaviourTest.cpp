// The pirate's patrol and leaving: the choice of patrol points, the walks and rests between them,
// the pause while it fights or rests, and the walk home and removal of a pirate without points.
#include "Source/Game/races/PirateBehaviour.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
int64_t s_pirateNow = 0;
int64_t PirateClock() { return s_pirateNow; }

using PatrolState = PirateBehaviour::PirateState;

class PirateBehaviourTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
        s_pirateNow = 5000000;
        Behaviour::SetWallClock(&PirateClock);
        Random::Seed(5);
        // A floor of rock under an open room, with a pillar at column 8 that no walk passes.
        Paint({"........#.", "........#.", "........#.", "##########"});
    }
    void TearDown() override
    {
        mob.reset();
        spawner.reset();
        Behaviour::SetWallClock(nullptr);
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // A mob on the cell (its home) with the logic started, below a spawner with the points when
    // there are any.
    void MakePirate(const vec2i& cell, const std::vector<vec2i>& points, bool withSpawner = true)
    {
        mob = std::make_unique<BaseMob>();
        mob->SetWorld(&world);
        mob->SetCell(cell.x, cell.y);
        mob->SetHomeCell(cell);
        if (withSpawner)
        {
            spawner = std::make_unique<GameObject>(true, false);
            auto* spawning = new PirateSpawner();
            spawner->AddComponent(spawning);
            spawning->GetPatrolPoints() = points;
            mob->GetTransform()->SetParent(spawner->GetTransform());
        }
        logic = static_cast<PirateBehaviour*>(GameBehaviourFactory::Instance()->Create("PirateBehaviour"));
        mob->AddComponent(logic);
        logic->Start();
    }
    // One frame of dt seconds, the wall clock moving with it.
    void Frame(float dt = 0.1f)
    {
        PathSearchBudget::Reset();
        s_pirateNow += static_cast<int64_t>(dt * 1000.0f);
        logic->Update(dt);
    }
    std::unique_ptr<GameObject> spawner;
    std::unique_ptr<BaseMob> mob;
    PirateBehaviour* logic = nullptr;
};

TEST_F(PirateBehaviourTest, TheSpawnersPointsAreCopiedAndShuffled)
{
    const std::vector<vec2i> points{{1, 2}, {3, 2}, {5, 2}, {6, 2}, {7, 2}};
    MakePirate(vec2i(2, 2), points);
    std::vector<vec2i> copied = logic->GetPatrolPoints();
    ASSERT_EQ(copied.size(), points.size());
    EXPECT_TRUE(std::is_permutation(copied.begin(), copied.end(), points.begin(),
                                    [](const vec2i& a, const vec2i& b) { return a == b; }));
    EXPECT_EQ(logic->GetPatrolIndex(), -1);
    EXPECT_EQ(logic->GetPatrolTarget(), vec2i(0, 0));
    EXPECT_EQ(logic->GetState(), PatrolState::Patrol);
    EXPECT_EQ(logic->GetMob(), mob.get());
}

// The steps of "select patrol point" from a given target and index, with the pirate on (2, 2).
TEST_F(PirateBehaviourTest, SelectingPatrolPointsTable)
{
    const struct
    {
        const char* what;
        std::vector<vec2i> points;
        vec2i target;
        int32_t selections;
        vec2i wantTarget;
        PatrolState wantState;
    } cases[] = {
        {"the first point of the list", {{4, 2}, {6, 2}}, {0, 0}, 1, {4, 2}, PatrolState::Patrol},
        {"a target not reached stays", {{4, 2}, {6, 2}}, {6, 2}, 1, {6, 2}, PatrolState::Patrol},
        {"a target reached is dropped for the next", {{4, 2}, {6, 2}}, {2, 2}, 1, {4, 2}, PatrolState::Patrol},
        {"the list goes round", {{4, 2}, {6, 2}}, {0, 0}, 3, {4, 2}, PatrolState::Patrol},
        {"a point at (0, 0) is no target", {{0, 0}, {6, 2}}, {0, 0}, 2, {6, 2}, PatrolState::Patrol},
        {"without points the pirate leaves", {}, {0, 0}, 1, {0, 0}, PatrolState::Leaving},
    };
    for (const auto& c : cases)
    {
        MakePirate(vec2i(2, 2), {});
        logic->SetPatrolPoints(c.points);
        logic->SetPatrolTarget(c.target);
        for (int i = 0; i < c.selections; ++i)
        {
            // Each selection after the first finds its target dropped, as the rest's end does.
            if (i > 0)
                logic->SetPatrolTarget(vec2i(0, 0));
            logic->SelectPatrolPoint();
        }
        EXPECT_EQ(logic->GetPatrolTarget(), c.wantTarget) << c.what;
        EXPECT_EQ(logic->GetState(), c.wantState) << c.what;
    }
}

TEST_F(PirateBehaviourTest, APatrollingPirateWalksRestsAndGoesOn)
{
    MakePirate(vec2i(2, 2), {{5, 2}});
    Frame();
    EXPECT_EQ(logic->GetPatrolTarget(), vec2i(5, 2));
    Frame();
    EXPECT_EQ(mob->GetState(), Behaviour::AIGoto::kStateWalking) << "a path was asked for and the walk began";
    EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), vec2i(5, 2));

    mob->SetCell(5, 2);
    float rested = 0.0f;
    while (!(logic->GetPatrolTarget() == vec2i(0, 0)) && rested < 10.0f)
    {
        Frame();
        rested += 0.1f;
    }
    EXPECT_GE(rested, 3.75f - 0.01f);
    EXPECT_LE(rested, 6.25f + 0.21f);
    // The next round: the one point again, and the pirate stands on it, so it is dropped and taken
    // again.
    Frame();
    EXPECT_EQ(logic->GetPatrolTarget(), vec2i(5, 2));
    EXPECT_EQ(logic->GetState(), PatrolState::Patrol);
}

// The Part's walk-through: a pirate that reaches a point of several takes the next one at the next
// tick (the sequence walks from its first child every tick, and the point reached is dropped).
TEST_F(PirateBehaviourTest, APirateOnItsPointTakesTheNextOne)
{
    MakePirate(vec2i(2, 2), {{5, 2}, {3, 2}});
    Frame();
    const vec2i first = logic->GetPatrolTarget();
    const vec2i second = first == vec2i(5, 2) ? vec2i(3, 2) : vec2i(5, 2);
    mob->SetCell(first.x, first.y);
    Frame();
    EXPECT_EQ(logic->GetPatrolTarget(), second);
    Frame();
    EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), second) << "walks on";
}

// A point no path reaches stays the target: the walk goes as near as it can, fails there and is
// tried again towards the same point.
TEST_F(PirateBehaviourTest, AnUnreachablePointStaysTheTarget)
{
    // The cell right of the pillar is walled off from the room.
    MakePirate(vec2i(2, 2), {{9, 2}});
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(logic->GetPatrolTarget(), vec2i(9, 2));
    EXPECT_EQ(mob->GetPathContainer().GetPoints().back()->Cell(), vec2i(7, 2)) << "as near as the room goes";
    mob->SetCell(7, 2);
    mob->SetState(Behaviour::AIGoto::kStatePathEnd);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(logic->GetPatrolTarget(), vec2i(9, 2));
    EXPECT_EQ(logic->GetState(), PatrolState::Patrol);
}

TEST_F(PirateBehaviourTest, AFightOrARestAfterAResetHoldsThePatrol)
{
    MakePirate(vec2i(2, 2), {{5, 2}});
    IEnemyBase enemy;
    mob->SetAttackTarget(&enemy);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(logic->GetPatrolTarget(), vec2i(0, 0)) << "no point chosen while fighting";
    mob->SetAttackTarget(nullptr);

    const struct
    {
        int32_t activity, state;
        bool ticks;
    } cases[] = {{29, 29, false}, {29, 0, true}, {0, 29, true}};
    for (const auto& c : cases)
    {
        logic->SetPatrolTarget(vec2i(0, 0));
        mob->SetActivity(c.activity);
        mob->SetState(c.state);
        Frame();
        EXPECT_EQ(logic->GetTreeRoot()->IsActive(), c.ticks) << c.activity << " " << c.state;
        EXPECT_EQ(logic->GetPatrolTarget() == vec2i(5, 2), c.ticks) << c.activity << " " << c.state;
        mob->SetActivity(0);
        mob->SetState(0);
    }
}

TEST_F(PirateBehaviourTest, APirateWithoutASpawnerLeavesAtOnce)
{
    const struct
    {
        const char* what;
        vec2i cell;
        bool goneAtOnce;
    } cases[] = {{"on its home cell", {2, 2}, true}, {"away from home", {5, 2}, false}};
    for (const auto& c : cases)
    {
        MakePirate(vec2i(2, 2), {}, false);
        EXPECT_TRUE(logic->GetPatrolPoints().empty());
        mob->SetCell(c.cell.x, c.cell.y);
        Frame();
        EXPECT_EQ(logic->GetState(), PatrolState::Leaving) << c.what;
        Frame();
        EXPECT_EQ(mob->IsDestroyed(), c.goneAtOnce) << c.what;
        if (!c.goneAtOnce)
        {
            EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), vec2i(2, 2)) << "walks home";
            mob->SetCell(2, 2);
            for (int i = 0; i < 3; ++i)
                Frame();
            EXPECT_TRUE(mob->IsDestroyed()) << c.what;
        }
    }
}
} // namespace
