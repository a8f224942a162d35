// The creature base's chase of its target (the path request, the unreachable target, the refresh
// while walking) and its body steps: the fit into a hole's column and the corpse lying one cell
// wide.
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/objects/CollisionManager.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

using namespace creaturetest;

namespace
{
// A creature whose body steps the test runs one by one, and whose fight may be paused.
class StepCreature : public RecordingCreature
{
public:
    using Creature::FitIntoHole;
    using Creature::LieDown;
    using RecordingCreature::RecordingCreature;
    // The override reads a plain flag, so a test can pause and resume the fight between two calls
    // on the same creature.
    bool IsBattlePaused() const override { return paused; }
    bool paused = false;
};

// Something solid that answers for one cell.
class SolidAt : public CollisionObject
{
public:
    explicit SolidAt(const vec2i& cell) : m_cell(cell) {}
    // A cell other than the given one gets the default-built hit; just the one cell is marked with
    // the floor code.
    CollisionHit Query(const vec2i& cell) const override
    {
        CollisionHit hit;
        if (cell == m_cell)
            hit.code = CollisionHit::kFloor;
        return hit;
    }

private:
    vec2i m_cell;
};

// Adds one creature type to the base fixture's world: the hound, 40 high and 30 wide. The tests
// use it both as the hunter and as the prey.
class CreatureChaseTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(<creature name="hound"><params><height value="40"/><width value="30"/></params></creature>)");
    }
    // The creature is built directly by its type name, so its parameters are loaded by a call of
    // their own before it is put on its cell.
    StepCreature* MakeStep(const vec2i& cell)
    {
        auto* creature = new StepCreature(String("hound"), &world);
        creature->LoadParams();
        creature->SetCell(cell.x, cell.y);
        return creature;
    }
    // Runs the creature's path requests, a frame's search budget each time, until none is left
    // (at most the frames given).
    static void RunSearches(Creature* creature, int frames = 50)
    {
        // The frame limit keeps a search that never ends from hanging the test; the checks that
        // follow would then fail instead.
        for (int n = 0; n < frames && !creature->GetRequests().empty(); ++n)
        {
            // The budget is shared by all searches, so it is reset before each pass; otherwise a
            // pass would have just what the one before left over.
            PathSearchBudget::Reset();
            // The qualified call runs the path requests alone and not the creature's whole update,
            // so the creature does not walk or change through its other steps between the request
            // and the checks.
            creature->PathCalcContainer::Update();
        }
    }
};
} // namespace

// Each case runs one chase in two stages: what ChaseTarget does at once, then what is left after
// the searches have run. The walkers stand in row 2, and row 3 is the rock below them.
TEST_F(CreatureChaseTest, TheChasePathsToTheTargetsCellOrLetsAnUnreachableTargetGo)
{
    // A wall at column 6 shuts the right end of the floor off.
    Paint({"......#...", "......#...", "......#...", "##########"});
    struct Case
    {
        const char* what;
        vec2i targetCell;
        bool withTarget;
        bool locked;
        int32_t activity;
        int32_t state;
        bool keepsTarget;
        // Whether the prey ends up among the hound's remembered attackers, which is expected
        // exactly where an unreachable target is let go.
        bool remembered;
    };
    // The rock target lies at row 3, inside the solid row, and the walled one at column 8, past
    // the wall at column 6. The locked case keeps its target because the chase is refused before
    // it touches anything.
    const Case cases[] = {
        {"a target on the floor is walked to",
         {5, 2},
         true,
         false,
         Creature::kActivityAttack,
         AI::kStateWalking,
         true,
         false},
        {"a target in the rock is out of reach at once",
         {4, 3},
         true,
         false,
         AI::kActivityNone,
         AI::kStateStanding,
         false,
         true},
        {"a target behind the wall has no path",
         {8, 2},
         true,
         false,
         AI::kActivityNone,
         AI::kStateStanding,
         false,
         true},
        {"without a target only the activity changes",
         {5, 2},
         false,
         false,
         Creature::kActivityAttack,
         AI::kStateStanding,
         false,
         false},
        {"a locked creature takes nothing", {5, 2}, true, true, AI::kActivityLocked, AI::kStateStanding, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both creatures are new in each case, so no target, lock or remembered attacker carries
        // over from the case before.
        StepCreature* hound = MakeStep(vec2i(2, 2));
        StepCreature* prey = MakeStep(c.targetCell);
        if (c.withTarget)
            hound->SetAttackTarget(prey);
        if (c.locked)
            hound->SetActivity(AI::kActivityLocked);
        hound->ChaseTarget();
        // Row 2 stands for an open target cell. The target behind the wall belongs here too: its
        // cell is free, so only the search can find that no path leads there. The one in the rock
        // must be refused without any request.
        if (c.withTarget && !c.locked && c.targetCell.y == 2)
        {
            EXPECT_EQ(hound->GetState(), AI::kStateWaitingForPath);
            ASSERT_EQ(hound->GetRequests().size(), 1u);
            EXPECT_FLOAT_EQ(hound->GetRequests()[0]->maker->GetTimeLimit(), Creature::kChaseSearchSeconds);
            // The goal is already set while the request waits, before any search has run.
            EXPECT_EQ(hound->GetPath()->goal, c.targetCell);
        }
        else
        {
            EXPECT_TRUE(hound->GetRequests().empty());
        }
        RunSearches(hound);
        EXPECT_EQ(hound->GetActivity(), c.activity);
        EXPECT_EQ(hound->GetState(), c.state);
        // In the case without a target this comparison is false as well, since the prey was never
        // given to the hound.
        EXPECT_EQ(hound->GetAttackTarget() == prey, c.keepsTarget);
        EXPECT_EQ(hound->IsRememberedAttacker(prey), c.remembered);
        if (c.state == AI::kStateWalking)
        {
            ASSERT_FALSE(hound->GetPath()->GetPoints().empty());
            EXPECT_EQ(hound->GetPath()->GetPoints().back()->Cell(), c.targetCell);
            // The path has just been taken and no step walked, so the index still stands at the
            // first point.
            EXPECT_EQ(hound->GetPathIndex(), 0);
        }
    }
}

// The refresh has two ways: a walking hound searches into a second container and swaps it in when
// done, while a paused or standing one goes through the whole chase again with its own path.
TEST_F(CreatureChaseTest, TheRefreshPathsAgainWhileWalkingAndOtherwiseChasesAnew)
{
    StepCreature* hound = MakeStep(vec2i(2, 2));
    StepCreature* prey = MakeStep(vec2i(5, 2));
    hound->SetAttackTarget(prey);
    hound->ChaseTarget();
    RunSearches(hound);
    ASSERT_EQ(hound->GetState(), AI::kStateWalking);
    // Kept just to compare addresses; it is not read through after the swap.
    PathContainer* first = hound->GetPath();

    // Walking to it: a search of its own, the old path kept meanwhile, then the new one taken.
    prey->SetCell(7, 2);
    hound->RefreshChase();
    EXPECT_EQ(hound->GetState(), AI::kStateWalking);
    ASSERT_EQ(hound->GetRequests().size(), 1u);
    // The search must not write into the path being walked, so its container has to be a different
    // one.
    EXPECT_NE(hound->GetRequests()[0]->maker->GetContainer(), first);
    EXPECT_EQ(hound->GetPath(), first);
    RunSearches(hound);
    // The second container was made while the first was still in use, so their addresses differ
    // for certain and this shows the swap.
    EXPECT_NE(hound->GetPath(), first);
    EXPECT_EQ(hound->GetPath()->GetPoints().back()->Cell(), vec2i(7, 2));
    EXPECT_EQ(hound->GetState(), AI::kStateWalking);

    // Paused, or not walking: the chase starts over (it waits for a path again).
    struct Case
    {
        const char* what;
        bool paused;
        int32_t state;
    };
    // The first case leaves the state at walking, so the pause alone must cause the new chase; the
    // second does the same with the state alone.
    for (const Case& c : {Case{"a paused fight", true, AI::kStateWalking}, Case{"standing", false, AI::kStateStanding}})
    {
        SCOPED_TRACE(c.what);
        hound->paused = c.paused;
        hound->SetStateRaw(c.state);
        hound->RefreshChase();
        EXPECT_EQ(hound->GetState(), AI::kStateWaitingForPath);
        ASSERT_EQ(hound->GetRequests().size(), 1u);
        EXPECT_EQ(hound->GetRequests()[0]->maker->GetContainer(), hound->GetPath()) << "the chase's own path";
        // Using up the request here lets the next case count exactly one again.
        RunSearches(hound);
    }
}

// The hound is moved only when it is at rest on the ground, over an open column, with no solid
// object in its cell and not yet at its last death animation. Each of the later cases breaks one
// of these conditions and expects x unchanged.
TEST_F(CreatureChaseTest, ABodyAtRestOverAHoleMovesIntoItsColumn)
{
    // A hole one cell wide at column 4 of the floor.
    Paint({"..........", "..........", "..........", "####.#####"});
    const int32_t size = world.GetCellSize();
    const float left = 4.0f * static_cast<float>(size);
    // Half of the width of 30 that SetSize gives below.
    const float half = 15.0f;
    struct Case
    {
        const char* what;
        int32_t column;
        float x;
        int32_t state;
        bool onGround;
        vec2f velocity;
        bool solidObject;
        bool diesEnd;
        float expected;
    };
    // Three units inside the column's left edge, so a body reaching 15 to each side sticks out 12
    // over the neighbouring floor. The right case mirrors this.
    const float leftX = left + 3.0f;
    const float rightX = left + static_cast<float>(size) - 3.0f;
    // The fit leaves one unit of clearance: the centre goes to left + 15 + 1, which puts the
    // body's left side at left + 1. From the right it is the same distance from the other edge.
    const Case cases[] = {
        {"left of the centre", 4, leftX, AI::kStateStanding, true, {0, 0}, false, false, left + half + 1.0f},
        {"right of the centre",
         4,
         rightX,
         AI::kStateStanding,
         true,
         {0, 0},
         false,
         false,
         left + static_cast<float>(size) - half - 1.0f},
        {"a dead body", 4, leftX, AI::kStateDead, true, {0, 0}, false, false, left + half + 1.0f},
        {"over the floor",
         3,
         3.0f * static_cast<float>(size) + 3.0f,
         AI::kStateStanding,
         true,
         {0, 0},
         false,
         false,
         3.0f * static_cast<float>(size) + 3.0f},
        {"walking", 4, leftX, AI::kStateWalking, true, {0, 0}, false, false, leftX},
        {"in the air", 4, leftX, AI::kStateStanding, false, {0, 0}, false, false, leftX},
        {"still moving", 4, leftX, AI::kStateStanding, true, {0.5f, 0}, false, false, leftX},
        {"a lift car holds the cell", 4, leftX, AI::kStateStanding, true, {0, 0}, true, false, leftX},
        {"lying at its end", 4, leftX, AI::kStateStanding, true, {0, 0}, false, true, leftX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StepCreature* hound = MakeStep(vec2i(c.column, 2));
        hound->SetSize(30, 40);
        hound->SetStateRaw(c.state);
        hound->SetOnGround(c.onGround);
        hound->SetVelocity(c.velocity);
        if (c.diesEnd)
            hound->SetAnimationIndex(AI::AnimationNumber("dies_end"));
        // The solid fills the hound's own cell in row 2, not the hole below it.
        SolidAt solid(vec2i(c.column, 2));
        if (c.solidObject)
            CollisionManager::Add(&solid);
        // Read before the move, so the last check shows that the fit changes x and leaves the
        // height alone.
        const float y = hound->GetExactPosition().y;
        hound->SetExactPosition(vec2f(c.x, y));
        hound->FitIntoHole(&world);
        // The solid is a local of this pass and must be taken out before it goes out of scope; the
        // call is made in the cases that never added it too.
        CollisionManager::Remove(&solid);
        EXPECT_FLOAT_EQ(hound->GetExactPosition().x, c.expected);
        EXPECT_FLOAT_EQ(hound->GetExactPosition().y, y);
    }
}

// First the step is called directly with another animation, which must change nothing, then it is
// reached through the ordinary update of a dead body.
TEST_F(CreatureChaseTest, ACorpseAtItsLastAnimationLiesOneCellWide)
{
    const int32_t size = world.GetCellSize();
    StepCreature* hound = MakeStep(vec2i(2, 2));
    hound->SetSize(30, 40);
    hound->SetAnimationIndex(AI::kAnimStop);
    hound->LieDown(&world);
    EXPECT_EQ(hound->GetWidth(), 30) << "only the last death animation lies down";

    hound->Die();
    // The last death animation is set by hand after the death, so one short update is enough to
    // reach the lying step.
    hound->SetAnimationIndex(AI::AnimationNumber("dies_end"));
    hound->Update(0.01f);
    EXPECT_EQ(hound->GetWidth(), size - 3);
    EXPECT_EQ(hound->GetHeight(), 40);
    EXPECT_FLOAT_EQ(hound->GetBounds().GetWidth(), static_cast<float>(size - 3));
    // The height itself stays 40 while the bounds shrink to 0.65 of it, that is 26.
    EXPECT_FLOAT_EQ(hound->GetBounds().GetHeight(), 0.65f * 40.0f);
}
