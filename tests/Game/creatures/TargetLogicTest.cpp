// The target-seeking creature logic: it waits for a target, walks to the nearest cell with footing
// from it unless it is fighting, stays about two seconds, forgets the target and waits again.
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/TargetLogicBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Drives one target-seeking behaviour on a creature in a small painted grid and checks its state,
// target and path. Frame() moves a fake wall clock and the behaviour's update by the same dt, so a
// stay of seconds passes without real waiting. MakeMob() has to come before Frame(), because it
// sets the logic pointer that Frame() uses. The clock and the config are shared by the whole
// process, so TearDown() takes both away again.
int64_t s_now = 0;
int64_t FakeClock() { return s_now; }

class TargetLogicTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
        s_now = 5000000;
        Behaviour::SetWallClock(&FakeClock);
        Random::Seed(21);
        // A floor of rock under an open room.
        Paint({"..........", "..........", "..........", "##########"});
    }
    void TearDown() override
    {
        mob.reset();
        Behaviour::SetWallClock(nullptr);
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    TargetLogicBehaviour* Logic(GameObject& owner)
    {
        auto* logic =
            static_cast<TargetLogicBehaviour*>(GameBehaviourFactory::Instance()->Create("TargetLogicBehaviour"));
        owner.AddComponent(logic);
        logic->Awake();
        return logic;
    }
    void MakeMob(int32_t x, int32_t y)
    {
        // Replacing the creature destroys the one before, so the old logic pointer must not be
        // used until the last line sets it again.
        mob = std::make_unique<BaseMob>();
        mob->SetWorld(&world);
        mob->SetCell(x, y);
        logic = Logic(*mob);
    }
    // One frame of dt seconds, the wall clock moving with it; the path search's frame share starts
    // again as the running game's update does.
    void Frame(float dt = 0.1f)
    {
        PathSearchBudget::Reset();
        // The clock counts milliseconds: a dt of 0.1 adds 100.
        s_now += static_cast<int64_t>(dt * 1000.0f);
        logic->Update(dt);
    }
    std::unique_ptr<BaseMob> mob;
    TargetLogicBehaviour* logic = nullptr;
};

TEST_F(TargetLogicTest, ACreatureWalksToItsTargetStaysAboutTwoSecondsAndForgetsIt)
{
    MakeMob(1, 2);
    Frame();
    logic->SetTarget(InvalidCellPosition);
    Frame();
    EXPECT_EQ(logic->GetState(), TargetLogicBehaviour::State::Waiting) << "the target (0, 0) is no target";

    logic->SetTarget(CellPos{7, 2});
    Frame();
    EXPECT_EQ(logic->GetState(), TargetLogicBehaviour::State::Going);
    Frame();
    EXPECT_EQ(mob->GetState(), Behaviour::AIGoto::kStateWalking) << "a path was asked for and the walk began";
    EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), vec2i(7, 2));
    // Both ends count: x runs from 1 to 7 in row 2, which makes seven points.
    ASSERT_EQ(mob->GetPathContainer().GetPoints().size(), 7u) << "the path found runs along the floor";
    EXPECT_EQ(mob->GetPathContainer().GetPoints().front()->Cell(), vec2i(1, 2));
    EXPECT_EQ(mob->GetPathContainer().GetPoints().back()->Cell(), vec2i(7, 2));
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(logic->GetState(), TargetLogicBehaviour::State::Going) << "still walking";

    // Set down on the target by hand, so the time counted below is the stay and not the rest of
    // the walk.
    mob->SetCell(7, 2);
    float stayed = 0.0f;
    while (logic->GetState() == TargetLogicBehaviour::State::Going && stayed < 10.0f)
    {
        Frame();
        stayed += 0.1f;
    }
    EXPECT_EQ(logic->GetState(), TargetLogicBehaviour::State::Waiting);
    // The stay may last 1.5 to 2.5 seconds. It is counted in steps of 0.1, so the upper limit
    // allows one frame more, and the extra 0.01 on both sides absorbs float rounding.
    EXPECT_GE(stayed, 1.5f - 0.01f);
    EXPECT_LE(stayed, 2.5f + 0.11f);
    EXPECT_EQ(logic->GetTarget(), InvalidCellPosition);

    // A second target after the first walk ended: it walks again.
    logic->SetTarget(CellPos{2, 2});
    Frame();
    Frame();
    EXPECT_EQ(logic->GetState(), TargetLogicBehaviour::State::Going);
    EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), vec2i(2, 2));
}

TEST_F(TargetLogicTest, ACreatureWithAnAttackTargetDoesNotWalkUntilItIsGone)
{
    MakeMob(1, 2);
    IEnemyBase enemy;
    mob->SetAttackTarget(&enemy);
    logic->SetTarget(CellPos{6, 2});
    for (int i = 0; i < 5; ++i)
        Frame();
    // The state becomes Going even during a fight and just the path is held back, so a single
    // frame is enough once the enemy is gone.
    EXPECT_EQ(logic->GetState(), TargetLogicBehaviour::State::Going);
    EXPECT_TRUE(mob->GetPathContainer().GetPoints().empty()) << "no walk while fighting";
    mob->SetAttackTarget(nullptr);
    Frame();
    EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), vec2i(6, 2));
}

TEST_F(TargetLogicTest, TheDestinationIsTheNearestCellWithFootingFromTheTarget)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        CellPos target;
        CellPos expected;
    };
    // Rows run from top to bottom, so y grows downwards. In the second case (0, 0) has an open
    // cell below it, while (1, 0) stands on the solid target. In the fifth, (0, 2) and (1, 2) are
    // both two steps from the target if a diagonal counts as one, so the expected cell also pins
    // the search order.
    const Case cases[] = {
        {"an open cell on the floor", {"...", "...", "###"}, {1, 1}, {1, 1}},
        {"a solid cell next to open ground", {".....", ".##..", "#####"}, {1, 1}, {1, 0}},
        {"a ladder gives footing in the air", {".l.", "...", "..."}, {1, 0}, {1, 0}},
        {"a plank below gives footing", {"...", ".=.", "..."}, {1, 0}, {1, 0}},
        {"breadth first from a cell in the air", {"...", "...", "...", "###"}, {1, 0}, {0, 2}},
        {"nothing qualifies: the target itself", {"...", "...", "..."}, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(c.rows);
        MakeMob(0, 0);
        logic->SetTarget(c.target);
        EXPECT_EQ(logic->FindDestination(), c.expected);
    }
}

TEST_F(TargetLogicTest, TheTargetOutlivesAwakeAndAnObjectThatIsNoCreatureDoesNothing)
{
    // Built by hand because Logic() attaches and wakes at once, which leaves no room to set a
    // target first. The fixture's logic stays null here, so Frame() can't be used.
    mob = std::make_unique<BaseMob>();
    mob->SetWorld(&world);
    mob->SetCell(1, 2);
    auto* early = static_cast<TargetLogicBehaviour*>(GameBehaviourFactory::Instance()->Create("TargetLogicBehaviour"));
    early->SetTarget(CellPos{4, 2});
    mob->AddComponent(early);
    early->Awake();
    EXPECT_EQ(early->GetTarget(), (CellPos{4, 2}));
    EXPECT_EQ(early->GetMob(), mob.get());
    // Building again keeps the target and starts a new machine.
    early->Update(0.1f);
    EXPECT_EQ(early->GetState(), TargetLogicBehaviour::State::Going);
    early->Awake();
    EXPECT_EQ(early->GetState(), TargetLogicBehaviour::State::Waiting);
    EXPECT_EQ(early->GetTarget(), (CellPos{4, 2}));

    GameObject plain(true, false);
    // The owner is no BaseMob, so no tree is built and the update leaves the state at Waiting even
    // with a target set.
    TargetLogicBehaviour* idle = Logic(plain);
    idle->SetTarget(CellPos{4, 2});
    idle->Update(0.1f);
    EXPECT_EQ(idle->GetMob(), nullptr);
    EXPECT_EQ(idle->GetTreeRoot(), nullptr);
    EXPECT_EQ(idle->GetState(), TargetLogicBehaviour::State::Waiting);
}
} // namespace
