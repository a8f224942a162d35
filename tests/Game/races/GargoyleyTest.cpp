// The gargoyle: the guard post and its leash, petrification by daylight (never for a guardian),
// the flight search's ceiling, daylight rule and costs, the dig-through rule, crowd escape, targets
// within the post, and its record by version.
#include "Source/Game/races/Gargoyley.h"
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/FileUtils.h"
#include "tests/Game/races/TempleGuardiansSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Builds a world of 20 columns and 12 rows for each test, with rows counted from the top. The only
// painted cells are a single block at column 8 of row 8 and the full floor of row 11, and the
// horizon lies on row 6. Expected values throughout the tests depend on this layout, so moving a
// block or the horizon changes several of them.
class GargoyleyTest : public guardiantest::GuardianWorldTest
{
protected:
    void SetUp() override
    {
        GuardianWorldTest::SetUp();
        // Two kinds share the gargoyle AI. The first has a petrifaction resource, while the second
        // has none and carries the from_stone mark, so the tests can tell the two conditions
        // apart.
        Creatures(R"(
            <creature name="gargoyley"><params><ai value="gargoyley"/><healt value="100"/><height value="40"/>
                <width value="30"/><walk_speed value="80"/><radius value="12"/><attack value="5"/>
                <petrifaction_resource value="stone"/></params></creature>
            <creature name="gargoyley_stone"><params><ai value="gargoyley"/><healt value="100"/>
                <from_stone/></params></creature>)");
        std::vector<std::string> rows(12, std::string(20, '.'));
        rows[8] = "........#...........";
        rows[11] = std::string(20, '#');
        Paint(rows);
        world.SetHorizonRow(6);
    }
    void TearDown() override
    {
        // Releasing the singleton keeps a dwarf registered by one test from remaining a target in
        // the next.
        EnemyManager::ReleaseInstance();
        GuardianWorldTest::TearDown();
    }
    // Hides the base Make and swaps its arguments so the kind can default. The result is null when
    // the world built another type, which is why callers assert on it before use.
    Gargoyley* Make(const vec2i& cell, const char* kind = "gargoyley")
    {
        return dynamic_cast<Gargoyley*>(GuardianWorldTest::Make(kind, cell));
    }
};
} // namespace

TEST_F(GargoyleyTest, TheTempleBindsItAtItsCellAndACellOfZeroMeansNoPost)
{
    Gargoyley* wild = Make(vec2i(4, 3));
    ASSERT_NE(wild, nullptr);
    EXPECT_EQ(wild->GetTypeCode(), Gargoyley::kTypeGargoyle);
    EXPECT_TRUE(wild->IsWild());
    EXPECT_FALSE(wild->HasGuardPost());
    EXPECT_EQ(wild->GetPetrifactionResource(), String("stone"));
    wild->OnMessage(String("TempleGuardian"), SimpleVariant());
    EXPECT_FALSE(wild->IsWild());
    EXPECT_EQ(wild->GetGuardRadius(), Gargoyley::kGuardRadius);
    EXPECT_EQ(wild->GetGuardCell(), vec2i(4, 3));
    EXPECT_TRUE(wild->HasGuardPost());

    // The post is stored as a plain cell and (0, 0) doubles as "none", so binding here leaves
    // HasGuardPost false even though the message was handled.
    Gargoyley* origin = Make(vec2i(0, 0));
    origin->OnMessage(String("TempleGuardian"), SimpleVariant());
    EXPECT_FALSE(origin->HasGuardPost()) << "bound at (0, 0) it still counts as unbound";

    // "GuardTemple" drops the regroup cool-down and sends it home at once.
    wild->SetRegroupCooldown(8.0f);
    wild->OnMessage(String("GuardTemple"), SimpleVariant());
    EXPECT_FLOAT_EQ(wild->GetRegroupCooldown(), 0.0f);
    // Going home is not immediate: a path request is queued under the gargoyle itself, and it
    // waits in that state until the path arrives.
    EXPECT_NE(wild->FindRequest(wild), nullptr);
    EXPECT_EQ(wild->GetState(), AI::kStateWaitingForPath);
}

TEST_F(GargoyleyTest, DaylightAboveTheHorizonPetrifiesOnlyAWildGargoyle)
{
    // The first row meets every condition; the later ones change the phase, the row, the time
    // spent or the binding. Row 3 is above horizon row 6, and row 6 itself does not petrify, so
    // the comparison is strict.
    struct Case
    {
        int32_t phase;
        int32_t row;
        float spent;
        bool guardian;
        bool petrifies;
        const char* what;
    } cases[] = {
        {0, 3, 10.0f, false, true, "day, above the horizon"},
        {5, 3, 10.0f, false, true, "late dawn"},
        {1, 3, 10.0f, false, false, "early dawn"},
        {2, 3, 10.0f, false, false, "night"},
        {0, 6, 10.0f, false, false, "on the horizon row"},
        {0, 3, 10.0f, true, false, "a guardian"},
        {0, 3, 0.0f, false, false, "before its personal delay"},
    };
    for (const Case& c : cases)
    {
        world.SetDayPhase(c.phase);
        world.GetRunningState().phaseTimer = c.spent;
        // Each case needs a fresh gargoyle. Reusing one would carry the binding of the guardian
        // row into the last case, which would then pass without testing the delay.
        Gargoyley* gargoyle = Make(vec2i(3, c.row));
        ASSERT_NE(gargoyle, nullptr);
        if (c.guardian)
            gargoyle->OnMessage(String("TempleGuardian"), SimpleVariant());
        EXPECT_EQ(gargoyle->ShouldPetrify(), c.petrifies) << c.what;
    }
    // Without a petrifaction resource nothing turns to stone.
    world.SetDayPhase(0);
    world.GetRunningState().phaseTimer = 10.0f;
    // Phase, time and cell equal those of the first table row, so the refusal comes from the kind
    // and not from the surroundings.
    Gargoyley* plain = Make(vec2i(3, 3), "gargoyley_stone");
    EXPECT_FALSE(plain->ShouldPetrify());
    EXPECT_TRUE(plain->IsFromStone());
    EXPECT_EQ(plain->FindTarget(), nullptr) << "no targets while still coming out of stone";
}

TEST_F(GargoyleyTest, ThePetrifiedGargoyleBecomesItsResourceWithoutAKillReward)
{
    world.SetDayPhase(0);
    world.GetRunningState().phaseTimer = 10.0f;
    Gargoyley* gargoyle = Make(vec2i(3, 3));
    ASSERT_NE(gargoyle, nullptr);
    // Petrification takes two updates: the first only marks the gargoyle, and the second ends its
    // life.
    gargoyle->Update(0.016f);
    EXPECT_TRUE(gargoyle->IsPetrified());
    gargoyle->Update(0.016f);
    EXPECT_TRUE(gargoyle->IsDead());
    EXPECT_FALSE(gargoyle->IsKilled()) << "the AI base's death: no kill";
}

TEST_F(GargoyleyTest, TheFlightSearchKeepsUnderTheCeilingAndOutOfTheDaySky)
{
    Gargoyley* gargoyle = Make(vec2i(3, 9));
    ASSERT_NE(gargoyle, nullptr);
    // The block at row 8 is the highest one painted. The ceiling is therefore row 6: 8 - 2 = 6 may
    // be entered, and 5 may not.
    EXPECT_EQ(Gargoyley::TopmostUsedRow(&world), 8);
    gargoyle->FlyHome();
    AI::SearchNode node;
    // The node holds the cell being left, and the first argument of CanMoveUp is the cell being
    // entered, one row higher.
    node.node = vec2i(3, 7);
    EXPECT_TRUE(gargoyle->CanMoveUp(vec2i(3, 6), node)) << "two rows above the topmost used row";
    node.node = vec2i(3, 6);
    EXPECT_FALSE(gargoyle->CanMoveUp(vec2i(3, 5), node)) << "three rows above";
    EXPECT_FALSE(gargoyle->CanMoveDiagonalUp(vec2i(4, 5), node));

    // In the day the sky above the horizon is refused unless it may fly by day.
    Ref<PathContainer> container(new PathContainer());
    // The last argument decides whether the search may cross the sky by day.
    GargoyleyFlyPath night(gargoyle, container.Get(), false);
    GargoyleyFlyPath guard(gargoyle, container.Get(), true);
    world.SetDayPhase(0);
    // The cell entered comes first, then the cell left. By day the horizon row 6 is already
    // refused to the search, although standing on it does not petrify; row 7 is the first one
    // open.
    EXPECT_FALSE(night.AcceptCell(vec2i(3, 6), vec2i(3, 7)));
    EXPECT_TRUE(guard.AcceptCell(vec2i(3, 6), vec2i(3, 7)));
    EXPECT_TRUE(night.AcceptCell(vec2i(3, 7), vec2i(3, 8)));
    world.SetDayPhase(2);
    EXPECT_TRUE(night.AcceptCell(vec2i(3, 6), vec2i(3, 7)));
    // A built cell under a strike mark is refused; one without the mark is not.
    world.GetCell(5, 9)->flags = Gargoyley::kBuiltFlag | Gargoyley::kStrikeFlag;
    world.GetCell(6, 9)->flags = Gargoyley::kBuiltFlag;
    EXPECT_FALSE(night.AcceptCell(vec2i(5, 9), vec2i(4, 9)));
    // This step starts from the marked cell (5, 9) and is still accepted, so only the flags of the
    // cell entered count.
    EXPECT_TRUE(night.AcceptCell(vec2i(6, 9), vec2i(5, 9)));
}

TEST_F(GargoyleyTest, StepCostsAddForDiagonalsAndBlockedBuiltCells)
{
    Gargoyley* gargoyle = Make(vec2i(3, 9));
    ASSERT_NE(gargoyle, nullptr);
    Ref<PathContainer> container(new PathContainer());
    GargoyleyFlyPath search(gargoyle, container.Get(), false);
    // The ordinary path maker serves as the baseline. Subtracting its cost from the flight
    // search's leaves just the surcharge, so the test holds if the basic step costs change.
    PathMaker plain(gargoyle, container.Get());
    // This is the block painted in SetUp; the flag turns it into a built cell that is also
    // blocked. It is entered straight from (7, 8), so no diagonal cost mixes in.
    world.GetCell(8, 8)->flags = Gargoyley::kBuiltFlag;
    struct Case
    {
        vec2i from, to;
        int32_t extra;
        const char* what;
    } cases[] = {
        {{3, 9}, {4, 9}, 0, "a plain step"},
        {{3, 9}, {4, 10}, GargoyleyFlyPath::kDiagonalCost, "a diagonal"},
        {{7, 8}, {8, 8}, GargoyleyFlyPath::kBuiltCost, "into a blocked built cell"},
    };
    for (const Case& c : cases)
    {
        Ref<PathPoint> from(new PathPoint(c.from.x, c.from.y, nullptr));
        Ref<PathPoint> to(new PathPoint(c.to.x, c.to.y, from.Get()));
        EXPECT_EQ(search.CanPassCell(from.Get(), to.Get()) - plain.CanPassCell(from.Get(), to.Get()), c.extra)
            << c.what;
    }
}

TEST_F(GargoyleyTest, AGuardianTakesDwarvesOnlyWithinItsPostAndLetsFleeingOnesGo)
{
    Gargoyley* gargoyle = Make(vec2i(3, 9));
    ASSERT_NE(gargoyle, nullptr);
    gargoyle->OnMessage(String("TempleGuardian"), SimpleVariant());
    Worker* inside = Dwarf(vec2i(6, 9));
    EnemyManager::Instance()->AddActive(inside);
    inside->SetSide(1);
    inside->SetTypeCode(1);
    EXPECT_EQ(gargoyle->FindTarget(), static_cast<IEnemyBase*>(inside));
    // The post is at column 3: column 6 was 3 away, and column 12 is 9 away.
    inside->SetCell(12, 9);
    EXPECT_EQ(gargoyle->FindTarget(), nullptr) << "in view, but 9 columns from the post, beyond its 7";

    // The leash: a dwarf fleeing beyond the radius is let go.
    inside->SetCell(11, 9);
    // The target is set by hand because FindTarget would not pick a dwarf at column 11, which is 8
    // columns from the post and just past the radius of 7.
    gargoyle->SetAttackTarget(inside);
    inside->SetActivity(AI::kActivityFleeing);
    gargoyle->Update(0.016f);
    EXPECT_EQ(gargoyle->GetAttackTarget(), nullptr);
    // Damage resets the chase time.
    gargoyle->SetChaseTime(30.0f);
    gargoyle->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(gargoyle->GetChaseTime(), 0.0f);
}

TEST_F(GargoyleyTest, TheRecordKeepsThePostByVersionAndReadsThePlainMobsRecordOfOlderOwnFiles)
{
    Gargoyley* source = Make(vec2i(4, 9));
    ASSERT_NE(source, nullptr);
    source->OnMessage(String("TempleGuardian"), SimpleVariant());
    testsupport::MemoryByteStream saved;
    source->SaveState(saved);
    {
        // The loading gargoyle starts wild and on another cell, so the post, binding and radius
        // checked below can only come from the record.
        Gargoyley* again = Make(vec2i(1, 9));
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(again->LoadState(in));
        EXPECT_EQ(again->GetGuardCell(), vec2i(4, 9));
        EXPECT_FALSE(again->IsWild());
        EXPECT_EQ(again->GetGuardRadius(), Gargoyley::kGuardRadius);
        // The species' fields (the dig tracker after them reads its block anew after a load).
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        // The size must be asserted first, since std::equal reads 13 bytes from the second buffer
        // without checking its end.
        ASSERT_GE(second.Bytes().size(), 13u);
        EXPECT_TRUE(std::equal(saved.Bytes().begin(), saved.Bytes().begin() + 13, second.Bytes().begin()));
    }
    // A plain mob's record (home cell, then the framework's) of the project's own files before the
    // species: the gargoyle keeps its fresh fields.
    testsupport::MemoryByteStream mob;
    FileUtils::WriteInt(mob, 7);
    FileUtils::WriteInt(mob, 8);
    // The qualified call skips the gargoyle's own override and writes only the base part, even
    // though the source is bound to a post.
    source->Monster::SaveState(mob);
    {
        Gargoyley* old = Make(vec2i(2, 9));
        // One version below the guardian records selects the old layout; the scope applies it only
        // until the end of this block.
        FileUtils::LoadVersionScope scope(SaveVersion::kGuardianRecords - 1);
        testsupport::MemoryByteStream in(mob.Bytes());
        ASSERT_TRUE(old->LoadState(in));
        // The whole record must be consumed, because a leftover or extra byte would shift whatever
        // is read next from a save.
        EXPECT_EQ(in.Tell(), static_cast<int>(mob.Bytes().size()));
        EXPECT_TRUE(old->IsWild());
        EXPECT_FALSE(old->HasGuardPost());
    }
    testsupport::MemoryByteStream cut;
    FileUtils::WriteInt(cut, 1);
    // Writing left the position at the end, so it goes back to the start. The load then finds one
    // integer and must report failure when the data runs out.
    cut.Rewind();
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    EXPECT_FALSE(source->LoadState(cut));
}

TEST_F(GargoyleyTest, ABlockedBuiltWaypointIsDugAndOneUnderAStrikeMarkIsLeft)
{
    // Row 9: the gargoyle at column 3, a rock the colony built at column 4.
    world.GetCell(4, 9)->front = Index("rock");
    world.GetCell(4, 9)->flags = Gargoyley::kBuiltFlag;
    Gargoyley* gargoyle = Make(vec2i(3, 9));
    ASSERT_NE(gargoyle, nullptr);
    // The path is handed over directly, so the walk meets the blocked cell without a search that
    // might route around it.
    gargoyle->SetPath({vec2i(3, 9), vec2i(4, 9), vec2i(5, 9)}, vec2i(5, 9), AI::kArriveOnGoal, true);
    gargoyle->SetActivity(Gargoyley::kActivityFlyHome);
    gargoyle->SetStateRaw(AI::kStateWalking);
    gargoyle->Update(0.016f);
    ASSERT_NE(gargoyle->GetDigAbility(), nullptr);
    EXPECT_EQ(gargoyle->GetDigAbility()->GetTarget(), vec2i(4, 9));
    // The timer still holds its full value after the update, so it was set in this step and has
    // not yet begun to count down.
    EXPECT_FLOAT_EQ(gargoyle->GetDigRepathTimer(), Gargoyley::kDigRepath);

    // The same block under a strike mark: the gargoyle leaves the cell through the escape search.
    Gargoyley* second = Make(vec2i(3, 9));
    world.GetCell(4, 9)->flags = Gargoyley::kBuiltFlag | Gargoyley::kStrikeFlag;
    second->SetPath({vec2i(3, 9), vec2i(4, 9), vec2i(5, 9)}, vec2i(5, 9), AI::kArriveOnGoal, true);
    second->SetActivity(Gargoyley::kActivityFlyHome);
    second->SetStateRaw(AI::kStateWalking);
    second->Update(0.016f);
    EXPECT_EQ(second->GetActivity(), Gargoyley::kActivityEscape);
    // Escaping needs a new route, so the old path is given up and the gargoyle waits for the
    // search's answer.
    EXPECT_EQ(second->GetState(), AI::kStateWaitingForPath);
}
