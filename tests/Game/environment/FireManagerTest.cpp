// The burning cells: what catches fire, what puts it out, when fires spread and burn out, the
// log's fire entry, the record indices after a removal, and the fire events the peers exchange.
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Random.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Rows = std::vector<std::string>;

// Lights cells in small painted grids, steps FireManager by hand and reads back burning cells,
// fire records and blocks. Paint builds the world and then the manager, so it comes before Fire()
// or Run(), and a test that paints repeatedly releases the manager between rounds. Each fire has a
// record in GetFires() and its cell stores that record's index, so removals are checked from both
// sides. The peers' tests also switch NetworkHelper's role, which is process-wide and reset in
// TearDown.
class FireManagerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        LevelPrism::ReleaseInstance();
        Random::Seed(3);
        Resources(R"(<resource name="stone"/>)");
        // wood and plain_wood both burn, but only wood's property names an effect. That difference
        // decides whether a start that is not forced takes hold. dust is what a burnt block turns
        // into.
        Blocks(R"(
            <block name="rock" resource="stone"/>
            <block name="wood" properties="fire=fire"/>
            <block name="plain_wood" properties="fire"/>
            <block name="sand" properties="can_fall"/>
            <block name="dust"/>
            <block name="table" through="true" properties="table,fire=fire"/>)");
        LoadResourcesAndBlocks();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        // The fires ask for these effects by name, so each gets a small file of its own in the
        // temporary directory.
        for (const char* name : {"fire", "fire_block", "fire_dust", "steam"})
        {
            particletest::EffectText effect;
            effect.systems[0].number = 2;
            dir.Write(std::string("gfx/particles/") + name + ".xml", effect.Text());
        }
        catalogue = std::make_unique<engParticleManager>();
        new Effecter();
        Effecter::Instance()->SetCatalogue(catalogue.get());
        new BlocksManager();
    }
    void TearDown() override
    {
        FireManager::ReleaseInstance();
        EventsManager::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        BlocksManager::ReleaseInstance();
        // Water keeps its own state for a world, so it is told to drop this one before the world
        // goes.
        Water::ForgetWorld(world);
        DynamicLighting::ReleaseInstance();
        Effecter::ReleaseInstance();
        // The Effecter was handed a bare pointer to the catalogue, so the catalogue may only go
        // once the Effecter has been released.
        catalogue.reset();
        // The role and the lists of sent events and messages are static; left alone, they would
        // carry over into the next test.
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        NetworkHelper::GetSentGameEvents().clear();
        NetworkHelper::GetSentMessages().clear();
        LevelPrism::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // "w" wood, "p" wood whose fire names no effect, "#" rock, "s" sand, "t" table, "B" a wooden
    // back wall, "." nothing, "1" to "5" fifths of water; then a new manager for the world.
    FireManager& Paint(const Rows& rows, float speed = 1.0f)
    {
        const int32_t height = static_cast<int32_t>(rows.size());
        // The width comes from the first row and the loop indexes each row up to it, so the rows
        // must be non-empty and equally long.
        const int32_t width = static_cast<int32_t>(rows[0].size());
        world.Create(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                // Flags such as kHidden influence whether a fire is logged, so cells start with
                // none and a test sets what it needs.
                cell->flags = 0;
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                const char* fronts[][2] = {
                    {"w", "wood"}, {"p", "plain_wood"}, {"#", "rock"}, {"s", "sand"}, {"t", "table"}};
                for (const auto& [key, name] : fronts)
                    if (c == key[0])
                        cell->front = static_cast<int16_t>(Block(name).id);
                if (c == 'B')
                    cell->back = static_cast<int16_t>(Block("wood").id);
                // Water fills the low bits, one per fifth: '3' gives (1 << 3) - 1 = 7.
                if (c >= '1' && c <= '5')
                    cell->water = static_cast<uint8_t>((1u << (c - '0')) - 1u);
            }
        // A level is written only for a speed other than 1. Otherwise a LevelConfig left from an
        // earlier round would stay in force, so tests that vary the speed release it each time.
        if (speed != 1.0f)
        {
            dir.Write("levels/fire.xml", "<level name=\"fire\"><params><fireSpreadingSpeed value=\"" +
                                             std::to_string(speed) + "\"/></params></level>");
            LevelConfig* level = new LevelConfig();
            level->ReadDescription(String("levels/fire.xml"));
        }
        // The level has to be in place by now, since the manager may read the speed while it is
        // constructed. Release it with ReleaseInstance, not through the returned reference.
        return *new FireManager();
    }
    FireManager& Fire() { return *FireManager::Instance(); }
    bool Burning(int32_t x, int32_t y) { return Fire().IsBurning(vec2i(x, y)); }
    // Runs the manager for the seconds in steps of at most a tenth of a second.
    void Run(float seconds)
    {
        // Repeated subtraction of 0.1 leaves a rounding remainder, so the loop stops slightly
        // above zero. Run(0.25f) takes steps of 0.1, 0.1 and 0.05; Run(0.0f) takes none.
        while (seconds > 1e-4f)
        {
            const float step = std::min(seconds, 0.1f);
            Fire().Update(step);
            seconds -= step;
        }
    }
    std::string Row(int32_t y)
    {
        std::string row;
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            row += Burning(x, y) ? '*' : '.';
        return row;
    }
    int32_t Id(const char* name) { return Block(name).id; }

    std::unique_ptr<engParticleManager> catalogue;
};

TEST_F(FireManagerTest, WhatCatchesFire)
{
    struct Case
    {
        const char* what;
        Rows rows;
        vec2i cell;
        bool forced;
        bool burns;
    };
    // Forcing a start replaces a missing effect with the plain one, even on rock, but it cannot
    // light an empty cell or one outside the grid.
    const Case cases[] = {
        {"wood", {"w", "#"}, {0, 0}, false, true},
        {"wood holding two fifths of water", {"w", "#"}, {0, 0}, false, true},
        {"an empty cell", {".", "#"}, {0, 0}, true, false},
        {"rock, not forced", {"#", "#"}, {0, 0}, false, false},
        {"rock, forced: the plain fire effect", {"#", "#"}, {0, 0}, true, true},
        {"a wooden back wall", {"B", "#"}, {0, 0}, false, true},
        {"a burnable block whose fire names no effect, not forced", {"p", "#"}, {0, 0}, false, false},
        {"a burnable block whose fire names no effect, forced: the plain effect", {"p", "#"}, {0, 0}, true, true},
        {"left of the grid", {"w", "#"}, {-1, 0}, true, false},
        {"below the grid", {"w", "#"}, {0, 2}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(c.rows);
        // Paint gives a cell either a block or water, so the water is added here, chosen by the
        // case's text. Rewording "two fifths" in the table would quietly turn this into a dry
        // case.
        if (std::string(c.what).find("two fifths") != std::string::npos)
            world.GetCell(0, 0)->water = 0x3;
        Fire().StartFire(c.cell, c.forced);
        EXPECT_EQ(Fire().IsBurning(c.cell), c.burns);
        EXPECT_EQ(Fire().GetFireCount(), c.burns ? 1 : 0);
        FireManager::ReleaseInstance();
    }
}

TEST_F(FireManagerTest, ThreeFifthsOfWaterKeepAFireOffAndTwoPutItOutWithSteam)
{
    Paint({"tt", "##"});
    world.GetCell(0, 0)->water = 0x7; // three fifths
    // Even a forced start is refused here, so the water rule ranks above forcing.
    Fire().StartFire(vec2i(0, 0), true);
    EXPECT_FALSE(Burning(0, 0));

    Fire().StartFire(vec2i(1, 0), false);
    ASSERT_TRUE(Burning(1, 0));
    Run(0.5f);                        // the first check ran at once and found no water
    world.GetCell(1, 0)->water = 0x3; // two fifths
    // This reaches 1.9 s after lighting, just short of the second check; the next 0.3 s carries it
    // past 2 s.
    Run(1.4f);
    EXPECT_TRUE(Burning(1, 0)) << "the next check comes 2 s after the last";
    Run(0.3f);
    EXPECT_FALSE(Burning(1, 0));
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{1, 0}), 0) << "the fire took two units of water";
    EXPECT_EQ(Fire().GetFireCount(), 0);
}

TEST_F(FireManagerTest, FiresWithoutABurnableFrontBlockEndAtTheNextCheck)
{
    Paint({"B#w", "###"});
    Fire().StartFire(vec2i(0, 0), false); // on a back wall
    Fire().StartFire(vec2i(1, 0), true);  // forced on rock
    Fire().StartFire(vec2i(2, 0), false);
    ASSERT_EQ(Fire().GetFireCount(), 3);
    Run(0.1f);
    // The fires on the back wall and on the rock took hold but do not outlive the first check,
    // because neither cell has a burnable front block.
    EXPECT_EQ(Row(0), "..*");
    // The wood was lit third and had index 2; with both earlier records gone it must have moved
    // down to 0.
    EXPECT_EQ(Fire().GetCell(vec2i(2, 0)).recordIndex, 0);
}

TEST_F(FireManagerTest, SpreadStepsComeEverySixtySecondsOverSpeedSinceTheManagerWasMade)
{
    struct Case
    {
        float speed;
        float lightAt;
        float firstSpread;
    };
    // The interval is 60 s divided by the speed and runs from the manager's creation, not from the
    // lighting. A fire lit at 50 s therefore spreads only 10 s later, and one lit at 10 s with
    // speed 4 spreads at 15 s.
    const Case cases[] = {{1.0f, 0.0f, 60.0f}, {1.0f, 50.0f, 60.0f}, {2.0f, 0.0f, 30.0f}, {4.0f, 10.0f, 15.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", lit at " + std::to_string(c.lightAt));
        Paint({"wwwww", "#####"}, c.speed);
        Run(c.lightAt);
        Fire().StartFire(vec2i(2, 0), false);
        // The run stops 0.05 s before the step and the next 0.1 s crosses it, which leaves room
        // for rounding in the summed frames.
        Run(c.firstSpread - c.lightAt - 0.05f);
        EXPECT_EQ(Row(0), "..*..");
        Run(0.1f);
        EXPECT_EQ(Row(0), ".***.") << "one step lights the neighbours only";
        // This ends 0.05 s before the second step. At speed 1 the four checks fall at 59.95,
        // 60.05, 119.95 and 120.05 s, all before a fire burns out at 180 s.
        Run(60.0f / c.speed - 0.1f);
        EXPECT_EQ(Row(0), ".***.");
        Run(0.1f);
        EXPECT_EQ(Row(0), "*****");
        FireManager::ReleaseInstance();
        // Without this a later round at speed 1 would keep the previous speed, because Paint
        // writes no level for it.
        LevelConfig::ReleaseInstance();
    }
}

TEST_F(FireManagerTest, ASpeedOfZeroOrBelowNeverSpreadsButStillBurnsOut)
{
    for (const float speed : {0.0f, -1.0f})
    {
        SCOPED_TRACE(speed);
        Paint({"www", "###"}, speed);
        Fire().StartFire(vec2i(1, 0), false);
        // A fire lasts 180 s: it still burns at 179 s and is gone at 180.1 s. Neither dividing by
        // zero nor a negative interval may set off a spread step on the way.
        Run(179.0f);
        EXPECT_EQ(Row(0), ".*.");
        Run(1.1f);
        EXPECT_EQ(Row(0), "...");
        EXPECT_EQ(world.GetFrontBlockIndex(1, 0), Id("dust"));
        FireManager::ReleaseInstance();
        LevelConfig::ReleaseInstance();
    }
}

TEST_F(FireManagerTest, AFireThatFoundNoNeighbourNeverSpreadsAgain)
{
    Paint({".w.", "###"});
    Fire().StartFire(vec2i(1, 0), false);
    Run(60.05f);
    // The step at 60 s found only empty cells beside the fire and marked the record as done.
    ASSERT_TRUE(Fire().GetFires()[0].spreadDone);
    // Fresh wood now stands next to the fire. Without the mark, the step at 120 s would light it
    // well before the fire ends.
    world.SetFrontBlock(0, 0, Id("wood"), false);
    Run(60.0f);
    EXPECT_EQ(Row(0), ".*.");
}

TEST_F(FireManagerTest, ASpreadStepSkipsWetNeighboursAndBlocksThatDoNotBurn)
{
    Paint({"#w3w", "wwww", "####"});
    // One letter cannot ask for both wood and water, so the wood is laid over the painted water by
    // hand.
    world.GetCell(2, 0)->front = static_cast<int16_t>(Id("wood"));
    world.GetCell(2, 0)->water = 0x7; // wood under three fifths of water
    Fire().StartFire(vec2i(1, 1), false);
    Run(60.05f);
    // Lit are the cells above, left and right of (1, 1). The rock at (0, 0) and the wet wood at
    // (2, 0) touch it only at a corner and stay unlit, and column 3 is two cells away.
    EXPECT_EQ(Row(0), ".*..");
    EXPECT_EQ(Row(1), "***.");
}

TEST_F(FireManagerTest, ABurntBlockLeavesDustOnAFloorAndNothingOverAGap)
{
    // The left block stands on rock and the right one over an empty cell. The gap between them
    // keeps the spread steps from adding fires, so the count of two below is exact.
    Paint({"w.w", "#.."});
    Fire().StartFire(vec2i(0, 0), false);
    Fire().StartFire(vec2i(2, 0), false);
    Run(179.05f);
    EXPECT_TRUE(Fire().GetFires()[0].dustShown) << "the dust shows a second before the end";
    EXPECT_EQ(Fire().GetFireCount(), 2);
    Run(1.1f);
    EXPECT_EQ(Fire().GetFireCount(), 0);
    EXPECT_EQ(world.GetFrontBlockIndex(0, 0), Id("dust"));
    EXPECT_EQ(world.GetFrontBlockIndex(2, 0), -1);
}

TEST_F(FireManagerTest, AllFiresBurningOutInOneUpdateLeaveTheTablesConsistent)
{
    // Speed 0 rules out spreading, so a cell that was put out cannot be lit again by its
    // neighbour.
    Paint({"wwwwwwww", "########"}, 0.0f);
    for (int32_t x = 0; x < 8; ++x)
        Fire().StartFire(vec2i(x, 0), false);
    // SetTimeLeft takes a record index. The fires were lit from left to right, so record i is the
    // fire in column i, and each second one ends within the same update.
    for (int32_t i = 0; i < 8; i += 2)
        Fire().SetTimeLeft(i, 0.05f);
    Run(0.1f);
    EXPECT_EQ(Row(0), ".*.*.*.*");
    ASSERT_EQ(Fire().GetFires().size(), 4u) << "the records put out are gone after the update";
    // The survivors in columns 1, 3, 5 and 7 close up to indices 0 to 3. A stale index here would
    // make later calls act on the wrong fire.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Fire().GetCell(vec2i(2 * i + 1, 0)).recordIndex, i);
}

TEST_F(FireManagerTest, StopFireReindexesTheLaterRecords)
{
    Paint({"www", "###"});
    for (int32_t x = 0; x < 3; ++x)
        Fire().StartFire(vec2i(x, 0), false);
    // The records are 0 to 2, so -1 and 3 lie just outside at either end and must leave the fires
    // as they are.
    EXPECT_EQ(Fire().StopFire(-1), 0);
    EXPECT_EQ(Fire().StopFire(3), 3);
    EXPECT_EQ(Fire().StopFire(0), 2);
    EXPECT_FALSE(Burning(0, 0));
    // Removing record 0 moves the others down by one, and their cells must follow. A cell without
    // a fire holds -1.
    EXPECT_EQ(Fire().GetCell(vec2i(1, 0)).recordIndex, 0);
    EXPECT_EQ(Fire().GetCell(vec2i(2, 0)).recordIndex, 1);
    EXPECT_EQ(Fire().GetCell(vec2i(0, 0)).recordIndex, -1);
}

TEST_F(FireManagerTest, TheLogHearsOfAFireOnABuiltBlockAtMostOnceAMinute)
{
    struct Case
    {
        const char* what;
        uint16_t flags;
        bool listed;
    };
    const Case cases[] = {{"built", CellFlags::kBuilt, true},
                          {"not built", 0, false},
                          {"built but hidden", CellFlags::kBuilt | CellFlags::kHidden, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new log for each round lets the counts below start from zero.
        new EventsManager();
        Paint({"www", "###"}, 0.0f);
        world.GetCell(0, 0)->flags = c.flags;
        // The second cell is built and visible in each round, so only the cooldown can keep its
        // fire out of the log.
        world.GetCell(1, 0)->flags = CellFlags::kBuilt;
        Fire().StartFire(vec2i(0, 0), false);
        EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), c.listed ? 1u : 0u);
        EXPECT_EQ(Fire().GetNotifyCooldown(), 60.0f) << "the cooldown restarts either way";
        Fire().StartFire(vec2i(1, 0), false);
        EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), c.listed ? 1u : 0u);
        // Half a second more than the cooldown, and well short of the 180 s after which the fires
        // would end by themselves.
        Run(60.5f);
        // Record 1 is the fire in column 1. It has to go out first, or the next call would meet a
        // cell that already burns and start nothing new.
        Fire().StopFire(1);
        Fire().StartFire(vec2i(1, 0), false);
        EXPECT_EQ(EventsManager::Instance()->GetEvents().size(), c.listed ? 2u : 1u);
        // Calling back() on an empty vector is undefined, so a failed count above must not turn
        // into a crash here.
        if (!EventsManager::Instance()->GetEvents().empty())
        {
            EXPECT_EQ(EventsManager::Instance()->GetEvents().back()->GetKind(), FireManager::kNotificationKind);
        }
        FireManager::ReleaseInstance();
        EventsManager::ReleaseInstance();
        LevelConfig::ReleaseInstance();
    }
}

// ---- The peers ----

std::vector<uint8_t> Message(int32_t code, float x, float y, float value)
{
    // WriteGameEvent fills a buffer the caller provides, so the vector gets the full message size
    // first.
    std::vector<uint8_t> bytes(FireManager::kGameEventMessageSize);
    FireManager::WriteGameEvent(FireManager::GameEvent{code, x, y, value}, bytes.data());
    return bytes;
}

TEST_F(FireManagerTest, AReceivedFireEventIsCheckedBeforeItIsApplied)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
        bool burns;
    };
    std::vector<uint8_t> shortMessage = Message(11, 1, 0, 0);
    // A single missing byte is enough for the size check to refuse the message.
    shortMessage.pop_back();
    std::vector<uint8_t> otherId = Message(11, 1, 0, 0);
    // The first byte says which message this is; the rest stays a valid fire start, so only that
    // byte can cause the refusal.
    otherId[0] = 41;
    // Accepted means the message was well formed, not that a fire came of it: a start on rock or
    // outside the grid is accepted and lights nothing. The value says whether the start is forced,
    // and each non-zero number tried counts as yes. The far-away cell uses finite floats beyond
    // the range of a 32-bit integer, so they pass the number check and must be bounded before
    // conversion.
    const Case cases[] = {
        {"a start", Message(11, 1, 0, 0), true, true},
        {"a forced start on rock", Message(11, 0, 1, 1), true, true},
        {"a start on rock, not forced", Message(11, 0, 1, 0), true, false},
        {"a transfer's start with any other value", Message(11, 0, 1, 7), true, true},
        {"a short message", shortMessage, false, false},
        {"another message", otherId, false, false},
        {"a code that is not the fire's", Message(6, 1, 0, 0), false, false},
        {"x not a number", Message(11, nan, 0, 0), false, false},
        {"y infinite", Message(11, 1, inf, 0), false, false},
        {"value not a number", Message(11, 1, 0, nan), false, false},
        {"a cell outside the grid", Message(11, 40, 0, 1), true, false},
        {"a far-away cell", Message(11, -3e38f, 3e38f, 1), true, false},
    };
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint({"www", "###"});
        EXPECT_EQ(Fire().ApplyGameEventMessage(c.bytes.data(), c.bytes.size()), c.accepted);
        EXPECT_EQ(Fire().GetFireCount(), c.burns ? 1 : 0);
        FireManager::ReleaseInstance();
    }
    EXPECT_TRUE(NetworkHelper::GetSentGameEvents().empty()) << "a received event is not sent on";
}

TEST_F(FireManagerTest, TheHostsEventsPutOutAndBurnOutOnAJoinedPlayer)
{
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    Paint({"www", "###"});
    for (int32_t x = 0; x < 3; ++x)
        Fire().StartFire(vec2i(x, 0), false);
    // Alone, these fires would have burnt out at 180 s. On a joined player they neither end nor
    // leave dust however long the manager runs.
    Run(200.0f);
    EXPECT_EQ(Row(0), "***") << "a joined player's fires live only through the host's messages";
    // Of the three codes only 13 burns the block up; 12 and 14 end the fire and leave the wood
    // standing.
    for (const auto& [code, x] : {std::pair{12, 0}, std::pair{13, 1}, std::pair{14, 2}})
    {
        const std::vector<uint8_t> bytes = Message(code, static_cast<float>(x), 0, 0);
        EXPECT_TRUE(Fire().ApplyGameEventMessage(bytes.data(), bytes.size()));
    }
    EXPECT_EQ(Row(0), "...");
    EXPECT_EQ(world.GetFrontBlockIndex(0, 0), Id("wood"));
    EXPECT_EQ(world.GetFrontBlockIndex(1, 0), Id("dust")) << "burnt out";
    EXPECT_EQ(world.GetFrontBlockIndex(2, 0), Id("wood"));
}

TEST_F(FireManagerTest, TheWorldTransferNamesEveryBurningCellAsAForcedStart)
{
    Paint({"www", "###"});
    // The right cell is lit first on purpose: the events follow the order of the records, not of
    // the columns.
    Fire().StartFire(vec2i(2, 0), false);
    Fire().StartFire(vec2i(0, 0), false);
    std::vector<FireManager::GameEvent> events;
    Fire().AppendWorldEvents(events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, FireManager::kEventStart);
    EXPECT_EQ(events[0].x, 2.0f);
    EXPECT_EQ(events[1].x, 0.0f);
    // A non-zero value marks the start as forced, so the receiver also lights a fire that an
    // ordinary start would refuse, such as one on rock.
    EXPECT_NE(events[1].value, 0.0f);
}
} // namespace

TEST_F(FireManagerTest, IsBurningAgreesWithTheCellsWhereverFiresStartAndEnd)
{
    Paint({"w.....w", ".......", "w.....w", "#######"}, 0.0f);
    // Compares the answer of IsBurning with the flag of the cell itself. The scan goes one cell
    // past the grid on each side, where both must still agree.
    const auto agrees = [this](const char* when) {
        for (int32_t y = -1; y <= world.GetHeight(); ++y)
            for (int32_t x = -1; x <= world.GetWidth(); ++x)
                EXPECT_EQ(Burning(x, y), Fire().GetCell(vec2i(x, y)).burning) << when << " at " << x << "," << y;
    };
    agrees("before any fire");
    // The fires stand in opposite corners, so the cells between them have to answer no while both
    // ends answer yes.
    Fire().StartFire(vec2i(0, 0), false);
    Fire().StartFire(vec2i(6, 2), false);
    EXPECT_TRUE(Burning(0, 0));
    EXPECT_TRUE(Burning(6, 2));
    agrees("with two fires");
    // Both fires run out in the same update, which takes the manager back to having none.
    Fire().SetTimeLeft(0, 0.05f);
    Fire().SetTimeLeft(1, 0.05f);
    Run(0.1f);
    EXPECT_EQ(Fire().GetFireCount(), 0);
    agrees("after all burnt out");
    // The tools' way and a new start, far apart, after the manager had no fire left.
    Fire().SetBurning(CellPos{6, 0}, true);
    EXPECT_TRUE(Burning(6, 0));
    Fire().StartFire(vec2i(0, 2), false);
    EXPECT_TRUE(Burning(0, 2));
    agrees("with fires lit again");
    // Extinguish takes the cell, unlike StopFire, which takes a record index. The fire in the far
    // corner must survive it.
    Fire().Extinguish(vec2i(6, 0));
    EXPECT_FALSE(Burning(6, 0));
    EXPECT_TRUE(Burning(0, 2));
    agrees("after one was put out");
}
