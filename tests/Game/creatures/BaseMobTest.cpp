// The data-driven mob: its parameters, the factory's "BaseMob" class, the enemy search, turning on
// an attacker, the attack interval, the saved home cell, the climbing names, the climb up a rock
// wall, its speed and end, the jumps onto a step and the side marks of vertical path nodes.
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/RockClimber.h"
#include "Source/Game/items/Item.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::MemoryByteStream;

namespace
{
class BaseMobTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(
            <creature name="gnaw"><params><ai value="BaseMob"/><healt value="80"/><height value="40"/>
                <width value="30"/><climbs_speed value="40"/><radius value="6"/><attack value="5"/>
                <targets value="worker,building"/><targets_exclude value="shop"/><hostility value="neutral"/>
                <clan value="other"/><id value="monster"/><attack_interval value="2,4"/>
                <tags value="rock, climber"/></params></creature>
            <creature name="bare"><params><ai value="BaseMob"/><healt value="10"/><attack_interval value="3"/>
                <hostility value="Neutral"/><clan value="dwarfs"/><id value="no_such_kind"/></params></creature>
            <creature name="dwarf"><params><healt value="50"/></params></creature>
            <creature name="brute"><params><ai value="BaseMob"/><healt value="60"/></params>
                <behaviours><behaviour value="PathfindingBehaviour"><can_climb value="true"/></behaviour>
                    <behaviour value="MeleBattleBehaviour"/></behaviours>
                <wrapper><behaviour value="MeleBattleBehaviour"/></wrapper></creature>
            <creature name="brute_chief" from="brute"><params><healt value="90"/></params></creature>)");
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    BaseMob* Mob(const char* kind, const vec2i& cell = vec2i(2, 2))
    {
        auto* mob = new BaseMob(String(kind), &world);
        mob->LoadParams();
        mob->SetCell(cell.x, cell.y);
        return mob;
    }
    // A target of the type standing on the cell, registered as attackable.
    BaseMob* Target(int32_t type, const vec2i& cell)
    {
        BaseMob* target = Mob("dwarf", cell);
        target->SetTypeCode(type);
        EnemyManager::Instance()->AddActive(target);
        return target;
    }
    // Gives the mob its path rules and lets it find them.
    void Rules(BaseMob* mob, bool climb, bool rock)
    {
        auto* rules = new PathfindingBehaviour();
        mob->AddComponent(rules);
        rules->SetConfigText(String((std::string("<c><can_climb value=\"") + (climb ? "true" : "false") +
                                     "\"/><can_rock_climb value=\"" + (rock ? "true" : "false") + "\"/></c>")
                                        .c_str()));
        rules->LoadConfig();
        rules->Awake();
        mob->Start();
    }
    // Puts the mob on the first point of the path, bound for the second, as the path progress
    // leaves a walker once it stands on a point.
    static void Walk(BaseMob* mob, const std::vector<vec2i>& points)
    {
        mob->SetPath(points, points.back(), AI::kArriveOnGoal, true);
        mob->SetPathIndex(1);
    }
};
} // namespace

TEST_F(BaseMobTest, TheParamsBlockGivesTargetsHostilityClanTypeIntervalAndTags)
{
    BaseMob* gnaw = Mob("gnaw");
    EXPECT_EQ(gnaw->GetTargets(), (std::vector<int32_t>{0x0001, 0x1000}));
    EXPECT_EQ(gnaw->GetTargetsExclude().size(), 1u);
    EXPECT_EQ(gnaw->GetKind(), 4) << "neutral";
    EXPECT_EQ(gnaw->GetSide(), 4) << "other";
    EXPECT_EQ(gnaw->GetTypeCode(), 0x8000);
    EXPECT_FLOAT_EQ(gnaw->GetAttackIntervalRange().first, 2.0f);
    EXPECT_FLOAT_EQ(gnaw->GetAttackIntervalRange().second, 4.0f);
    EXPECT_TRUE(gnaw->HasTag(HashString("rock")));
    EXPECT_TRUE(gnaw->HasTag(HashString("climber")));
    EXPECT_EQ(gnaw->GetParam("climbs_speed"), String("40"));
    EXPECT_EQ(gnaw->GetAnimations().size(), static_cast<size_t>(BaseMob::kAnimationSlots));

    // Defaults: the dwarfish targets, an unknown id ignored, a capital "Neutral" hostile, one
    // interval number for both ends.
    BaseMob* bare = Mob("bare");
    EXPECT_EQ(bare->GetTargets(), (std::vector<int32_t>{1, 0x8C22, 0x29}));
    EXPECT_EQ(bare->GetTypeCode(), 0x8C3E);
    EXPECT_EQ(bare->GetKind(), 2);
    EXPECT_EQ(bare->GetSide(), 1) << "dwarfs";
    EXPECT_FLOAT_EQ(bare->GetAttackIntervalRange().first, 3.0f);
    EXPECT_FLOAT_EQ(bare->GetAttackIntervalRange().second, 3.0f);
}

TEST_F(BaseMobTest, TheClimbingNamesKeepTheirNumbers)
{
    EXPECT_EQ(AI::AnimationNumber(String("rock_climb")), 40);
    EXPECT_EQ(AI::AnimationNumber(String("rock_climb_down")), 41);
    EXPECT_EQ(AI::AnimationNumber(String("rock_climb_end")), 42);
    EXPECT_EQ(AI::AnimationNumber(String("rock_climb_down_end")), 43);
    Mob("gnaw");
    BaseMob::RegisterClimbAnimations();
    EXPECT_EQ(AI::AnimationNumber(String("rock_climb")), 40) << "loading a kind adds nothing";
}

TEST_F(BaseMobTest, TheFactoryMakesABaseMobKindAndRegistersIt)
{
    Creature* made = MonstersManager::Instance()->CreateCreature(String("gnaw"), vec2i(3, 2), true, nullptr);
    auto* mob = dynamic_cast<BaseMob*>(made);
    ASSERT_NE(mob, nullptr);
    EXPECT_TRUE(mob->IsInRegistry());
    EXPECT_EQ(mob->GetTypeCode(), 0x8000) << "its parameters were read";
    EXPECT_FALSE(mob->UsesGoToHandling()) << "a mob steers itself";
    mob->Start();
    EXPECT_EQ(mob->GetHomeCell(), vec2i(3, 2));
}

// The kind's definition lists how the mob moves and fights: its behaviours come with the object's
// post-awake hook, before the start hook looks for them, for a derived kind as for its base; a mob
// restored from a save, which holds its saved behaviours, gets no second copy.
TEST_F(BaseMobTest, TheDefinitionsBehavioursComeWhenTheMobWakes)
{
    for (const char* kind : {"brute", "brute_chief"})
    {
        SCOPED_TRACE(kind);
        auto* mob = dynamic_cast<BaseMob*>(
            MonstersManager::Instance()->CreateCreature(String(kind), vec2i(3, 2), false, nullptr));
        ASSERT_NE(mob, nullptr);
        mob->Instantiate();
        mob->Start();
        EXPECT_NE(mob->GetPathfindingBehaviour(), nullptr);
        EXPECT_NE(mob->GetBattleBehaviour(), nullptr);
        const size_t count = mob->GetBehaviours().size();
        ASSERT_EQ(mob->GetTransform()->GetChildren().size(), 1u) << "the wrapper object";
        EXPECT_EQ(mob->GetTransform()->GetChildren()[0]->GetOwner()->GetBehaviours().size(), 1u);
        mob->Instantiate();
        EXPECT_EQ(mob->GetBehaviours().size(), count) << "no class twice";
    }
    BaseMob* bare = Mob("bare");
    bare->Instantiate();
    bare->Start();
    EXPECT_EQ(bare->GetBattleBehaviour(), nullptr) << "a kind that lists none has none";
}

TEST_F(BaseMobTest, TheEnemySearchTakesTheNearestTargetInSightAndRadius)
{
    BaseMob* gnaw = Mob("gnaw", vec2i(2, 2));
    BaseMob* far = Target(0x0001, vec2i(6, 2));
    BaseMob* near = Target(0x0001, vec2i(4, 2));
    Target(0x8C03, vec2i(3, 2)); // not a target type
    Target(0x0001, vec2i(9, 2)); // outside the radius of 6
    m_objects->FlushPending();
    EXPECT_EQ(gnaw->FindEnemy(), near);
    EXPECT_EQ(gnaw->GetCandidateCount(), 2);

    gnaw->RememberAttacker(near, 10.0f);
    EXPECT_EQ(gnaw->FindEnemy(), far) << "an attacker in the memory is passed over";
    gnaw->SetAttackTimer(1.0f);
    EXPECT_EQ(gnaw->FindEnemy(), nullptr) << "while the interval runs";
    gnaw->SetAttackTimer(0.0f);
    gnaw->SetSearchesTargets(false);
    EXPECT_EQ(gnaw->FindEnemy(), nullptr);
}

TEST_F(BaseMobTest, AHitMobTurnsOnItsAttackerUnlessItIsAttacking)
{
    BaseMob* gnaw = Mob("gnaw");
    BaseMob* first = Target(0x0001, vec2i(3, 2));
    BaseMob* second = Target(0x0001, vec2i(1, 2));
    gnaw->SetStateRaw(AI::kStateWalking);
    gnaw->ApplyDamage(first, 1.0f, 0);
    EXPECT_EQ(gnaw->GetAttackTarget(), first);
    EXPECT_EQ(gnaw->GetActivity(), Creature::kActivityAttack);
    EXPECT_FLOAT_EQ(gnaw->GetHealth(), 79.0f);

    gnaw->SetStateRaw(AI::kStateAttacking);
    gnaw->ApplyDamage(second, 1.0f, 0);
    EXPECT_EQ(gnaw->GetAttackTarget(), first) << "an attacking mob keeps its target";

    int told = 0;
    gnaw->AddDamageListener([&](IEnemyBase*, float, int32_t) { ++told; });
    gnaw->ApplyDamage(second, 1.0f, 0);
    EXPECT_EQ(told, 1);
}

TEST_F(BaseMobTest, StrikesComeTwoToFourWholeSecondsApartAndDealNoDamageThemselves)
{
    Random::Seed(3);
    BaseMob* gnaw = Mob("gnaw");
    BaseMob* victim = Target(0x0001, vec2i(3, 2));
    gnaw->SetAttackTarget(victim);
    gnaw->SetStateRaw(AI::kStateAttacking);
    std::set<float> intervals;
    for (int i = 0; i < 60; ++i)
    {
        gnaw->Strike();
        intervals.insert(gnaw->GetAttackTimer());
    }
    EXPECT_EQ(intervals, (std::set<float>{2.0f, 3.0f, 4.0f}));
    EXPECT_FLOAT_EQ(victim->GetHealth(), 50.0f) << "the battle behaviour deals the damage";
}

TEST_F(BaseMobTest, TheHomeCellIsSavedAndANewMobTakesItsStartCell)
{
    BaseMob* gnaw = Mob("gnaw", vec2i(4, 2));
    gnaw->SetHomeCell(vec2i(7, 1));
    gnaw->Start();
    EXPECT_EQ(gnaw->GetHomeCell(), vec2i(7, 1)) << "a set home stays";
    MemoryByteStream stream;
    gnaw->SaveState(stream);
    stream.Rewind();
    BaseMob* copy = Mob("gnaw", vec2i(2, 2));
    ASSERT_TRUE(copy->LoadState(stream));
    EXPECT_EQ(copy->GetHomeCell(), vec2i(7, 1));
    EXPECT_EQ(stream.Position(), stream.Bytes().size());

    MemoryByteStream truncated(std::vector<uint8_t>{1, 0, 0});
    EXPECT_FALSE(copy->LoadState(truncated));
}

TEST_F(BaseMobTest, AMobClimbsUpBesideAWallAtItsClimbSpeedAndWalksOnWhereTheWallEnds)
{
    legendFront['#'] = Index("rock");
    Paint({"......", "#.....", "#.....", "######"});
    BaseMob* gnaw = Mob("gnaw", vec2i(1, 2));
    Rules(gnaw, true, true);
    ASSERT_NE(gnaw->GetPathfindingBehaviour(), nullptr);

    // Up two cells beside the wall on the left, then left onto its top.
    Walk(gnaw, {vec2i(1, 2), vec2i(1, 1), vec2i(1, 0), vec2i(0, 0)});
    gnaw->SetStateRaw(AI::kStateWalking);
    gnaw->UpdateMovement();
    EXPECT_EQ(gnaw->GetState(), AI::kStateToLeftSide);
    EXPECT_EQ(gnaw->GetPendingState(), AI::kStateClimbing);
    EXPECT_EQ(gnaw->GetClimbMode(), BaseMob::kClimbWall);
    EXPECT_EQ(gnaw->GetClimbFacing(), -1);

    // Climbing up at 0.85 of the climb speed.
    gnaw->SetStateRaw(AI::kStateClimbing);
    gnaw->UpdateMovement();
    EXPECT_EQ(gnaw->GetFacing(), -1);
    EXPECT_FLOAT_EQ(gnaw->GetVelocity().y, -34.0f);

    // Down at the full speed.
    Walk(gnaw, {vec2i(1, 1), vec2i(1, 2)});
    gnaw->SetCell(1, 1);
    gnaw->SetStateRaw(AI::kStateClimbing);
    gnaw->SetClimbMode(BaseMob::kClimbWall);
    gnaw->UpdateMovement();
    EXPECT_FLOAT_EQ(gnaw->GetVelocity().y, 40.0f);

    // Beside the open cell above the wall the climb ends and the mob walks on.
    Walk(gnaw, {vec2i(1, 0), vec2i(1, -1), vec2i(1, -2)});
    gnaw->SetCell(1, 0);
    gnaw->SetStateRaw(AI::kStateClimbing);
    gnaw->SetClimbMode(BaseMob::kClimbWall);
    gnaw->UpdateMovement();
    EXPECT_EQ(gnaw->GetState(), AI::kStateWalking);
    EXPECT_EQ(gnaw->GetClimbMode(), BaseMob::kClimbNone);
}

TEST_F(BaseMobTest, TheClimbTestsNeedAWallAlongTheRunAndAStepToItsSide)
{
    legendFront['#'] = Index("rock");
    Paint({"......", "#.....", "#.....", "######"});
    BaseMob* gnaw = Mob("gnaw", vec2i(1, 2));
    struct Case
    {
        const char* what;
        std::vector<vec2i> path;
        int32_t direction;
        bool climbs;
    };
    const Case cases[] = {
        {"up the wall, then onto it", {{1, 2}, {1, 1}, {1, 0}, {0, 0}}, -1, true},
        {"the wall is on the left only", {{1, 2}, {1, 1}, {1, 0}, {2, 0}}, 1, false},
        {"the path ends on the wall", {{1, 2}, {1, 1}, {1, 0}}, -1, false},
        {"no wall beside the second point", {{1, 2}, {1, 1}, {1, 0}, {1, -1}, {0, -1}}, -1, false},
    };
    for (const Case& c : cases)
    {
        Walk(gnaw, c.path);
        EXPECT_EQ(gnaw->CanClimbColumn(c.direction), c.climbs) << c.what;
    }
    // A drop below the next point with the wall on its side.
    BaseMob* top = Mob("gnaw", vec2i(1, 0));
    Walk(top, {vec2i(1, 0), vec2i(1, 1)});
    EXPECT_TRUE(top->CanClimbDownColumn(-1));
    EXPECT_FALSE(top->CanClimbDownColumn(1));
}

TEST_F(BaseMobTest, AMobThatDoesNotClimbJumpsOntoAOneCellStep)
{
    legendFront['#'] = Index("rock");
    Paint({"......", "......", "...#..", "######"});
    BaseMob* gnaw = Mob("gnaw", vec2i(2, 2));
    Rules(gnaw, false, false);
    gnaw->SetOnGround(true);

    // Straight up.
    Walk(gnaw, {vec2i(2, 2), vec2i(2, 1), vec2i(2, 0)});
    gnaw->SetStateRaw(AI::kStateWalking);
    gnaw->UpdateMovement();
    EXPECT_FLOAT_EQ(gnaw->GetJumpVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(gnaw->GetJumpVelocity().y, -210.0f * AI::kJumpLift);

    // Up and sideways onto the ledge.
    Walk(gnaw, {vec2i(2, 2), vec2i(2, 1), vec2i(3, 1)});
    gnaw->SetStateRaw(AI::kStateWalking);
    gnaw->UpdateMovement();
    EXPECT_FLOAT_EQ(gnaw->GetJumpVelocity().x, 50.0f);
    EXPECT_FLOAT_EQ(gnaw->GetJumpVelocity().y, -210.0f * AI::kJumpLift);
    EXPECT_EQ(gnaw->GetJumpDirection(), 1);
}

TEST_F(BaseMobTest, VerticalPathNodesMarkTheWallsBesideThem)
{
    legendFront['#'] = Index("rock");
    Paint({"......", "#.#...", "#.....", "#.....", "######"});
    BaseMob* gnaw = Mob("gnaw", vec2i(1, 3));
    PathPoint start(1, 2, nullptr);
    start.parent = &start;
    struct Case
    {
        const char* what;
        vec2i cell;
        vec2i from;
        uint32_t old;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a sideways step", {2, 2}, {1, 2}, 3, 0},
        {"up from a cell without footing keeps what holds", {1, 1}, {1, 2}, 3, 3},
        {"up beside the left wall", {1, 2}, {1, 3}, 0, BaseMob::kWallLeft},
        {"down: only what still holds", {1, 3}, {1, 2}, BaseMob::kWallLeft | BaseMob::kWallRight, BaseMob::kWallLeft},
    };
    for (const Case& c : cases)
    {
        PathPoint node(c.cell.x, c.cell.y, &start);
        node.moveFlags = c.old;
        gnaw->AnnotatePathPoint(c.cell, c.from, &node);
        EXPECT_EQ(node.moveFlags, c.flags) << c.what;
    }
}

TEST_F(BaseMobTest, AMobOverTheEdgeOfAWallTurnsAboutAndHoldsItsCorner)
{
    legendFront['#'] = Index("rock");
    Paint({"......", "##....", "##....", "##....", "######"});
    BaseMob* gnaw = Mob("gnaw", vec2i(1, 0));
    Rules(gnaw, true, true);
    // Walking right on the wall's top, past the end of its cell, then down its right side.
    Walk(gnaw, {vec2i(1, 0), vec2i(2, 0), vec2i(2, 1), vec2i(2, 2), vec2i(2, 3)});
    gnaw->SetFacing(1);
    gnaw->SetStateRaw(AI::kStateWalking);
    const float cs = Size();
    gnaw->SetExactPosition(vec2f(2.0f * cs + 1.0f, gnaw->GetExactPosition().y));
    gnaw->UpdateMovement();
    EXPECT_EQ(gnaw->GetState(), AI::kStateClimbing);
    EXPECT_EQ(gnaw->GetClimbMode(), BaseMob::kClimbEdge);
    EXPECT_EQ(gnaw->GetClimbTarget(), vec2i(1, 1));
    EXPECT_EQ(gnaw->GetClimbTargetPosition(), vec2f(2.0f * cs, cs));
    EXPECT_EQ(gnaw->GetFacing(), -1) << "it turns about to face the wall";
    EXPECT_EQ(gnaw->GetVerticalDirection(), 1);
    EXPECT_FALSE(gnaw->Collides());

    // Not yet past the end of its cell: it walks on.
    BaseMob* early = Mob("gnaw", vec2i(1, 0));
    Rules(early, true, true);
    Walk(early, {vec2i(1, 0), vec2i(2, 0), vec2i(2, 1), vec2i(2, 2), vec2i(2, 3)});
    early->SetFacing(1);
    early->SetStateRaw(AI::kStateWalking);
    early->UpdateMovement();
    EXPECT_EQ(early->GetClimbMode(), BaseMob::kClimbNone);
}

// The climb up a wall two cells high onto its top, as the wave's mobs meet it: the mob stands on
// the first point of its path, bound for the second, and the end animation it plays has no "edge"
// bone to carry it over.
TEST_F(BaseMobTest, AMobClimbsUpTheWallAndOverItsEdgeOntoTheTop)
{
    legendFront['#'] = Index("rock");
    Paint({"......", "......", ".#....", ".#....", "######"});
    BaseMob* gnaw = Mob("gnaw", vec2i(2, 3));
    Rules(gnaw, true, true);
    auto* end = new FakeAnimation();
    gnaw->GetAnimations()[BaseMob::kAnimRockClimbEnd] = Ref<IAnimation>(end);
    const float cs = Size();

    // At the foot of the wall: up beside it, then left onto its top.
    Walk(gnaw, {vec2i(2, 3), vec2i(2, 2), vec2i(2, 1), vec2i(1, 1)});
    gnaw->SetStateRaw(AI::kStateWalking);
    gnaw->UpdateMovement();
    EXPECT_EQ(gnaw->GetState(), AI::kStateToLeftSide) << "it climbs from the first point of its path";
    EXPECT_EQ(gnaw->GetPendingState(), AI::kStateClimbing);
    EXPECT_EQ(gnaw->GetClimbMode(), BaseMob::kClimbWall);

    // Its head at the top of the wall: over the edge.
    gnaw->SetCell(2, 2);
    Walk(gnaw, {vec2i(2, 3), vec2i(2, 2), vec2i(2, 1), vec2i(1, 1)});
    gnaw->SetPathIndex(2);
    gnaw->SetStateRaw(AI::kStateClimbing);
    gnaw->SetExactPosition(vec2f(2.0f * cs + 20.0f, 2.0f * cs + 19.0f));
    gnaw->UpdateMovement();
    ASSERT_EQ(gnaw->GetClimbMode(), BaseMob::kClimbEdge);
    EXPECT_EQ(gnaw->GetClimbTarget(), vec2i(1, 2));
    EXPECT_EQ(gnaw->GetClimbTargetPosition(), vec2f(2.0f * cs, 2.0f * cs));

    // The end animation plays: without an "edge" bone the mob stands on the top, as a paused one
    // puts it, not at the side of the wall.
    gnaw->SetAnimationIndex(BaseMob::kAnimRockClimbEnd);
    gnaw->UpdateMovement();
    EXPECT_FLOAT_EQ(gnaw->GetExactPosition().x, 2.0f * cs - 15.0f);
    EXPECT_FLOAT_EQ(gnaw->GetExactPosition().y, 2.0f * cs - 20.0f);
    EXPECT_EQ(gnaw->GetState(), AI::kStateClimbing);

    // When it has finished the mob walks on from the top.
    end->finished = true;
    gnaw->UpdateMovement();
    EXPECT_EQ(gnaw->GetClimbMode(), BaseMob::kClimbNone);
    EXPECT_NE(gnaw->GetState(), AI::kStateClimbing);
    EXPECT_LT(gnaw->GetExactPosition().y, 2.0f * cs) << "on the top, not dropped to the foot";
}

// A mob steers itself, but a walk ordered to a cell (a wave sending it to the colony) is carried
// out; its wander is not.
TEST_F(BaseMobTest, AMobOrderedToACellWalksThereAndLeavesItsWanderAlone)
{
    BaseMob* gnaw = Mob("gnaw", vec2i(2, 2));
    ASSERT_FALSE(gnaw->UsesGoToHandling());
    const auto wait = [gnaw] {
        for (int frame = 0; frame < 20 && gnaw->GetState() == AI::kStateWaitingForPath; ++frame)
        {
            PathSearchBudget::Reset();
            gnaw->Update(0.01f);
        }
    };
    ASSERT_TRUE(gnaw->WalkTo(vec2i(5, 2), true));
    wait();
    EXPECT_EQ(gnaw->GetState(), AI::kStateWalking);
    EXPECT_EQ(gnaw->GetActivity(), Creature::kActivityGoTo);
    ASSERT_FALSE(gnaw->GetPath()->GetPoints().empty());
    EXPECT_EQ(gnaw->GetPath()->GetPoints().back()->Cell(), vec2i(5, 2));

    gnaw->Stop();
    ASSERT_TRUE(gnaw->Wander(2, 2, true));
    wait();
    EXPECT_EQ(gnaw->GetState(), AI::kStateWaitingForPath) << "no one takes up the wander's search";
    EXPECT_EQ(gnaw->GetActivity(), Creature::kActivityWander);
}

TEST_F(BaseMobTest, TheRockClimberNumbersItsNamesAndTestsTheWallsOfThePath)
{
    legendFront['#'] = Index("rock");
    Paint({"......", "#.....", "#.....", "######"});
    BaseMob* rat = Mob("bare", vec2i(1, 2));
    RockClimber climber(rat, 50, false);
    climber.RegisterAnimations(XmlLoader::Instance()->creatureIndex[HashString("bare")]);
    EXPECT_EQ(rat->GetAnimations().size(), 62u);
    EXPECT_EQ(climber.IndexOf("rock_climb"), 50);
    EXPECT_EQ(climber.IndexOf("bclimb_down1"), 61);
    EXPECT_EQ(climber.IndexOf("run"), -1);

    // Without a climb speed of its own: the walls alone decide.
    rat->SetPath({vec2i(1, 2), vec2i(1, 1), vec2i(1, 0), vec2i(0, 0)}, vec2i(0, 0), AI::kArriveOnGoal, true);
    vec2i out;
    EXPECT_TRUE(climber.CanClimbUp(-1, out));
    EXPECT_EQ(out, vec2i(1, 0)) << "the run's last cell";
    EXPECT_FALSE(climber.CanClimbUp(1, out));

    BaseMob* top = Mob("bare", vec2i(1, 0));
    RockClimber down(top, 50, false);
    top->SetPath({vec2i(1, 0), vec2i(1, 1), vec2i(1, 2)}, vec2i(1, 2), AI::kArriveOnGoal, true);
    EXPECT_TRUE(down.PathGoesDown(-1, out));
    EXPECT_EQ(out, vec2i(1, 2));
}

TEST_F(BaseMobTest, TheMainWarehouseIsABuildingTheSearchFinds)
{
    // Entities measure their cells as the world does.
    Config::Instance()->blocksize = world.GetCellSize();
    BaseMob* gnaw = Mob("gnaw", vec2i(2, 2));
    Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
    warehouse->SetCellXY(5, 2);
    m_objects->FlushPending();
    EXPECT_EQ(gnaw->FindEnemy(), static_cast<IEnemyBase*>(warehouse.Get()));
    Target(0x0001, vec2i(4, 2));
    m_objects->FlushPending();
    EXPECT_NE(gnaw->FindEnemy(), static_cast<IEnemyBase*>(warehouse.Get())) << "a nearer dwarf comes first";
}

TEST_F(BaseMobTest, TheEnemySearchAsksTheObjectQuadtreeAroundTheMob)
{
    Paint({"............", "............", "............", "............", "............", "############"});
    BaseMob* gnaw = Mob("gnaw", vec2i(1, 0));
    // Five columns and three rows away (34 < 36), standing in the far corner of its cell: its
    // position lies farther than the radius from the mob's cell, its cell does not.
    BaseMob* corner = Target(0x0001, vec2i(6, 3));
    const float size = Size();
    corner->PlaceAtPoint(vec2f(6.0f * size + size - 1.0f, 3.0f * size + size - 1.0f));
    // Registered as attackable, but its object is on none of the layers attackables are found on.
    BaseMob* offLayer = Target(0x0001, vec2i(2, 0));
    offLayer->SetLayerMask(0x4);
    m_objects->FlushPending();
    EXPECT_EQ(gnaw->FindEnemy(), corner);
    EXPECT_EQ(gnaw->GetCandidateCount(), 1);

    // One more column puts its cell outside the radius (41 > 36).
    corner->PlaceAtPoint(vec2f(7.0f * size + 1.0f, 3.0f * size + size - 1.0f));
    GameObjectManager::GetQuadTree()->Relocate();
    EXPECT_EQ(gnaw->FindEnemy(), nullptr);
    EXPECT_EQ(gnaw->GetCandidateCount(), 0);
}
