// Steps of the dwarf's frame before and right after the movement base: the jetpack's flying flag,
// timed buffs running out and scaling the speed, attached auras running out, a lift ride, the
// reached shelter cell, a block the dwarf stands inside, the ladders of a dwarf with autoladders,
// the climbing speed, the panting of a long climb, and the stuck check.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class WorkerFrameStepsTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        // The grid's blocks again with a resource spring "s", and an item to wear.
        Resources(R"(<resource name="jetpack" class="item" properties="jetpack"/>
            <resource name="autoladders" class="item" properties="autoladders"/>)");
        dir.Write("data/items.xml", R"(<items><item name="worker_ladder" size="1,1" properties="ladder"/></items>)");
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="spring" properties="spawn_resource"/>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        legendFront['s'] = Index("spring");
        Config::Instance()->blocksize = 60;
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        dwarves.clear();
        Worker::SetScreenTestOverride(-1);
        Worker::ResetSpeechTimes();
        Helper::ReleaseInstance();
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
        dwarf.SetLadderClimbSpeed(100);
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    static std::unique_ptr<AffecterInterface> Buff(const char* name, float value, float seconds)
    {
        std::unique_ptr<AffecterInterface> affecter = CreateAffecter(HashName(name));
        affecter->Set(seconds);
        static_cast<AffecterValue<float>*>(affecter.get())->SetValue(value);
        return affecter;
    }
    void Walk(Worker& dwarf, const std::vector<CellPos>& cells)
    {
        std::vector<vec2i> points;
        for (const CellPos& c : cells)
            points.emplace_back(c.x, c.y);
        dwarf.SetPath(points, points.back(), AI::kArriveOnGoal, true);
        dwarf.SetPathIndex(1);
        dwarf.SetStateRaw(AI::kStateWalking);
    }

    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerFrameStepsTest, TheSpeedFollowsTheLoadTheActivityTheBuffsAndTheClimb)
{
    struct Case
    {
        const char* what;
        int32_t carried;
        int32_t activity;
        int32_t state;
        float beer;
        float speed;
    };
    const Case cases[] = {
        {"empty-handed", 0, Worker::kActivityNone, AI::kStateStanding, 0.0f, 1.0f},
        {"two loads", 2, Worker::kActivityNone, AI::kStateStanding, 0.0f, 0.8f},
        {"five loads weigh as three", 5, Worker::kActivityNone, AI::kStateStanding, 0.0f, 0.7f},
        {"a drink scales the load's pace", 2, Worker::kActivityNone, AI::kStateStanding, 1.5f, 1.2f},
        {"fleeing ignores the load", 5, Worker::kActivityFleeing, AI::kStateStanding, 0.0f, 1.5f},
        {"a climber without the skill climbs at its own pace", 3, Worker::kActivityNone, AI::kStateClimbing, 1.5f,
         1.0f},
    };
    Paint({"......", "......", "######"}, {}, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(At(2, 1));
        for (int32_t i = 0; i < c.carried; ++i)
            dwarf.GetCarried().push_back(0);
        if (c.beer > 0.0f)
            dwarf.AddAffecter(Buff("beer", c.beer, 30.0f));
        dwarf.SetActivity(c.activity);
        dwarf.SetStateRaw(c.state);
        dwarf.Update(0.01f);
        EXPECT_NEAR(dwarf.AI::GetSpeedFactor(), c.speed, 1e-4f);
    }
}

TEST_F(WorkerFrameStepsTest, TimedBuffsAndAurasRunOutWithTheFrames)
{
    Paint({"......", "......", "######"}, {}, 1);
    Worker& dwarf = Dwarf(At(2, 1));
    dwarf.AddAffecter(Buff("beer", 1.5f, 1.0f));
    dwarf.AddAffecter(Buff("damage", 2.0f, 3.0f));
    Worker::TimedEffectRecord aura;
    aura.remaining = 1.0f;
    dwarf.GetTimedEffects().push_back(aura);
    dwarf.Update(0.6f);
    EXPECT_TRUE(dwarf.HasAffecterNamed("beer"));
    EXPECT_EQ(dwarf.GetTimedEffects().size(), 1u);
    dwarf.Update(0.6f);
    EXPECT_FALSE(dwarf.HasAffecterNamed("beer")) << "the drink wore off";
    EXPECT_TRUE(dwarf.HasAffecterNamed("damage")) << "a longer buff stays";
    EXPECT_FLOAT_EQ(dwarf.GetAffecterSpeed(), 1.5f) << "the drink's last frame still counts";
    EXPECT_TRUE(dwarf.GetTimedEffects().empty()) << "the timed aura ran out";
    // An aura that does not run out goes once its effect has ended; without a playing effect
    // it has ended at once.
    aura.active = 0;
    aura.remaining = 100.0f;
    dwarf.GetTimedEffects().push_back(aura);
    dwarf.Update(0.01f);
    EXPECT_TRUE(dwarf.GetTimedEffects().empty());
}

// What the buffs do while they run, each stepped once a frame: healing spreads its amount over its
// time, frost slows like a drink slows the other way, armour divides the damage taken.
TEST_F(WorkerFrameStepsTest, HealingFrostAndArmourBuffsActOnTheDwarfOnceAFrame)
{
    Paint({"......", "......", "######"}, {}, 1);
    Worker& healed = Dwarf(At(1, 1));
    healed.SetHealth(50.0f, 100.0f);
    healed.AddAffecter(Buff("healt", 30.0f, 1.0f));
    healed.Update(0.25f);
    healed.Update(0.25f);
    EXPECT_NEAR(healed.GetHealth(), 65.0f, 1e-3f) << "half the time, half the amount";
    for (int i = 0; i < 4; ++i)
        healed.Update(0.25f);
    EXPECT_NEAR(healed.GetHealth(), 80.0f, 1e-3f) << "the whole amount, and no more after it ran out";
    EXPECT_FALSE(healed.HasAffecterNamed("healt"));

    Worker& cold = Dwarf(At(3, 1));
    cold.AddAffecter(Buff("frost", 0.5f, 10.0f));
    cold.AddAffecter(Buff("armor", 2.0f, 10.0f));
    for (int i = 0; i < 3; ++i)
        cold.Update(0.01f);
    EXPECT_FLOAT_EQ(cold.AI::GetSpeedFactor(), 0.5f) << "the frost's factor, not built up over frames";
    EXPECT_FLOAT_EQ(cold.GetDamageTakenFactor(), 0.5f);
    EXPECT_FLOAT_EQ(cold.ScaleIncomingDamage(10.0f), 5.0f);
}

TEST_F(WorkerFrameStepsTest, AJetpackFliesOnlyWhileTheDwarfMovesOrIsWalledInAndNotWhileFighting)
{
    struct Case
    {
        const char* what;
        bool jetpack;
        int32_t state;
        bool walledIn;
        bool flies;
    };
    const Case cases[] = {
        {"walking with a jetpack", true, AI::kStateWalking, false, true},
        {"climbing with a jetpack", true, AI::kStateClimbing, false, true},
        {"standing in the open", true, AI::kStateStanding, false, false},
        {"standing inside rock", true, AI::kStateStanding, true, true},
        {"fighting", true, AI::kStateAttacking, false, false},
        {"walking without a jetpack", false, AI::kStateWalking, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint({"......", "..#...", "######"}, {}, 1);
        Worker& dwarf = Dwarf(At(4, 1));
        // Walled in by the frame of another part (sand falling in, a block built over it).
        if (c.walledIn)
            dwarf.AI::SetCell(At(2, 1).x, At(2, 1).y);
        if (c.jetpack)
            dwarf.SetSlotItem(6, world.FindResourceIndex(HashString("jetpack")));
        ASSERT_EQ(dwarf.HasJetpack(), c.jetpack);
        dwarf.SetStateRaw(c.state);
        dwarf.Update(0.0f);
        EXPECT_EQ(dwarf.IsFlying(), c.flies);
    }
}

TEST_F(WorkerFrameStepsTest, ADwarfInsideABlockBreaksItUnlessItIsASpringOrADoor)
{
    struct Case
    {
        const char* what;
        const char* row;
        bool broken;
    };
    const Case cases[] = {
        {"rock", "..#...", true},
        {"a door", "..<...", false},
        {"a resource spring", "..s...", false},
        {"open air", "......", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint({"......", c.row, "######"}, {}, 1);
        const int16_t before = world.GetCell(At(2, 1).x, At(2, 1).y)->front;
        Worker& dwarf = Dwarf(At(4, 1));
        // Put there by the frame of another part (sand falling in, a block built over it).
        dwarf.AI::SetCell(At(2, 1).x, At(2, 1).y);
        dwarf.Update(0.01f);
        const int16_t after = world.GetCell(At(2, 1).x, At(2, 1).y)->front;
        EXPECT_EQ(after != before, c.broken);
    }
}

TEST_F(WorkerFrameStepsTest, AMovedDwarfHasLeftTheShelterCellItReached)
{
    Paint({"......", "......", "######"}, {}, 1);
    Worker& dwarf = Dwarf(At(2, 1));
    dwarf.SetReachedCell(At(2, 1));
    // Moving into another cell makes the reached cell no target.
    dwarf.AI::SetCell(At(3, 1).x, At(3, 1).y);
    dwarf.Update(0.01f);
    EXPECT_EQ(dwarf.GetReachedCell(), (CellPos{0, 0}));
}

TEST_F(WorkerFrameStepsTest, ALongClimbMakesTheDwarfPantUntilItStopsClimbing)
{
    // A back-wall column nine cells high beside a ladder of the same height.
    std::vector<std::string> rows(9, ".w.l.");
    rows.emplace_back("#####");
    Paint(rows, {}, 1);
    struct Case
    {
        const char* what;
        int32_t column;
        bool ladder;
    };
    const Case cases[] = {{"up a wall", 1, false}, {"up a ladder", 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker& dwarf = Dwarf(At(c.column, 8));
        std::vector<CellPos> path;
        for (int32_t y = 8; y >= 0; --y)
            path.push_back(At(c.column, y));
        // A walk order: an idle dwarf would stop walking after a moment.
        dwarf.SetActivity(Worker::kActivityWalkTo);
        Walk(dwarf, path);
        bool panted = false;
        int32_t most = 0;
        for (int32_t frame = 0;
             frame < 2000 && !(dwarf.GetOccupiedCell() == vec2i(At(c.column, 0).x, At(c.column, 0).y)); ++frame)
        {
            dwarf.Update(0.02f);
            panted = panted || dwarf.IsPanting();
            most = std::max(most, c.ladder ? dwarf.GetLadderSteps() : dwarf.GetWallSteps());
            EXPECT_EQ(c.ladder ? dwarf.GetWallSteps() : dwarf.GetLadderSteps(), 0);
        }
        // Five wall cells or ten ladder cells start the panting; eight ladder cells do not.
        EXPECT_GE(most, c.ladder ? 7 : 5);
        EXPECT_EQ(panted, !c.ladder);
        dwarf.SetStateRaw(AI::kStateStanding);
        dwarf.Update(0.02f);
        EXPECT_FALSE(dwarf.IsPanting());
        EXPECT_EQ(dwarf.GetWallSteps() + dwarf.GetLadderSteps(), 0);
    }
}

TEST_F(WorkerFrameStepsTest, AWalkerPressedAgainstAWallCallsItsStuckHandler)
{
    Paint({"..#...", "..#...", "######"}, {}, 1);
    Worker& dwarf = Dwarf(At(1, 1));
    Walk(dwarf, {At(1, 1), At(2, 1), At(3, 1)});
    ASSERT_EQ(dwarf.GetActivity(), Worker::kActivityNone);
    // The stuck handler of an idle dwarf makes it step out of its cell.
    for (int32_t frame = 0; frame < 40 && dwarf.GetActivity() != Worker::kActivityStepAside; ++frame)
        dwarf.Update(0.02f);
    EXPECT_EQ(dwarf.GetActivity(), Worker::kActivityStepAside);
}

TEST_F(WorkerFrameStepsTest, ASpeechBubbleFollowsTheDwarfWhileItIsOnScreen)
{
    Paint({"......", "......", "######"}, {}, 1);
    Worker& dwarf = Dwarf(At(2, 1));
    Worker::SetScreenTestOverride(1);
    dwarf.Say("SpeechFrameStepsTest");
    const int32_t bubble = dwarf.GetSpeechBubble();
    ASSERT_NE(bubble, -1);
    dwarf.AI::SetCell(At(4, 1).x, At(4, 1).y);
    dwarf.Update(0.01f);
    const HelpItem* hint = Helper::Instance()->Find(bubble);
    ASSERT_NE(hint, nullptr);
    // Where the dwarf stood before the movement base settled it on the floor.
    EXPECT_NEAR(hint->target.x, dwarf.GetExactPosition().x, 1.0f);
    EXPECT_NEAR(hint->target.y, dwarf.GetExactPosition().y, 1.0f);
    // Off screen the bubble goes.
    Worker::SetScreenTestOverride(0);
    dwarf.Update(0.01f);
    EXPECT_EQ(dwarf.GetSpeechBubble(), -1);
    EXPECT_EQ(Helper::Instance()->Find(bubble), nullptr);
}

TEST_F(WorkerFrameStepsTest, AutoladdersPlantALadderWhereTheDwarfClimbsAPlannedLadderPoint)
{
    // Column 2 is open air above the floor, column 3 has a back wall over a rock step at its foot,
    // column 4 a plank below free air.
    const std::vector<std::string> rows = {"...w..", "...w=.", "...w#.", "######"};
    struct Case
    {
        const char* what;
        int32_t column;
        int32_t next;
        bool autoladders;
        int32_t state;
        int32_t moveMode;
        bool permitted;
        bool marked;
        int32_t ladderRow;
    };
    const int32_t none = -1;
    const Case cases[] = {
        {"walking into open air", 2, 2, true, AI::kStateWalking, 0, true, true, 1},
        {"climbing into open air", 2, 2, true, AI::kStateClimbing, 0, true, true, 1},
        {"without autoladders", 2, 2, false, AI::kStateWalking, 0, true, true, none},
        {"climbing in another mode", 2, 2, true, AI::kStateClimbing, Worker::kMoveWall, true, true, none},
        {"climbing not permitted", 2, 2, true, AI::kStateWalking, 0, false, true, none},
        {"a path planned without ladders", 2, 2, true, AI::kStateWalking, 0, true, false, none},
        {"standing", 2, 2, true, AI::kStateStanding, 0, true, true, none},
        {"on a wall, heading for air", 3, 3, true, AI::kStateClimbing, 0, true, true, 1},
        {"on a wall, heading for a floor", 3, 4, true, AI::kStateClimbing, 0, true, true, none},
        {"in a plank below free air", 4, 4, true, AI::kStateWalking, 0, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The ladders of the case before go with the old grid.
        world.ClearContents();
        Paint(rows, {}, 1);
        Worker& dwarf = Dwarf(At(c.column, 1));
        if (c.autoladders)
            dwarf.SetSlotItem(2, world.FindResourceIndex(HashString("autoladders")));
        ASSERT_EQ(dwarf.HasAutoladders(), c.autoladders);
        dwarf.SetActivity(Worker::kActivityWalkTo);
        Walk(dwarf, {At(c.column, 1), At(c.next, c.next == c.column ? 0 : 1)});
        dwarf.GetPath()->GetLastPoint()->hold = c.marked ? 1 : 0;
        dwarf.SetStateRaw(c.state);
        dwarf.SetMoveModeRaw(c.moveMode);
        dwarf.SetClimbPermissions(c.permitted, true);
        // The frame before the dwarf moves: the ladder stands in its cell or the one above.
        dwarf.Update(0.0f);
        const std::vector<ItemEntity*> ladders = world.FindEntitiesByTemplate(HashString("worker_ladder"));
        if (c.ladderRow == none)
        {
            EXPECT_TRUE(ladders.empty());
            continue;
        }
        ASSERT_EQ(ladders.size(), 1u);
        const CellPos at = At(c.column, c.ladderRow);
        EXPECT_EQ(ladders.front()->GetCellPos(), vec2i(at.x, at.y));
        // The next frame finds it standing there and plants no second one.
        dwarf.SetStateRaw(c.state);
        dwarf.AI::SetCell(At(c.column, 1).x, At(c.column, 1).y);
        dwarf.Update(0.0f);
        EXPECT_EQ(world.FindEntitiesByTemplate(HashString("worker_ladder")).size(), 1u);
    }
}
