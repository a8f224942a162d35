// The thrower giant: the facing rule of its catch, the zombies it refuses, the carry and the throw
// with the swing's blocks, the release from the third hit on, and the climbs it jumps.
#include "Source/Game/races/ThrowerGiant.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/world/World.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// The three zombie kinds share health, height and width and differ only in their flags: "zombie"
// can be thrown, "zombie_heavy" lacks can_be_throwed, and "zombie_guard" has it but adds
// boost_guard. A refusal in a test therefore comes down to one flag.
constexpr const char* kGiantDefinitions = R"(
    <creature name="thrower_giant"><params><ai value="thrower_giant"/><healt value="900"/><height value="160"/>
        <width value="80"/><radius value="8"/><attack value="20"/></params></creature>
    <creature name="zombie"><params><ai value="zombie"/><healt value="80"/><height value="56"/>
        <width value="30"/><can_be_throwed/></params></creature>
    <creature name="zombie_heavy"><params><ai value="zombie"/><healt value="80"/><height value="56"/>
        <width value="30"/></params></creature>
    <creature name="zombie_guard"><params><ai value="zombie"/><healt value="80"/><height value="56"/>
        <width value="30"/><can_be_throwed/><boost_guard/></params></creature>)";

class ThrowerGiantTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // Rows 0 to 4 are open and rows 5 and 6 are solid, so a creature set in row 4 stands on
        // the floor. Rows count downwards: a smaller row is higher up.
        Paint({"....................", "....................", "....................", "....................",
               "....................", "####################", "####################"});
        world.SetHorizonRow(5);
        world.SetHomeCell(CellPos{15, 4});
        CurrentWorld = &world;
        Creatures(kGiantDefinitions);
        EnemyManager::Instance();
        MonstersManager::Instance();
    }
    void TearDown() override
    {
        // The manager and the global world pointer are dropped before the base fixture tears down,
        // so neither outlives the world it was used with.
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    ThrowerGiant* MakeGiant(const vec2i& cell, int8_t facing)
    {
        auto* giant = new ThrowerGiant(String("thrower_giant"), &world);
        giant->LoadParams();
        giant->SetCell(cell.x, cell.y);
        giant->SetFacing(facing);
        m_objects->FlushPending();
        return giant;
    }
    // The zombie is also registered with the enemy manager, and the fixture does not undo that.
    // Each test that calls this must unregister the zombie itself once done with it.
    Zombie* MakeZombie(const char* kind, const vec2i& cell)
    {
        auto* zombie = new Zombie(String(kind), &world);
        zombie->LoadParams();
        zombie->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        EnemyManager::Instance()->Register(zombie);
        return zombie;
    }
};

TEST_F(ThrowerGiantTest, ItCatchesOnlyWhileFacingTheColony)
{
    struct Case
    {
        const char* what;
        int32_t column;
        int8_t facing;
        bool faces;
    };
    // Home is column 15. From column 5 the giant must face right (1), from column 18 left (-1),
    // and in column 15 itself neither way counts as facing home.
    const Case cases[] = {
        {"left of home, facing right", 5, 1, true},        {"left of home, facing left", 5, -1, false},
        {"right of home, facing left", 18, -1, true},      {"in the home column", 15, 1, false},
        {"in the home column facing left", 15, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeGiant(vec2i(c.column, 4), c.facing)->FacesHome(), c.faces) << c.what;
}

TEST_F(ThrowerGiantTest, UnthrowableAndGuardZombiesAreRefused)
{
    ThrowerGiant* giant = MakeGiant(vec2i(5, 4), 1);
    const float x = giant->GetPosition().x + 60.0f;
    for (const char* kind : {"zombie_heavy", "zombie_guard"})
    {
        Zombie* zombie = MakeZombie(kind, vec2i(6, 4));
        // The exact position replaces the one from the cell: 60 units to the giant's right and
        // level with it, so distance and height are the same for each kind and only the flags
        // vary.
        zombie->PlaceAtPoint(vec2f(x, giant->GetPosition().y));
        EXPECT_EQ(giant->FindCatchTarget(), nullptr) << kind;
        // Each refused zombie leaves the manager before the next is made, so one candidate is
        // registered at a time.
        EnemyManager::Instance()->Unregister(zombie);
    }
    Zombie* throwable = MakeZombie("zombie", vec2i(6, 4));
    throwable->PlaceAtPoint(vec2f(x, giant->GetPosition().y));
    EXPECT_EQ(giant->FindCatchTarget(), throwable);
    // Behind the giant it is not seen.
    giant->SetFacing(-1);
    EXPECT_EQ(giant->FindCatchTarget(), nullptr);
    EnemyManager::Instance()->Unregister(throwable);
}

TEST_F(ThrowerGiantTest, TheCatchCarriesTheZombieAndTheThrowBreaksTheSwingsBlocks)
{
    ThrowerGiant* giant = MakeGiant(vec2i(5, 4), 1);
    auto* catchAnimation = new FakeAnimation();
    giant->GetAnimations()[ThrowerGiant::kAnimCatch] = Ref<IAnimation>(catchAnimation);
    Zombie* zombie = MakeZombie("zombie", vec2i(6, 4));
    giant->StartCatch(zombie);
    EXPECT_EQ(giant->GetState(), ThrowerGiant::kCatching);
    EXPECT_EQ(giant->GetCatchTarget(), zombie);
    // No update runs in this test, so the stages are called by hand and in order: StartCatch sets
    // the target, TakeCarried turns it into the carried zombie, and Throw lets it go.
    giant->TakeCarried();
    EXPECT_EQ(giant->GetCarried(), zombie);
    EXPECT_EQ(zombie->GetState(), Zombie::kCarried);
    EXPECT_EQ(zombie->GetFacing(), -1) << "it turns to face the giant";

    // Blocks in the swing rectangle, above and in front of the giant.
    std::vector<vec2i> swing;
    giant->SwingCells(swing);
    // An empty list would let both loops below pass without checking a single cell.
    ASSERT_FALSE(swing.empty());
    // The cells were listed while still empty, so the list follows from where the giant stands and
    // not from what the cells hold. A front of -1 means no block.
    for (const vec2i& cell : swing)
        world.GetCell(cell.x, cell.y)->front = Index("rock");
    giant->Throw();
    for (const vec2i& cell : swing)
        EXPECT_EQ(world.GetCell(cell.x, cell.y)->front, -1) << cell.x << "," << cell.y;
    EXPECT_EQ(giant->GetCarried(), nullptr);
    EXPECT_EQ(zombie->GetState(), Zombie::kStateThrown);
    EXPECT_GT(zombie->GetPhysicsVelocity().x, 0.0f);
    EnemyManager::Instance()->Unregister(zombie);
}

TEST_F(ThrowerGiantTest, FromTheThirdHitOnItDropsWhatItCarries)
{
    ThrowerGiant* giant = MakeGiant(vec2i(5, 4), 1);
    // One giant goes through all four rounds, so its hit count adds up: after hits 1 and 2 it
    // still holds the zombie, after 3 and 4 it does not. The damage totals 4 of its 900 health, so
    // death plays no part.
    for (int32_t hits = 1; hits <= 4; ++hits)
    {
        Zombie* zombie = MakeZombie("zombie", vec2i(6, 4));
        giant->StartCatch(zombie);
        giant->TakeCarried();
        giant->ApplyDamage(nullptr, 1.0f, 0);
        EXPECT_EQ(giant->GetHitCount(), hits);
        EXPECT_EQ(giant->GetCarried() == nullptr, hits >= ThrowerGiant::kReleaseHits) << hits;
        if (hits >= ThrowerGiant::kReleaseHits)
        {
            EXPECT_EQ(zombie->GetActivity(), Activities::kActivityNone) << "the released zombie gets up";
        }
        // In the first two rounds this empties the giant's hands for the next catch. In the last
        // two the hit has already done so, and the call must cope with carrying nothing.
        giant->ReleaseCarried();
        EnemyManager::Instance()->Unregister(zombie);
    }
}

TEST_F(ThrowerGiantTest, ThePatrolQueuesItsFourStepsOnlyWhenIdle)
{
    ThrowerGiant* giant = MakeGiant(vec2i(5, 4), 1);
    giant->Think();
    EXPECT_EQ(giant->GetQueue().size(), 4u);
    giant->Think();
    EXPECT_EQ(giant->GetQueue().size(), 4u) << "a queue that runs is left alone";
    // A wave's walk replaces the patrol with one go-to task.
    EXPECT_TRUE(giant->WalkTo(vec2i(12, 4), true));
    EXPECT_EQ(giant->GetQueue().size(), 1u);
    ThrowerGiant* fighting = MakeGiant(vec2i(8, 4), 1);
    // The attack activity is set before the first Think, so the queue has to stay empty from the
    // start.
    fighting->SetActivity(Activities::kActivityAttack);
    fighting->Think();
    EXPECT_TRUE(fighting->IsEmpty());
}

TEST_F(ThrowerGiantTest, AOneCellLedgeIsSteppedOntoOnceTheCellAboveInFrontIsFree)
{
    ThrowerGiant* giant = MakeGiant(vec2i(5, 4), 1);
    // The path climbs one cell in column 5, from row 4 to row 3, then moves right to (6, 3), the
    // cell that is blocked and freed below.
    giant->SetPath({vec2i(5, 4), vec2i(5, 3), vec2i(6, 3)}, vec2i(6, 3), AI::kArriveOnGoal, true);
    giant->SetPathIndex(0);
    world.GetCell(6, 3)->front = Index("rock");
    // The result is true both while waiting and when the step starts, so it cannot tell the two
    // apart; the scripted-move flag does.
    EXPECT_TRUE(giant->TryLedgeStep());
    EXPECT_FALSE(giant->IsScriptedMove()) << "it waits";
    world.GetCell(6, 3)->front = -1;
    EXPECT_TRUE(giant->TryLedgeStep());
    EXPECT_TRUE(giant->IsScriptedMove());
    EXPECT_FALSE(giant->Collides());
    EXPECT_EQ(giant->GetQueue().size(), 4u);
    // Hits do not release a zombie during the step; the message at its end restores the collision.
    giant->OnMessage(String("restore_collision"), SimpleVariant());
    EXPECT_TRUE(giant->Collides());
    EXPECT_FALSE(giant->IsScriptedMove());
}

TEST_F(ThrowerGiantTest, ClimbsOfTwoOrThreeAreJumpedAndFourNever)
{
    struct Case
    {
        int32_t climb;
        bool inWater;
        bool highLedge;
        bool jumps;
    };
    // A climb of 1 is jumped only in water and with a high ledge together, 2 and 3 are jumped on
    // dry ground, and 4 is refused even with both flags set.
    const Case cases[] = {
        {1, false, false, false}, {1, true, false, false},  {1, true, true, true},  {2, false, false, true},
        {3, false, false, true},  {4, false, false, false}, {4, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrowerGiant::JumpsClimb(c.climb, c.inWater, c.highLedge), c.jumps)
            << c.climb << " " << c.inWater << " " << c.highLedge;
    // Negative speeds point up. A climb of 2 gives -300 * 1.312 = -393.6; for 3 with the flag set,
    // 370 is first divided by 1.5, giving about -323.6. A climb that is not jumped gives 0.
    EXPECT_FLOAT_EQ(ThrowerGiant::ClimbSpeed(2, false), -300.0f * 1.312f);
    EXPECT_FLOAT_EQ(ThrowerGiant::ClimbSpeed(3, true), -370.0f / 1.5f * 1.312f);
    EXPECT_FLOAT_EQ(ThrowerGiant::ClimbSpeed(4, false), 0.0f);
}

TEST_F(ThrowerGiantTest, TheClimbIsMeasuredAlongThePathStraightUp)
{
    ThrowerGiant* giant = MakeGiant(vec2i(5, 4), 1);
    // From row 4 the path rises through rows 3 and 2, then turns to column 6. The sideways step
    // ends the count, so the climb is 2; the second path starts sideways and gives 0.
    giant->SetPath({vec2i(5, 4), vec2i(5, 3), vec2i(5, 2), vec2i(6, 2)}, vec2i(6, 2), AI::kArriveOnGoal, true);
    giant->SetPathIndex(0);
    EXPECT_EQ(giant->MeasureClimb(), 2);
    giant->SetPath({vec2i(5, 4), vec2i(6, 4)}, vec2i(6, 4), AI::kArriveOnGoal, true);
    giant->SetPathIndex(0);
    EXPECT_EQ(giant->MeasureClimb(), 0);
}
} // namespace
