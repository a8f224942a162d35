// Flies, little dragons and dragon eggs: flight areas and corners, the kill experience, the flies'
// record by version, the egg's stages, its hatching under the dragons' limit, truncated times and
// hidden cells.
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/DragonEgg.h"
#include "Source/Game/races/Flyes.h"
#include "Source/Game/races/LittleDragon.h"
#include "Source/Game/world/IColonyExperience.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Fixture that sets up the managers over a painted grid, with one fly kind, one little dragon kind
// and one egg item. Tests call Paint first and then Fly or Egg, since both place their entity in a
// grid cell.
class FlyesTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        GridTableTest::SetUp();
        Config::Instance()->workerruntotaltimelimit = 1000;
        new GameObjectManager();
        new CharLevels();
        // The gnat's radius of 3 and health of 2 are relied on by the tests below. The little
        // dragon has no home_center_radius.
        dir.Write("data/creatures.xml", R"(<creatures>
            <creature name="gnat"><params><ai value="Flyes"/><healt value="2"/><height value="10"/><width value="10"/>
              <walk_speed value="40"/><home_center_radius value="3"/></params></creature>
            <creature name="little_dragon"><params><ai value="little_dragon"/><healt value="20"/><height value="20"/>
              <width value="20"/></params></creature></creatures>)");
        // The time has a fraction on purpose: the stage test expects 90, not 90.7 or 91.
        dir.Write("data/items.xml", R"(<items><item name="egg" properties="dragon_egg,time=90.7" size="1"/></items>)");
        // The loader is released and made again only after both files are written, and the items
        // and creature kinds come after that.
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        world.LoadItems(String("data/items.xml"));
        MonstersManager::Instance();
        // A fixed seed makes the random draws, and so the flights, repeat from run to run.
        Random::Seed(5);
    }
    void TearDown() override
    {
        // The world's contents go first, while the managers made in SetUp still exist. Config and
        // the base fixture go last.
        world.ClearContents();
        PathSearchBudget::Reset();
        PathSearchBudget::Reset();
        MonstersManager::ReleaseInstance();
        CharLevels::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // Returns null when the creature made is not a Flyes, so callers assert on the result before
    // using it.
    Flyes* Fly(const vec2i& cell, const char* kind = "gnat")
    {
        return dynamic_cast<Flyes*>(MonstersManager::Instance()->CreateCreature(String(kind), cell, true, nullptr));
    }
    // The points of one finished free flight.
    std::vector<vec2i> Flight(Flyes& fly)
    {
        std::vector<vec2i> cells;
        // Drops any request and path left from an earlier flight, so that the points returned
        // belong to this one.
        fly.CancelRequests();
        fly.SetPath(nullptr);
        if (!fly.StartFlight())
            return cells;
        // Runs the search until its request is gone, at most 50 rounds, so a search that never
        // ends cannot hang the test.
        for (int i = 0; i < 50 && fly.FindRequest(&fly); ++i)
        {
            PathSearchBudget::Reset();
            // The qualified call runs only the path calculation and not the creature's own Update,
            // so the fly does not set off along the path before its points are read.
            fly.PathCalcContainer::Update();
        }
        if (fly.GetPath())
            for (const Ref<PathPoint>& point : fly.GetPath()->GetPoints())
                cells.push_back(point->Cell());
        return cells;
    }
    DragonEgg* Egg(const vec2i& cell)
    {
        return dynamic_cast<DragonEgg*>(
            world.CreateItemEntity(world.FindItem(HashString("egg")), CellPos{cell.x, cell.y}, nullptr, -1));
    }
};
} // namespace

TEST_F(FlyesTest, FlightsStayWithinTheHomeRadiusAndNeverCutACollidingCorner)
{
    // Of the '|' cells, only (10, 3) lies within 3 cells of the home at (8, 3); the other two are
    // at a squared distance of 20.
    Paint({"....................", "....|.......|.......", "....................", "..........|.........",
           "....................", "....................", "####################"});
    Flyes* fly = Fly(vec2i(8, 3));
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->GetHomeRadius(), 3);
    EXPECT_NE(fly->GetHeartSprite(), nullptr) << "its health bar's hearts";
    fly->SetHomeCentre(vec2i(8, 3));
    int flights = 0;
    for (int i = 0; i < 12; ++i)
    {
        const std::vector<vec2i> cells = Flight(*fly);
        // A refused or failed flight gives no points and a path of one point goes nowhere, so
        // neither counts as a flight.
        flights += cells.size() > 1 ? 1 : 0;
        for (size_t k = 0; k < cells.size(); ++k)
        {
            // Squared distances avoid a root: (10, 5) gives 4 + 4 = 8 and passes, (11, 4) gives 9
            // + 1 = 10 and fails.
            const int64_t dx = cells[k].x - 8, dy = cells[k].y - 3;
            EXPECT_LE(dx * dx + dy * dy, 9) << "cell " << cells[k].x << "," << cells[k].y;
            if (k == 0)
                continue;
            const vec2i& a = cells[k - 1];
            const vec2i& b = cells[k];
            if (a.x == b.x || a.y == b.y)
                continue;
            // A diagonal step passes two side cells, and both must be free. From (9, 3) to (10, 4)
            // they are (9, 4) and (10, 3), and the second holds a '|'.
            for (const vec2i& side : {vec2i(a.x, b.y), vec2i(b.x, a.y)})
            {
                EXPECT_FALSE(world.FrontBlockHasProperty(side.x, side.y, Prop_collide))
                    << "a diagonal past " << side.x << "," << side.y;
            }
        }
    }
    // Without this the test would pass even if no flight ever started, as the loops above would
    // have nothing to check.
    EXPECT_GT(flights, 0);
}

TEST_F(FlyesTest, AKilledFlyGivesKillExperienceOnceAndOneThatIsOnlyRemovedNone)
{
    // Records the colony's experience events.
    struct Log : IColonyExperience
    {
        void AddExperience(const char* command, int32_t value, float factor) override
        {
            (void)factor;
            events.emplace_back(command, value);
        }
        std::vector<std::pair<std::string, int32_t>> events;
    } log;
    IColonyExperience::Install(&log);
    Paint({"........", "........", "........", "########"});
    Flyes* killed = Fly(vec2i(2, 1));
    Flyes* removed = Fly(vec2i(6, 1));
    ASSERT_NE(killed, nullptr);
    ASSERT_NE(removed, nullptr);
    // Damage of 10 exceeds the gnat's health of 2. The other fly is put in the dead state
    // directly, with no damage done.
    killed->ApplyDamage(nullptr, 10.0f, 0);
    removed->SetState(Flyes::kStateDead);
    // Several updates give a dead fly the chance to report its death again, which the count of one
    // event rules out.
    for (int i = 0; i < 5; ++i)
    {
        killed->Update(0.1f);
        removed->Update(0.1f);
    }
    // The log is a local object, so its pointer is taken out before the assertions below, which
    // may return early.
    IColonyExperience::Install(nullptr);
    ASSERT_EQ(log.events.size(), 1u) << "the killed fly counts once, the one only taken away not at all";
    EXPECT_EQ(log.events[0].first, "kill_monster");
    EXPECT_EQ(log.events[0].second, -1);
}

TEST_F(FlyesTest, TheHomeCentreIsReadFromTheFilesThatHoldIt)
{
    Paint({"......", "......", "######"});
    // The cases sit on both sides of each boundary: 260 against 261, and kSmallCreatureRecords - 1
    // against kSmallCreatureRecords.
    struct Case
    {
        int version;
        bool centre;
    } cases[] = {{260, false},
                 {261, true},
                 {SaveVersion::kSmallCreatureRecordsMissing, false},
                 {SaveVersion::kSmallCreatureRecords - 1, false},
                 {SaveVersion::kSmallCreatureRecords, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Flyes::HasHomeCentre(c.version), c.centre) << c.version;
    Flyes* source = Fly(vec2i(2, 1));
    ASSERT_NE(source, nullptr);
    // Saving and loading again gives the same bytes.
    source->SetHomeCentre(vec2i(5, 1));
    testsupport::MemoryByteStream first, second;
    source->SaveState(first);
    first.Rewind();
    // Created at another cell and with a home other than (5, 1) set nowhere, so the values checked
    // below must come from the record.
    Flyes* again = Fly(vec2i(1, 1));
    ASSERT_TRUE(again->LoadState(first));
    EXPECT_EQ(again->GetHomeCentre(), vec2i(5, 1));
    again->SaveState(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());
    // A stream holding a single integer ends too early, and LoadState must report that by
    // returning false.
    testsupport::MemoryByteStream cut;
    FileUtils::WriteInt(cut, 1);
    cut.Rewind();
    EXPECT_FALSE(again->LoadState(cut));
}

TEST_F(FlyesTest, TheLittleDragonIsAFlyOfItsOwnWithItsLimit)
{
    Paint({"......", "......", "######"});
    auto* dragon = dynamic_cast<LittleDragon*>(Fly(vec2i(2, 1), "little_dragon"));
    ASSERT_NE(dragon, nullptr);
    EXPECT_EQ(dragon->GetTypeCode(), LittleDragon::kTypeLittleDragon);
    EXPECT_EQ(dragon->GetFlightDistance(), 10);
    struct Case
    {
        // The cases fit one dragon for each full 50 columns: 49 gives 0, 50 gives 1, 200 gives 4.
        // The level adds to that: 120 columns give 2, and level 7 raises it to 4, while level 2
        // adds nothing.
        int32_t width, level, limit;
    } cases[] = {{49, 2, 0}, {50, 2, 1}, {120, 7, 4}, {200, 0, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(LittleDragon::Limit(c.width, c.level), c.limit) << c.width << " " << c.level;
}

TEST_F(FlyesTest, EveryFreeFlightOfAnIdleLittleDragonEndsInTheOpenAir)
{
    // A tall open cave: flights that end in mid-air, far from any floor, are flights too.
    std::vector<std::string> rows(14, std::string(40, '.'));
    // Row 0 closes the cave above and rows 12 and 13 below, leaving rows 1 to 11 open. The dragon
    // starts at row 8, with three open rows beneath it.
    rows[0] = std::string(40, '#');
    rows[12] = std::string(40, '#');
    rows[13] = std::string(40, '#');
    Paint(rows);
    auto* dragon = dynamic_cast<LittleDragon*>(Fly(vec2i(20, 8), "little_dragon"));
    ASSERT_NE(dragon, nullptr);
    int flights = 0;
    for (int i = 0; i < 12; ++i)
    {
        const std::vector<vec2i> cells = Flight(*dragon);
        flights += cells.size() > 1 ? 1 : 0;
    }
    // All 12 attempts must succeed, where the gnat's test asks for only one.
    EXPECT_EQ(flights, 12);
}

TEST_F(FlyesTest, TheEggShowsItsStagesByThirdsOfItsTruncatedTime)
{
    struct Case
    {
        // A third of 90 s is 30 s: above 60 s left is stage 0, between 30 and 60 is stage 1, below
        // 30 is stage 2. Zero and negative times stay at the last stage.
        float left;
        int32_t stage;
    } cases[] = {{90.0f, 0}, {60.5f, 0}, {59.9f, 1}, {30.5f, 1}, {29.9f, 2}, {0.0f, 2}, {-3.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(DragonEgg::StageFor(c.left, 90.0f), c.stage) << c.left;
    // Stages count from 0 but their keys from 1.
    EXPECT_EQ(DragonEgg::StageKey(0), "stage1");
    EXPECT_EQ(DragonEgg::StageKey(2), "stage3");
    Paint({"......", "......", "######"});
    DragonEgg* egg = Egg(vec2i(2, 1));
    ASSERT_NE(egg, nullptr);
    EXPECT_FLOAT_EQ(egg->GetHatchTime(), 90.0f) << "a time of 90.7 counts whole seconds";
    EXPECT_FLOAT_EQ(egg->GetCountdown(), 90.0f);
}

TEST_F(FlyesTest, ARipeEggWaitsForRoomUnderTheDragonsLimitThenHatchesOnce)
{
    // 60 columns and colony level 0: one little dragon at a time.
    std::vector<std::string> rows(3, std::string(60, '.'));
    rows[2] = std::string(60, '#');
    Paint(rows);
    // This dragon takes the only place, as 60 columns allow 60 / 50 = 1.
    Creature* first = MonstersManager::Instance()->CreateCreature(String("little_dragon"), vec2i(10, 1), true, nullptr);
    ASSERT_NE(first, nullptr);
    DragonEgg* egg = Egg(vec2i(30, 1));
    ASSERT_NE(egg, nullptr);
    // This update uses up the whole 90 s but does not hatch the egg; the attempt comes with the
    // next one.
    egg->Update(90.0f);
    EXPECT_FALSE(egg->IsHatched()) << "still counting down";
    egg->Update(0.1f);
    EXPECT_FALSE(egg->IsHatched()) << "the limit is reached";
    EXPECT_FLOAT_EQ(egg->GetRetryTimer(), DragonEgg::kRetryTime);
    first->Die();
    egg->Update(4.0f);
    EXPECT_FALSE(egg->IsHatched()) << "the next attempt comes 5 s later";
    // 4 s and 1 s use up the 5 s wait, and the short update after them gives the egg a step with
    // the timer run out.
    egg->Update(1.0f);
    egg->Update(0.1f);
    EXPECT_TRUE(egg->IsHatched());
    // The 2 fits the dead first dragon, still in the manager's list, plus the hatched one. The egg
    // found room all the same, so the dead one does not fill the limit.
    EXPECT_EQ(MonstersManager::Instance()->CountCreaturesOfType(LittleDragon::kTypeLittleDragon), 2);
    EXPECT_FALSE(egg->IsRemoveMarked()) << "an egg in an open cell stays";
    // 100 s is longer than both the hatch time and the retry wait, so a second hatching would show
    // here.
    egg->Update(100.0f);
    EXPECT_EQ(MonstersManager::Instance()->CountCreaturesOfType(LittleDragon::kTypeLittleDragon), 2) << "once";
}

TEST_F(FlyesTest, AnEggHatchingInAHiddenCellLeavesPlay)
{
    std::vector<std::string> rows(3, std::string(60, '.'));
    rows[2] = std::string(60, '#');
    // The 'H' in the second layer marks column 2 of row 1, the cell the egg is laid in.
    Paint(rows, {std::string(60, '.'), "..H" + std::string(57, '.')});
    DragonEgg* egg = Egg(vec2i(2, 1));
    ASSERT_NE(egg, nullptr);
    egg->SetCountdown(0.0f);
    egg->Update(0.1f);
    EXPECT_TRUE(egg->IsHatched());
    EXPECT_TRUE(egg->IsRemoveMarked());
    EXPECT_EQ(world.GetFalling().FindFrom(CellPos{2, 2}), nullptr) << "its ground stays";
}

TEST_F(FlyesTest, TheEggsRecordKeepsItsCountdownAndHatchedFlag)
{
    Paint({"......", "......", "######"});
    DragonEgg* egg = Egg(vec2i(2, 1));
    ASSERT_NE(egg, nullptr);
    // 12.5 differs from the 90 s a new egg starts with, so the loaded egg cannot pass by keeping
    // its own countdown.
    egg->SetCountdown(12.5f);
    testsupport::MemoryByteStream first, second;
    egg->SaveState(first);
    first.Rewind();
    DragonEgg* again = Egg(vec2i(3, 1));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->LoadState(first));
    EXPECT_FLOAT_EQ(again->GetCountdown(), 12.5f);
    EXPECT_FALSE(again->IsHatched());
    // The shown stage is still -1 after loading, which is none of the stages 0 to 2.
    EXPECT_EQ(again->GetShownStage(), -1);
    again->SaveState(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());
    testsupport::MemoryByteStream cut;
    FileUtils::WriteFloat32(cut, 1.0f);
    cut.Rewind();
    EXPECT_FALSE(again->LoadState(cut));
}

// An egg hatching in an open cell sets the block it lay on to fall; a crash of the egg's cell
// destroys the egg and takes the egg's support flag off the cell below.
TEST_F(FlyesTest, AHatchedEggsGroundIsSetToFallAndACrashDestroysTheEgg)
{
    std::vector<std::string> rows(5, std::string(60, '.'));
    // Only row 2 is solid. Rows 3 and 4 are open, so the block under the egg has room to fall.
    rows[2] = std::string(60, '#');
    Paint(rows);
    DragonEgg* egg = Egg(vec2i(30, 1));
    ASSERT_NE(egg, nullptr);
    egg->SetCountdown(0.0f);
    egg->Update(0.1f);
    ASSERT_TRUE(egg->IsHatched());
    const WorldFallingBlock* fall = world.GetFalling().FindFrom(CellPos{30, 2});
    ASSERT_NE(fall, nullptr);
    EXPECT_EQ(fall->target.x, 30);
    // The target is the next cell down, row 3, although row 4 is open as well.
    EXPECT_EQ(fall->target.y, 3);
    EXPECT_EQ(fall->blockIndex, world.GetFrontBlockIndex(30, 2));

    DragonEgg* other = Egg(vec2i(10, 1));
    ASSERT_NE(other, nullptr);
    // The flag is set by hand, so the check after the crash does not depend on the egg having set
    // it.
    world.AssignCellFlags(10, 2, DragonEgg::kEggSupportFlag);
    // The crash hits the egg's own cell, (10, 1), while the flag to be cleared is on the cell
    // below, (10, 2).
    world.CrashBlock(10, 1, -1, 0, other->GetIdentifier(), false, false);
    EXPECT_TRUE(other->IsDestroyed());
    EXPECT_FALSE(world.TestCellFlags(10, 2, DragonEgg::kEggSupportFlag));
}
