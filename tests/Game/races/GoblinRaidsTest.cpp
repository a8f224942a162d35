// The goblin raids: band sizes by the living dwarves, the level gate, the first second of a day,
// the killed band's wait, raid and retreat by the threatening dwarves, camp sites and the
// levelling fallback, the raids' block in every loot layout and by version; the goblin's orders,
// theft, bag drops, kill count, climbing and record; the camp's hit count, drops and record; the
// shaman's camp, facing and flight.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/races/Goblin.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/races/GoblinShaman.h"
#include "Source/Game/races/GoblinsCampEntity.h"
#include "Source/Game/races/VivernBoss.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// Stands in for the colony around the raids: it records drops, thefts and tutorials, and supplies
// the level and the list of dwarves. The members are static so that hooks without captures can
// reach them, which is why SetUp has to clear them for every test.
struct FakeRaidWorld
{
    static inline std::vector<std::pair<vec2i, int32_t>> dropped;
    static inline std::vector<int32_t> taken;
    static inline int32_t level = 1;
    static inline std::vector<Worker*> dwarves;
    static inline std::vector<std::string> tutorials;
};

// The fixture builds flat land 60 columns wide with home in the middle, and replaces the colony's
// services with the recorders of FakeRaidWorld. Tests mostly set the commander's timer, state or
// band by hand and run one Update, so that a single decision is seen at a time. Raid parameters,
// commander, services and achievement progress are shared by the process, and both SetUp and
// TearDown take care of them.
class GoblinRaidsTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        PathSearchBudget::Reset();
        Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/><resource name="wood"/>
                     <resource name="crystal" properties="magic"/>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        // Ground from row 10 down.
        std::vector<std::string> rows(20, std::string(60, '.'));
        for (size_t y = 10; y < rows.size(); ++y)
            rows[y] = std::string(60, '#');
        Paint(rows);
        // Row 9 is the open row just above the ground, where creatures and camps stand. Home at
        // column 30 leaves room for camp sites on both sides.
        world.SetStartCell(CellPos{30, 9});
        CurrentWorld = &world;
        // The tests derive their numbers from here: a quarter of 40 health is 10, the wait time is
        // 12 seconds, and the tour distance rounds to 3 and 6.
        Creatures(R"(
            <creature name="goblin"><params><ai value="goblin"/><healt value="40"/><height value="30"/>
                <width value="30"/><radius value="8"/><attack_healt value="25"/><camp_fight_radius value="5"/>
                <wait_time value="12"/><tour_distance value="2.5-6.4"/></params></creature>
            <creature name="goblin_shaman"><params><ai value="goblin_shaman"/><healt value="40"/><radius value="6"/>
                <height value="30"/><width value="30"/>
                <camp_radius value="4"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        dir.Write("data/items.xml", R"(<items><item name="goblin_camp" size="3,2" properties="goblins_camp,healt=80">
            <params><param name="healt" value="80"/></params></item></items>)");
        world.LoadItems(String("data/items.xml"));
        // Keeps the global block size equal to the cell size of the test world, so that code using
        // either one gets the same geometry.
        Config::Instance()->blocksize = world.GetCellSize();
        EnemyManager::Instance();
        MonstersManager::Instance();
        Random::Seed(5);
        std::srand(5);
        s_living = 1;
        Monster::SetLivingDwarvesSource([] { return s_living; });
        // Copies the real hooks before the reference below changes the shared object in place;
        // TearDown puts the copy back.
        m_saved = FrostlingWorld::Get();
        FrostlingWorld& fake = FrostlingWorld::Get();
        fake.dropAtCell = [](const vec2i& cell, int32_t resource) {
            FakeRaidWorld::dropped.emplace_back(cell, resource);
        };
        // Answers true as if the unit had been taken but lowers no stock itself, so a stocked
        // resource can still be found by a later theft.
        fake.takeFromStock = [](int32_t resource) {
            FakeRaidWorld::taken.push_back(resource);
            return true;
        };
        fake.colonyLevel = [] { return FakeRaidWorld::level; };
        FakeRaidWorld::dropped.clear();
        FakeRaidWorld::taken.clear();
        FakeRaidWorld::level = 1;
        FakeRaidWorld::dwarves.clear();
        FakeRaidWorld::tutorials.clear();
        GoblinCommander::SetDwarvesSource([](std::vector<Worker*>& out) { out = FakeRaidWorld::dwarves; });
        m_savedWaves = MonstersWaves::GetServices();
        MonstersWaves::GetServices().showTutorial = [](const char* name) { FakeRaidWorld::tutorials.push_back(name); };
        // The parameters are kept apart from the commander's instance, so both have to be reset:
        // releasing the instance alone would leave changed parameters behind.
        GoblinCommander::Params() = GoblinRaidParams();
        GoblinCommander::ReleaseInstance();
        StoreAchievements::ResetProgress();
    }
    void TearDown() override
    {
        GoblinCommander::ReleaseInstance();
        GoblinCommander::Params() = GoblinRaidParams();
        GoblinCommander::SetCampDistance(GoblinCommander::kDefaultCampDistance);
        GoblinCommander::SetDwarvesSource(nullptr);
        MonstersWaves::GetServices() = m_savedWaves;
        FrostlingWorld::Get() = m_saved;
        Monster::SetLivingDwarvesSource(nullptr);
        StoreAchievements::ResetProgress();
        // The dwarves go after the commander but before the enemy manager and the world, so their
        // destructors run while both still exist.
        m_dwarves.clear();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        PathSearchBudget::Reset();
        CreatureWorldTest::TearDown();
    }
    // Asks for the instance on every call, so a test may release the commander and go on with a
    // fresh one without holding a stale reference.
    GoblinCommander& Commander() { return *GoblinCommander::Instance(); }
    // Goes through the manager, so the goblin is on the creature list that LiveGoblins and the
    // commander's tests read. The result is null if the kind does not make a Goblin, hence the
    // checks in the tests.
    Goblin* MakeGoblin(const vec2i& cell)
    {
        auto* goblin =
            dynamic_cast<Goblin*>(MonstersManager::Instance()->CreateCreature(String("goblin"), cell, false, nullptr));
        m_objects->FlushPending();
        return goblin;
    }
    // The fixture owns the dwarf, while FakeRaidWorld holds a plain pointer to it. Clearing
    // FakeRaidWorld's list therefore takes the dwarf out of the commander's sight but leaves it
    // alive until TearDown.
    Worker* Dwarf(const vec2i& cell)
    {
        m_dwarves.push_back(std::make_unique<Worker>());
        m_dwarves.back()->SetCell(cell.x, cell.y);
        m_dwarves.back()->SetTypeCode(1);
        FakeRaidWorld::dwarves.push_back(m_dwarves.back().get());
        return m_dwarves.back().get();
    }
    GoblinsCampEntity* Camp(const vec2i& cell)
    {
        auto* camp = dynamic_cast<GoblinsCampEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("goblin_camp")), CellPos{cell.x, cell.y}, nullptr, -1));
        m_objects->FlushPending();
        return camp;
    }
    int32_t Resource(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // Creatures that are gone may still be on the list, so they are left out of the count.
    size_t LiveGoblins() const
    {
        size_t count = 0;
        for (Creature* creature : MonstersManager::Instance()->GetCreatures())
            count += dynamic_cast<Goblin*>(creature) && !creature->IsGone() ? 1 : 0;
        return count;
    }

    FrostlingWorld m_saved;
    MonstersWaves::Services m_savedWaves;
    std::vector<std::unique_ptr<Worker>> m_dwarves;
    static inline int32_t s_living = 1;
};
} // namespace

// The shipped creature file holds a raider kind and a spawn element both named "goblin": the spawn
// tables take the raid values from the spawn element, and the raider kind (with the kinds that
// inherit it) keeps its own values.
TEST_F(GoblinRaidsTest, TheShippedSpawnElementGivesTheRaidValuesBesideTheRaiderKindOfTheSameName)
{
    EnterShippedContent();
    // The loader still holds the fixture's small files; releasing it makes the next Instance start
    // anew, with the shipped content in place.
    XmlLoader::ReleaseInstance();
    XmlLoader* loader = XmlLoader::Instance();
    MonstersManager::Instance()->LoadSpawnTables();
    const GoblinRaidParams& params = GoblinCommander::Params();
    EXPECT_EQ(params.level, 3);
    EXPECT_EQ(params.spawnCount, 100);
    EXPECT_EQ(params.distance, 20);
    EXPECT_EQ(params.successRaidDays, 1);
    EXPECT_EQ(params.killedRaidDays, 2);
    EXPECT_EQ(params.raidDaysMin, 1);
    EXPECT_EQ(params.raidDaysMax, 2);

    struct Case
    {
        const char* kind;
        int healt;
    };
    // The last two are kinds of their own that must still show the raider's ai, attack and speed
    // values. Only the health differs, 30 for the vivern escort.
    for (const Case& c : {Case{"goblin", 40}, Case{"goblin_elf", 40}, Case{"vivern_escort", 30}})
    {
        SCOPED_TRACE(c.kind);
        const TiXmlElement* kind = loader->creatureIndex[HashString(c.kind)];
        ASSERT_NE(kind, nullptr);
        const TiXmlElement* values = kind->FirstChildElement("params");
        ASSERT_NE(values, nullptr);
        // A missing element or attribute becomes an empty text, so the comparison fails with a
        // readable message instead of building a string from null.
        const auto value = [values](const char* key) {
            const TiXmlElement* entry = values->FirstChildElement(key);
            const char* text = entry ? entry->Attribute("value") : nullptr;
            return std::string(text ? text : "");
        };
        EXPECT_EQ(value("ai"), "goblin");
        EXPECT_EQ(value("healt"), std::to_string(c.healt));
        EXPECT_EQ(value("attack_healt"), "30");
        EXPECT_EQ(value("walk_speed"), "70");
    }
}

TEST_F(GoblinRaidsTest, ANewBandHasSpawnCountGoblinsPerHundredLivingDwarves)
{
    // The camp must stand before the first update, which then goes on to gather a band instead of
    // looking for a site.
    ASSERT_NE(Camp(vec2i(10, 9)), nullptr);
    const struct
    {
        int32_t dwarves;
        int32_t spawnCount;
        // The product is divided by 100 and cut down: 3 x 50 gives 1, 7 x 30 gives 2, and 1 x 50
        // gives no goblin at all.
        size_t band;
    } cases[] = {{3, 50, 1}, {1, 50, 0}, {40, 50, 20}, {4, 100, 4}, {7, 30, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dwarves);
        // Takes away the goblins of the previous case, so that LiveGoblins counts this band alone.
        MonstersManager::Instance()->RemoveAllMonsters();
        m_objects->FlushPending();
        Commander().Reset();
        GoblinCommander::Params().spawnCount = c.spawnCount;
        s_living = c.dwarves;
        Commander().Update(0.1f);
        EXPECT_EQ(Commander().GetBandSize(), c.band);
        EXPECT_EQ(LiveGoblins(), c.band);
        // The same short wait follows a band of any size, an empty one included, and the raid does
        // not start in the frame that makes the band.
        EXPECT_FLOAT_EQ(Commander().GetTimer(), GoblinCommander::kRetrySeconds);
        EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Wait);
    }
    // With a band the next run-out sends it on a raid.
    Commander().SetTimer(0.0f);
    Commander().Update(0.1f);
    EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Raid);
    EXPECT_EQ(Commander().GetBandMember(0)->GetActivity(), Goblin::kActivityRaid);
}

TEST_F(GoblinRaidsTest, BelowTheLevelTheCommanderNeitherCountsDownNorPlacesACamp)
{
    GoblinCommander::Params().level = 3;
    FakeRaidWorld::level = 2;
    Commander().SetTimer(50.0f);
    Commander().Update(10.0f);
    EXPECT_FLOAT_EQ(Commander().GetTimer(), 50.0f);
    EXPECT_FALSE(Commander().IsCampAllowed()) << "not even the day's start counts";
    EXPECT_FLOAT_EQ(Commander().GetCheckTimer(), -10.0f) << "only the check timer runs";
    FakeRaidWorld::level = 3;
    // A level equal to the required one is enough. Only this second update of 10 seconds is taken
    // from the 50, which proves that the first one was not counted late.
    Commander().Update(10.0f);
    EXPECT_FLOAT_EQ(Commander().GetTimer(), 40.0f);
}

TEST_F(GoblinRaidsTest, OnlyTheFirstSecondOfADayAllowsTheCampAndNoDwarfMayStandAtHome)
{
    const struct
    {
        int32_t phase;
        float spent;
        // The limit is strict: 0.9 seconds into phase 0 still counts and exactly 1.0 does not. The
        // last case is early enough but in the wrong phase.
        bool allowed;
    } cases[] = {{0, 0.0f, true}, {0, 0.9f, true}, {0, 1.0f, false}, {2, 0.2f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spent);
        // A new commander for each case, so that an allowance given by an earlier one cannot make
        // this one pass.
        GoblinCommander::ReleaseInstance();
        world.SetDayPhase(c.phase);
        world.GetRunningState().phaseTimer = c.spent;
        // A long timer keeps this update from running out and acting on the allowance before it is
        // checked.
        Commander().SetTimer(100.0f);
        Commander().Update(0.01f);
        EXPECT_EQ(Commander().IsCampAllowed(), c.allowed);
    }
    // Placing: without the allowance nothing happens; a dwarf at home delays by 5 seconds.
    GoblinCommander::ReleaseInstance();
    Commander().PlaceCamp();
    // Cell (0, 0) means that there is no camp.
    EXPECT_EQ(Commander().GetCampCell(), vec2i(0, 0));
    Commander().SetCampAllowed(true);
    // Three columns from home still counts as being at home.
    Dwarf(vec2i(33, 9));
    Commander().PlaceCamp();
    EXPECT_EQ(Commander().GetCampCell(), vec2i(0, 0));
    EXPECT_FLOAT_EQ(Commander().GetTimer(), GoblinCommander::kRetrySeconds);
    // Away from home the camp stands on a site with its shaman.
    FakeRaidWorld::dwarves.clear();
    // With a distance of 5 there are sites on both sides of column 30, so the test checks the
    // distance and the row, not one fixed column.
    GoblinCommander::Params().distance = 5;
    Commander().PlaceCamp();
    const vec2i camp = Commander().GetCampCell();
    ASSERT_NE(camp, vec2i(0, 0));
    EXPECT_EQ(camp.y, 9);
    EXPECT_GE(std::abs(camp.x - 30), 5);
    ASSERT_NE(GoblinCommander::FindCamp(), nullptr);
    EXPECT_EQ(GoblinCommander::FindCamp()->GetCellPos(), camp);
    size_t shamans = 0;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        shamans += dynamic_cast<GoblinShaman*>(creature) && creature->GetCell() == camp ? 1 : 0;
    // Placing the camp also makes its shaman, exactly one, on the camp's own cell.
    EXPECT_EQ(shamans, 1u);
}

TEST_F(GoblinRaidsTest, AFallenBandWaitsTheKilledRaidDaysNotTheRunningWait)
{
    GoblinCommander::Params().killedRaidDays = 2;
    Camp(vec2i(10, 9));
    Goblin* goblin = MakeGoblin(vec2i(10, 9));
    ASSERT_NE(goblin, nullptr);
    // The goblin joins the band by hand, so the commander sees a band that existed and then fell,
    // not one that was never gathered.
    Commander().AddToBand(goblin);
    Commander().SetRaidState(GoblinRaidState::Wait);
    Commander().SetTimer(90.0f);
    // Sets the dead state directly without calling Die, so the commander has to notice the loss
    // from the state when it goes through its band.
    goblin->SetStateRaw(Activities::kStateDead);
    Commander().Update(0.5f);
    EXPECT_EQ(Commander().GetBandSize(), 0u);
    EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Wait);
    // 2 days of 400 + 100 + 2 x 50 seconds, less the frame.
    EXPECT_FLOAT_EQ(Commander().GetTimer(), 1200.0f - 0.5f);
}

// With a band of one, a single threatening dwarf is already as many as the goblins. The cases move
// that dwarf around the goblin at (20, 9) to mark out which cells count as a threat.
TEST_F(GoblinRaidsTest, ARaidTurnsToRetreatWhenAsManyDwarvesThreatenAndBackWhenFewer)
{
    Camp(vec2i(10, 9));
    Goblin* goblin = MakeGoblin(vec2i(20, 9));
    ASSERT_NE(goblin, nullptr);
    ASSERT_EQ(goblin->GetRadius(), 8);
    const struct
    {
        const char* what;
        vec2i dwarf;
        bool retreat;
    } cases[] = {
        {"near on the row", vec2i(23, 9), true},  {"one row lower", vec2i(22, 10), true},
        {"two rows lower", vec2i(21, 11), false}, {"above", vec2i(20, 3), true},
        {"out of sight", vec2i(29, 9), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the band of the previous case; the goblin is then added again and the band stays
        // at one.
        Commander().Reset();
        Commander().AddToBand(goblin);
        FakeRaidWorld::dwarves.clear();
        Dwarf(c.dwarf);
        goblin->SetActivity(Goblin::kActivityRaid);
        goblin->SetStateRaw(Activities::kStateWalking);
        Commander().SetRaidState(GoblinRaidState::Raid);
        // The long raid timer cannot end the raid in this frame, and the zero check timer makes
        // the commander count the dwarves now, so a change of state can come only from the count.
        Commander().SetTimer(100.0f);
        Commander().SetCheckTimer(0.0f);
        Commander().Update(0.01f);
        EXPECT_EQ(Commander().GetRaidState(), c.retreat ? GoblinRaidState::Retreat : GoblinRaidState::Raid);
        if (c.retreat)
        {
            EXPECT_FLOAT_EQ(Commander().GetTimer(), 12.0f) << "the first goblin's wait time";
            EXPECT_FLOAT_EQ(Commander().GetCheckTimer(), GoblinCommander::kRetrySeconds);
        }
    }
    // The dwarf comes, then leaves: once the check timer has run out the band raids again.
    FakeRaidWorld::dwarves.clear();
    Dwarf(vec2i(23, 9));
    Commander().SetCheckTimer(0.0f);
    Commander().Update(0.01f);
    ASSERT_EQ(Commander().GetRaidState(), GoblinRaidState::Retreat);
    FakeRaidWorld::dwarves.clear();
    // One second is less than the check wait set by the retreat, so the dwarf's absence goes
    // unnoticed for now.
    Commander().Update(1.0f);
    EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Retreat) << "no count while the check timer runs";
    Commander().SetCheckTimer(0.0f);
    Commander().Update(0.01f);
    EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Raid);
    EXPECT_EQ(goblin->GetActivity(), Goblin::kActivityRaid);
}

TEST_F(GoblinRaidsTest, CampSitesAreRunsOfThreeSurfaceCellsRightThenLeftAndARejectedColumnBreaksARun)
{
    // A one-cell step at column 36 and a pit at 24.
    std::vector<std::string> rows(20, std::string(60, '.'));
    for (size_t y = 10; y < rows.size(); ++y)
        rows[y] = std::string(60, '#');
    rows[9][36] = '#';
    // Two cells are dug out, which puts the surface row of column 24 at 11, two below its
    // neighbours.
    rows[10][24] = '.';
    rows[11][24] = '.';
    Paint(rows);
    world.SetStartCell(CellPos{30, 9});
    std::vector<std::vector<vec2i>> sites;
    // The argument is the distance from home, so the search to the right begins at column 32.
    GoblinCommander::FindCampSites(sites, 2);
    std::vector<vec2i> middles;
    for (const auto& site : sites)
    {
        ASSERT_EQ(site.size(), 3u);
        EXPECT_EQ(site[0].y, site[1].y);
        EXPECT_EQ(site[2].y, site[1].y);
        middles.push_back(site[1]);
    }
    // Right of home: 32 33 34; 35 and the step at 36 (row 8) restart the run; then 37 38 39 and
    // every three columns to 57; 58 and 59 are left over when the pass meets the land's edge.
    ASSERT_GE(middles.size(), 3u);
    EXPECT_EQ(middles[0], vec2i(33, 9));
    EXPECT_EQ(middles[1], vec2i(38, 9)) << "the step's cell starts a run of its own row";
    // Finds the first site whose last cell lies left of home, which is the place where the search
    // changes sides.
    const auto cross = std::find_if(sites.begin(), sites.end(), [](const auto& site) { return site[2].x < 30; });
    ASSERT_NE(cross, sites.end());
    // The run is not reset between the passes: the left pass's first column completes it.
    EXPECT_EQ(*cross, std::vector<vec2i>({vec2i(58, 9), vec2i(59, 9), vec2i(28, 9)}));
    ASSERT_NE(cross + 1, sites.end());
    // After 28 completed the mixed run, the next three columns are 27, 26 and 25, so the middle is
    // 26.
    EXPECT_EQ((*(cross + 1))[1], vec2i(26, 9)) << "the left pass walks leftwards";
    for (const vec2i& middle : middles)
        EXPECT_NE(middle.x, 24) << "the pit's surface row differs";
    // Adding to the index instead of subtracting from the size keeps the unsigned comparison right
    // even for an empty list.
    for (size_t i = 0; i + 1 < middles.size(); ++i)
        if (middles[i].x > 30 && middles[i + 1].x > 30)
        {
            EXPECT_GE(middles[i + 1].x - middles[i].x, 3) << "sites do not overlap";
        }

    // The frost folk's form answers the same sites.
    EXPECT_EQ(GoblinCommander::FindCampSites(2).size(), sites.size());
}

TEST_F(GoblinRaidsTest, LevellingTakesTheFirstEvenColumnOrTheLastCandidateAndClearsTheSite)
{
    // Rough ground: every column two rows higher or lower than the next but one stretch.
    std::vector<std::string> rows(20, std::string(60, '.'));
    // Even columns are solid from row 8 and odd ones from row 11, so their surface rows are 7 and
    // 10 and no neighbours are within a step of each other.
    for (int x = 0; x < 60; ++x)
        for (int y = (x % 2 == 0 ? 8 : 11); y < 20; ++y)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    Paint(rows);
    world.SetStartCell(CellPos{30, 7});
    // Columns within 2 of home are skipped; none is even, so the last candidate is taken.
    std::vector<vec2i> site;
    GoblinCommander::TerraformCampSite(site, 20, 26);
    ASSERT_EQ(site.size(), 1u);
    const vec2i cell = site[0];
    EXPECT_EQ(cell.x, 25);
    // Rows 7 (left), 10 (middle), 7 (right): (7 + 10 + 7) / 3.
    EXPECT_EQ(cell.y, 8);
    // Rows 6 to 8 are cleared over columns 23 to 26, from two left of the chosen cell to one right
    // of it. Row 9 must be solid below them: it was open in the odd columns, so levelling fills as
    // well as digs.
    for (int x = cell.x - 2; x <= cell.x + 1; ++x)
    {
        for (int y = cell.y - 2; y <= cell.y; ++y)
            EXPECT_EQ(world.GetFrontBlock(x, y), nullptr) << x << "," << y;
        EXPECT_TRUE(world.IsCellBlockedAt(x, cell.y + 1)) << x;
    }
    // An even stretch ends the scan at once.
    for (int x = 40; x < 45; ++x)
        for (int y = 8; y < 11; ++y)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = y >= 10 ? '#' : '.';
    // Painting the whole map again also undoes the levelling done above, since the rows kept here
    // were never changed by it.
    Paint(rows);
    // From 40: rows 10 (left), 9 and 9: (10 + 9 + 9) / 3.
    EXPECT_EQ(GoblinCommander::TerraformCampSite(40, 50), vec2i(40, 9));
    // Nothing between the columns: nothing levelled.
    EXPECT_EQ(GoblinCommander::TerraformCampSite(30, 31), vec2i(0, 0));
}

// Writes the commander's state once and reads it back through each layout the format has had, with
// hand-built bytes for the older ones. The layouts differ in how a loot entry names its resource:
// table index, 32-bit hash, 64-bit id or name.
TEST_F(GoblinRaidsTest, TheRaidsBlockReadsEveryLootLayoutAndTheProjectsFilesBeforeTheRaidsStayFresh)
{
    const int32_t bone = Resource("bone");
    const int32_t wool = Resource("wool");
    Commander().SetTimer(33.0f);
    Commander().SetRaidState(GoblinRaidState::Looted);
    Commander().SetCampCell(vec2i(12, 9));
    Commander().GetLoot() = {bone, wool};
    Commander().SetCheckTimer(2.5f);
    GoblinCommander::Params().flag = 1;
    GoblinCommander::Params().campMarker = 5.0f;
    MemoryByteStream out;
    ASSERT_TRUE(Goblin::SaveSpawnState(out));
    const std::vector<uint8_t> current = out.Bytes();

    // The loot entries of each layout, an unknown one among them.
    const auto older = [&](int version) {
        // Up to the loot the fields are the same in each layout: flag, camp marker, timer, state 3
        // for Looted, the camp's cell and a loot count of 3. The middle entry names nothing in the
        // table.
        Bytes b;
        b.U8(1).F32(5.0f).F32(33.0f).I32(3).I32(12).I32(9).I32(3);
        if (version >= SaveVersion::kNamesNotHashes)
            b.Str("bone").Str("gone").Str("wool");
        else if (version >= SaveVersion::kGoblinLootHashes)
        {
            // From kObjectId64 on an id takes eight bytes: the hash comes first and the upper half
            // is zero.
            const auto id = [&](uint32_t hash) {
                if (version >= SaveVersion::kObjectId64)
                    b.I32(static_cast<int32_t>(hash)).I32(0);
                else
                    b.I32(static_cast<int32_t>(hash));
            };
            id(HashNoCaseSdbm("bone"));
            id(HashNoCaseSdbm("gone"));
            id(HashNoCaseSdbm("wool"));
        }
        else
            b.I32(bone).I32(9999).I32(wool);
        b.F32(2.5f).I32(0x7FFFFFFF).I32(0x7FFFFFFF);
        return b.v;
    };
    const struct
    {
        int version;
        std::vector<uint8_t> bytes;
        bool read;
    } cases[] = {
        {120, older(120), true},
        {SaveVersion::kGoblinLootHashes, older(SaveVersion::kGoblinLootHashes), true},
        {SaveVersion::kObjectId64, older(SaveVersion::kObjectId64), true},
        {SaveVersion::kNamesNotHashes, older(SaveVersion::kNamesNotHashes), true},
        {SaveVersion::kGoblinSpawnStateMissing, {}, false},
        {SaveVersion::kGoblinSpawnState - 1, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        GoblinCommander::ReleaseInstance();
        // The camp marker lives in the parameters, not in the commander, so it would survive the
        // release above and make a version without the block look as if it had been read.
        GoblinCommander::Params() = GoblinRaidParams();
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(c.bytes);
        ASSERT_TRUE(Goblin::LoadSpawnState(in));
        // The whole block must be consumed, the skipped loot entry included; otherwise whatever
        // follows it in a save would be read from the wrong place.
        EXPECT_EQ(in.Tell(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(Commander().GetCampCell(), c.read ? vec2i(12, 9) : vec2i(0, 0));
        EXPECT_EQ(Commander().GetRaidState(), c.read ? GoblinRaidState::Looted : GoblinRaidState::Wait);
        EXPECT_EQ(Commander().GetLoot(), c.read ? std::vector<int32_t>({bone, wool}) : std::vector<int32_t>())
            << "an entry that names no resource is skipped";
        EXPECT_FLOAT_EQ(GoblinCommander::Params().campMarker, c.read ? 5.0f : 0.0f);
    }
    // The current version reads what it writes.
    {
        GoblinCommander::ReleaseInstance();
        FileUtils::LoadVersionScope scope(SaveVersion::kGoblinSpawnState);
        MemoryByteStream in(current);
        ASSERT_TRUE(Goblin::LoadSpawnState(in));
        EXPECT_EQ(in.Tell(), static_cast<int>(current.size()));
        EXPECT_EQ(Commander().GetLoot(), std::vector<int32_t>({bone, wool}));
        EXPECT_FLOAT_EQ(Commander().GetCheckTimer(), 2.5f);
        EXPECT_FLOAT_EQ(Commander().GetTimer(), 33.0f);
    }
    // Cut short and counts beyond the stream fail.
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    // The cuts fall inside the camp marker, one byte before the end of the camp's cell, and one
    // byte before the end of the block.
    for (size_t cut : {size_t(3), size_t(20), current.size() - 1})
    {
        MemoryByteStream in(std::vector<uint8_t>(current.begin(), current.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(Goblin::LoadSpawnState(in)) << cut;
    }
    std::vector<uint8_t> huge = current;
    // The fields before the loot take 21 bytes, so byte 24 is the highest byte of the count. The
    // change turns 2 into more than two thousand million entries, which the reader must refuse by
    // comparing with what the stream can hold.
    huge[24] = 0x7F;
    MemoryByteStream in(huge);
    EXPECT_FALSE(Goblin::LoadSpawnState(in));
}

// An order that is accepted or tried starts its own cool-down, and a forced order ignores it. Raid
// and return have separate cool-downs, which the steps below use one after the other.
TEST_F(GoblinRaidsTest, OrdersKeepTheirCooldownsUnlessForcedAndReturningNeedsACamp)
{
    Goblin* goblin = MakeGoblin(vec2i(20, 9));
    ASSERT_NE(goblin, nullptr);
    EXPECT_EQ(goblin->GetTypeCode(), Goblin::kTypeGoblin);
    // The tour distance of 2.5 to 6.4 is rounded to whole cells, 3 and 6.
    EXPECT_EQ(goblin->GetTourMin(), 3);
    EXPECT_EQ(goblin->GetTourMax(), 6);
    // The value in the file is a percentage: 25 of 40 health.
    EXPECT_FLOAT_EQ(goblin->GetAttackHealth(), 10.0f);
    EXPECT_FLOAT_EQ(goblin->GetWaitTime(), 12.0f);
    EXPECT_TRUE(goblin->OrderRaid(false));
    EXPECT_EQ(goblin->GetActivity(), Goblin::kActivityRaid);
    EXPECT_EQ(goblin->GetState(), Activities::kStateWaitingForPath);
    EXPECT_FLOAT_EQ(goblin->GetRaidCooldown(), 2.0f) << "doagaintime";
    EXPECT_FALSE(goblin->OrderRaid(false));
    // The cool-down of 2 seconds is still running here, so force alone makes the difference to the
    // call before.
    EXPECT_TRUE(goblin->OrderRaid(true));

    // Without a camp the return order keeps the goblin as it is, but starts its cool-down.
    EXPECT_FALSE(goblin->OrderReturnToCamp(false));
    EXPECT_EQ(goblin->GetActivity(), Goblin::kActivityRaid);
    EXPECT_FLOAT_EQ(goblin->GetReturnCooldown(), 2.0f);
    Camp(vec2i(10, 9));
    EXPECT_FALSE(goblin->OrderReturnToCamp(false)) << "the cool-down runs";
    EXPECT_EQ(goblin->GetActivity(), Goblin::kActivityRaid);
    // The answer is false although the order takes effect, so the test looks at the activity to
    // see that the goblin is on its way back.
    EXPECT_FALSE(goblin->OrderReturnToCamp(true));
    EXPECT_EQ(goblin->GetActivity(), Goblin::kActivityReturnToCamp);
    // A hit ends the return cool-down.
    goblin->SetReturnCooldown(5.0f);
    Monster* dwarf = new Monster(String("plain"), &world);
    dwarf->LoadParams();
    // Gives the plain monster the same type code as the fixture's dwarves, so the goblin treats it
    // as an enemy that it may fight.
    dwarf->SetTypeCode(1);
    dwarf->SetCell(21, 9);
    m_objects->FlushPending();
    // The hit arrives while the goblin is returning. It clears the cool-down set to 5 above and
    // turns the goblin on the one who struck it.
    goblin->ApplyDamage(dwarf, 1.0f, 0);
    EXPECT_FLOAT_EQ(goblin->GetReturnCooldown(), 0.0f);
    EXPECT_EQ(goblin->GetActivity(), Activities::kActivityFight);
    EXPECT_EQ(goblin->GetAttackTarget(), static_cast<IEnemyBase*>(dwarf));
    EXPECT_TRUE(goblin->CanAttack(dwarf));
    EXPECT_FALSE(goblin->CanAttack(goblin));
    delete dwarf;
}

TEST_F(GoblinRaidsTest, TheftTakesOneUnitOfPlainStockAndAlwaysStartsTheCooldown)
{
    Goblin* goblin = MakeGoblin(vec2i(30, 9));
    ASSERT_NE(goblin, nullptr);
    Commander().SetRaidState(GoblinRaidState::Raid);
    // Only a magic resource in stock: nothing taken, the cool-down still starts.
    VoduvResource::Get(Resource("crystal"))->SetStockCount(4);
    goblin->StealResources();
    EXPECT_TRUE(goblin->GetBag().empty());
    EXPECT_FLOAT_EQ(goblin->GetStealCooldown(), Goblin::kStealCooldown);
    EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Raid);
    // While the cool-down runs nothing is taken.
    VoduvResource::Get(Resource("wool"))->SetStockCount(2);
    // Plain wool is there now, so the cool-down is the only thing that stops this attempt.
    goblin->StealResources();
    EXPECT_TRUE(goblin->GetBag().empty());
    goblin->SetStealCooldown(0.0f);
    goblin->StealResources();
    EXPECT_EQ(goblin->GetBag(), std::vector<int32_t>({Resource("wool")}));
    // The commander's state changes to Looted as soon as one goblin has something in its bag;
    // nobody has to reach the camp first.
    EXPECT_EQ(FakeRaidWorld::taken, std::vector<int32_t>({Resource("wool")}));
    EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Looted);
    // A full bag takes nothing more.
    goblin->SetStealCooldown(0.0f);
    // The cool-down is cleared and the wool is still stocked, since the fake takes nothing away,
    // so the full bag is the reason for the refusal.
    goblin->StealResources();
    EXPECT_EQ(goblin->GetBag().size(), 1u);
}

TEST_F(GoblinRaidsTest, AWoundedGoblinFarFromCampGivesUpAndDropsItsBagAndDeathDropsAndCountsKills)
{
    Commander().SetCampCell(vec2i(10, 9));
    Goblin* goblin = MakeGoblin(vec2i(30, 9));
    ASSERT_NE(goblin, nullptr);
    const struct
    {
        vec2i cell;
        float health;
        // The goblin gives up at 10 health or less, a quarter of 40. In the last case it is weaker
        // still but only four columns from the camp at column 10, so it goes on.
        bool givesUp;
    } cases[] = {{vec2i(30, 9), 10.0f, true}, {vec2i(30, 9), 11.0f, false}, {vec2i(14, 9), 5.0f, false}};
    for (const auto& c : cases)
    {
        goblin->SetCell(c.cell.x, c.cell.y);
        goblin->SetHealth(c.health);
        EXPECT_EQ(goblin->ShouldGiveUp(nullptr), c.givesUp) << c.cell.x << " " << c.health;
    }
    goblin->SetCell(30, 9);
    const size_t before = world.GetDroppedEntities().size();
    goblin->GetBag() = {Resource("bone"), Resource("wool")};
    // The goblin still has the 5 health of the last case and stands 20 columns from camp again, so
    // failing to engage makes it give up its bag.
    goblin->OnCannotEngage(nullptr);
    EXPECT_TRUE(goblin->GetBag().empty());
    EXPECT_EQ(world.GetDroppedEntities().size(), before + 2);

    // Death: two units fall, and the kill count reaches the achievements at 10 and 50.
    goblin->GetBag() = {Resource("bone"), Resource("meat")};
    // Progress was reset in SetUp, so eight added kills and this death make nine. The second
    // goblin's death then brings the counter to the first mark.
    for (int i = 0; i < 8; ++i)
        StoreAchievements::AddProgress(Goblin::kKillCounterRow, 1);
    goblin->Die();
    // Two units fell when it gave up and two more at its death; the bag refilled in between is the
    // only source of the second pair.
    EXPECT_EQ(world.GetDroppedEntities().size(), before + 4);
    EXPECT_EQ(StoreAchievements::GetProgress(Goblin::kKillCounterRow), 9);
    Goblin* second = MakeGoblin(vec2i(31, 9));
    second->Die();
    EXPECT_EQ(StoreAchievements::GetProgress(Goblin::kKillCounterRow), 10);
}

// The anchor names the column in which the goblin may climb without a ladder block. The cases
// start from the anchor cell itself and try one cell up, four cells up and one column aside.
TEST_F(GoblinRaidsTest, ALadderGoblinMayClimbStraightUpItsAnchorColumnThroughOpenCells)
{
    Goblin* goblin = MakeGoblin(vec2i(20, 9));
    ASSERT_NE(goblin, nullptr);
    AI::SearchNode node;
    node.node = vec2i(20, 9);
    node.parent = nullptr;
    goblin->SetClimbAnchor(vec2i(20, 9));
    const struct
    {
        vec2i to;
        bool up;
    } cases[] = {{vec2i(20, 8), true}, {vec2i(20, 5), true}, {vec2i(21, 8), false}};
    for (const auto& c : cases)
        EXPECT_EQ(goblin->CanMoveUp(c.to, node), c.up) << c.to.x << "," << c.to.y;
    // An anchor of (0, 0) counts as none, and the same step that was allowed above is refused.
    goblin->SetClimbAnchor(vec2i(0, 0));
    EXPECT_FALSE(goblin->CanMoveUp(vec2i(20, 8), node)) << "no anchor, no ladder climb in the open";
}

TEST_F(GoblinRaidsTest, TheGoblinRecordKeepsItsFieldsAndDropsBagEntriesOutsideTheTable)
{
    Goblin* goblin = MakeGoblin(vec2i(20, 9));
    ASSERT_NE(goblin, nullptr);
    goblin->SetWaypoint(1, vec2i(7, 8));
    goblin->GetBag() = {Resource("wool")};
    MemoryByteStream out;
    goblin->SaveState(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // The bag's one entry (after 4 x 4 + 8 + 4 bytes) becomes an index outside the table.
    bytes[28] = 0x55;
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    Goblin* copy = MakeGoblin(vec2i(5, 9));
    MemoryByteStream in(bytes);
    // The load succeeds in spite of the bad entry: it is left out of the bag, and the fields
    // around it still come through whole.
    ASSERT_TRUE(copy->LoadState(in));
    EXPECT_EQ(copy->GetWaypointMode(), 1);
    EXPECT_EQ(copy->GetWaypointCell(), vec2i(7, 8));
    EXPECT_TRUE(copy->GetBag().empty()) << "an index outside the table is dropped when read";
    // Reads the unchanged bytes once more, to show that the empty bag above comes from the altered
    // index and not from the format.
    MemoryByteStream again(out.Bytes());
    Goblin* third = MakeGoblin(vec2i(6, 9));
    ASSERT_TRUE(third->LoadState(again));
    EXPECT_EQ(third->GetBag(), std::vector<int32_t>({Resource("wool")}));
    // Cut short inside the goblin's own fields fails.
    MemoryByteStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10));
    EXPECT_FALSE(third->LoadState(cut));
}

TEST_F(GoblinRaidsTest, TheCampCountsHitsWarnsOnTheSixthAndSpillsWoodAndLootButKeepsTheList)
{
    // The hit and kill counts are kept on the Blackboard, so a scene object with that component
    // has to exist while the camp is struck and destroyed. The test deletes it itself at the end.
    auto* holder = new GameObject(String("scene"), true, false);
    holder->AddComponent(new Blackboard());
    GoblinsCampEntity* camp = Camp(vec2i(12, 9));
    ASSERT_NE(camp, nullptr);
    EXPECT_EQ(camp->GetType(), GoblinsCampEntity::kTypeCamp);
    EXPECT_EQ(camp->GetClan(), 2);
    EXPECT_FLOAT_EQ(camp->GetMaxHealth(), 80.0f);
    MonstersManager::Instance()->SetCreatureEnabled(HashString(VivernBoss::kKind), true);
    for (int hit = 1; hit <= 7; ++hit)
    {
        // Seven hits of 0.1 hardly touch the camp's 80 health, so it is the number of hits and not
        // the damage that brings the warning.
        camp->ApplyDamage(nullptr, 0.1f, 0);
        // The tutorial appears with the sixth hit and is not shown again by the seventh, while the
        // stored count goes on.
        EXPECT_EQ(FakeRaidWorld::tutorials.size(), hit >= 6 ? 1u : 0u) << hit;
    }
    EXPECT_EQ(Blackboard::GetValue(HashString(GoblinsCampEntity::kAttackCount)).AsInt(0), 7);

    Commander().GetLoot() = {Resource("bone"), Resource("wool"), Resource("bone")};
    ASSERT_TRUE(camp->OnCrash());
    // One wood and the three loot entries always fall; up to kMaxGoods further goods may come on
    // top. Wood is first, then the loot in its stored order.
    ASSERT_GE(FakeRaidWorld::dropped.size(), 4u);
    EXPECT_EQ(FakeRaidWorld::dropped[0], std::make_pair(vec2i(12, 9), Resource("wood")));
    EXPECT_EQ(FakeRaidWorld::dropped[1].second, Resource("bone"));
    EXPECT_EQ(FakeRaidWorld::dropped[2].second, Resource("wool"));
    EXPECT_LE(FakeRaidWorld::dropped.size(), 4u + GoblinsCampEntity::kMaxGoods);
    EXPECT_EQ(Commander().GetLoot().size(), 3u) << "a later camp drops the loot again";
    EXPECT_FLOAT_EQ(GoblinCommander::Params().campMarker, 5.0f);
    EXPECT_EQ(Blackboard::GetValue(HashString(VivernBoss::kCampKillCount)).AsInt(0), 1);
    delete holder;
}

TEST_F(GoblinRaidsTest, TheCampRecordReadsItsSavedValueAndHealthByVersion)
{
    GoblinsCampEntity* camp = Camp(vec2i(12, 9));
    ASSERT_NE(camp, nullptr);
    camp->SetHealth(33.0f);
    MemoryByteStream out;
    camp->SaveState(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // The saved value comes first in the record, lowest byte first, so this makes it 7 without
    // touching the health behind it.
    bytes[0] = 7;
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        GoblinsCampEntity* copy = Camp(vec2i(20, 9));
        MemoryByteStream in(bytes);
        ASSERT_TRUE(copy->LoadState(in));
        EXPECT_EQ(copy->GetSavedValue(), 7);
        EXPECT_FLOAT_EQ(copy->GetHealth(), 33.0f);
        EXPECT_FLOAT_EQ(copy->GetMaxHealth(), 80.0f);
    }
    {
        // Version 91 has no saved value: the record starts at the health.
        FileUtils::LoadVersionScope scope(SaveVersion::kGoblinsCampSavedValue - 1);
        GoblinsCampEntity* old = Camp(vec2i(25, 9));
        // Leaves out the four bytes of the saved value, which gives the record as the older
        // version wrote it.
        MemoryByteStream in(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
        ASSERT_TRUE(old->LoadState(in));
        // With nothing to read, the field stays at 1 and not at the 7 of the newer record.
        EXPECT_EQ(old->GetSavedValue(), 1);
        EXPECT_FLOAT_EQ(old->GetHealth(), 33.0f);
    }
}

TEST_F(GoblinRaidsTest, TheShamanKeepsToTheFirstCampFacesDwarvesInSightAndFleesWhenHitAtRest)
{
    auto* shaman = dynamic_cast<GoblinShaman*>(
        MonstersManager::Instance()->CreateCreature(String("goblin_shaman"), vec2i(20, 9), false, nullptr));
    m_objects->FlushPending();
    ASSERT_NE(shaman, nullptr);
    EXPECT_EQ(shaman->GetTypeCode(), GoblinShaman::kTypeShaman);
    EXPECT_EQ(shaman->GetWalkRadius(), 4);
    EXPECT_EQ(shaman->GetCampCell(), vec2i(0, 0)) << "no camp yet";
    Camp(vec2i(22, 9));
    // The earlier question found no camp and fixed nothing, so the shaman could still take the
    // first one that appeared.
    EXPECT_EQ(shaman->GetCampCell(), vec2i(22, 9));
    Camp(vec2i(40, 9));
    EXPECT_EQ(shaman->GetCampCell(), vec2i(22, 9)) << "the first camp for its whole life";
    AI::SearchNode node;
    node.node = vec2i(20, 9);
    // From (20, 9) the shaman may not step up, straight down or diagonally in either direction,
    // which keeps its walks on its own level.
    EXPECT_FALSE(shaman->CanMoveUp(vec2i(20, 8), node));
    EXPECT_FALSE(shaman->IsNotHeld(vec2i(20, 10), node)) << "no step straight down";
    EXPECT_FALSE(shaman->CanMoveDiagonalUp(vec2i(21, 8), node));
    EXPECT_FALSE(shaman->CanMoveDiagonalDown(vec2i(21, 10), node));

    // A dwarf in sight: it stands facing it; out of sight: back to its walks.
    Worker* dwarf = Dwarf(vec2i(24, 9));
    // The shaman is of the fighters' class 16, which a dwarf attacks however hurt it is.
    EXPECT_EQ(shaman->GetKind(), 16);
    // At 1 of 40 health the dwarf is as hurt as it can be while alive, so its wish to attack has
    // to come from the shaman's class.
    dwarf->SetHealth(1.0f, 40.0f);
    EXPECT_TRUE(dwarf->WantsToAttack(shaman));
    // Column 24 is four columns away, inside the shaman's radius of 6; the later move to column 40
    // takes the dwarf well out of it.
    shaman->Update(0.01f);
    EXPECT_EQ(shaman->GetActivity(), Activities::kActivityFight);
    EXPECT_EQ(shaman->GetState(), Activities::kStateAttacking);
    dwarf->SetCell(40, 9);
    shaman->Update(0.01f);
    EXPECT_NE(shaman->GetActivity(), Activities::kActivityFight);

    // A hit while walking changes nothing; at rest it flees.
    shaman->CancelRequests();
    shaman->SetActivity(Activities::kActivityNone);
    shaman->SetStateRaw(Activities::kStateWalking);
    shaman->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(shaman->GetActivity(), Activities::kActivityNone);
    shaman->SetStateRaw(Activities::kStateStanding);
    shaman->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(shaman->GetActivity(), Activities::kActivityFleeing);
    // The flight begins with a request for a path, and the next update must not end it while the
    // answer is still to come.
    EXPECT_EQ(shaman->GetState(), Activities::kStateWaitingForPath);
    shaman->Update(0.01f);
    EXPECT_EQ(shaman->GetActivity(), Activities::kActivityFleeing) << "while its walk is on the way";

    // Arrived at the end of its flight, it stands, and looks about and walks again.
    shaman->CancelRequests();
    shaman->SetStateRaw(Activities::kStateArrived);
    shaman->Update(0.01f);
    EXPECT_NE(shaman->GetActivity(), Activities::kActivityFleeing);
    EXPECT_NE(shaman->GetState(), Activities::kStateArrived) << "it rests before its next walk";
}

// Both halves run the goblin's own Update under a commander state set by hand: first a raider that
// finds its band in retreat, then a goblin that arrives at camp with a full bag.
TEST_F(GoblinRaidsTest, ARaiderCalledOffByARetreatIdlesTwiceItsWaitAndAHomecomingHandsTheBagOver)
{
    Camp(vec2i(10, 9));
    Goblin* goblin = MakeGoblin(vec2i(20, 9));
    ASSERT_NE(goblin, nullptr);
    Commander().SetCampCell(vec2i(10, 9));
    Commander().AddToBand(goblin);
    ASSERT_TRUE(goblin->OrderRaid(true));
    Commander().SetRaidState(GoblinRaidState::Retreat);
    EXPECT_FALSE(goblin->IsDiving()) << "a goblin swims but does not dive";
    // Puts the goblin under water by hand, since it does not dive of its own accord; otherwise the
    // check after the update would prove nothing.
    goblin->SetDiving(true);
    goblin->Update(0.01f);
    EXPECT_FALSE(goblin->IsDiving()) << "a raider called off stops diving";
    EXPECT_EQ(goblin->GetActivity(), Activities::kActivityTimedIdle);
    EXPECT_FLOAT_EQ(goblin->GetIdleTimer(), 24.0f) << "twice the wait time of 12 seconds";

    // Home with loot: the bag goes to the commander's loot, the next raid waits the success days
    // and a tour leg starts to one side, the next one to the other.
    GoblinCommander::Params().successRaidDays = 1;
    Commander().SetRaidState(GoblinRaidState::Looted);
    goblin->GetBag() = {Resource("wool")};
    goblin->SetActivity(Goblin::kActivityReturnToCamp);
    // Arrival is set directly, so one update runs the homecoming without a real walk back to the
    // camp.
    goblin->SetStateRaw(Activities::kStateArrived);
    const int32_t side = goblin->GetTourDirection();
    goblin->Update(0.01f);
    EXPECT_EQ(Commander().GetLoot(), std::vector<int32_t>({Resource("wool")}));
    EXPECT_TRUE(goblin->GetBag().empty());
    EXPECT_EQ(Commander().GetRaidState(), GoblinRaidState::Wait);
    // One success day is 600 seconds, the same length of day as in the wait of a fallen band.
    EXPECT_FLOAT_EQ(Commander().GetTimer(), 600.0f);
    EXPECT_EQ(goblin->GetActivity(), Goblin::kActivityTour);
    // The direction read before the update has changed sign, so legs alternate between the two
    // sides of the camp.
    EXPECT_EQ(goblin->GetTourDirection(), -side);
    EXPECT_EQ(goblin->GetLadderCount(), 1);

    // With a waypoint set, the homecoming walks on to it instead.
    goblin->CancelRequests();
    goblin->SetWaypoint(1, vec2i(14, 9));
    goblin->SetActivity(Goblin::kActivityReturnToCamp);
    goblin->SetStateRaw(Activities::kStateArrived);
    goblin->GetBag() = {Resource("bone")};
    goblin->Update(0.01f);
    // The mode goes from 1, a waypoint set, to 2, on the way to it.
    EXPECT_EQ(goblin->GetWaypointMode(), 2);
    EXPECT_EQ(goblin->GetBag().size(), 1u) << "the bag is handed over only without a waypoint";
}

// The camp is at column 20 and the goblin at 22. The limit of 5 is measured from the camp and the
// choice of the nearest from the goblin, so the columns are picked to tell the two apart.
TEST_F(GoblinRaidsTest, TheTargetIsTheNearestColonyObjectInSightWithinTheCampFightRadius)
{
    Commander().SetCampCell(vec2i(20, 9));
    Goblin* goblin = MakeGoblin(vec2i(22, 9));
    ASSERT_NE(goblin, nullptr);
    const auto other = [&](const vec2i& cell, int32_t side) {
        // A creature of the side given (monsters answer the monsters' side).
        auto* made = new RecordingCreature(String("plain"), &world);
        made->LoadParams();
        made->SetTypeCode(1);
        made->SetSide(side);
        made->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return made;
    };
    // Column 27 is five columns from the goblin and inside its radius of 8, but seven from the
    // camp, so it is the camp's limit that rules it out.
    RecordingCreature* outside = other(vec2i(27, 9), IEnemyBase::kClanColony);
    EXPECT_EQ(goblin->FindTarget(), nullptr) << "beyond 5 columns of the camp";
    RecordingCreature* far = other(vec2i(25, 9), IEnemyBase::kClanColony);
    RecordingCreature* near = other(vec2i(24, 9), IEnemyBase::kClanColony);
    // Stands only one column from the goblin, nearer than any other, but belongs to another clan
    // than the colony and must not be chosen.
    RecordingCreature* foe = other(vec2i(23, 9), IEnemyBase::kClanOther);
    EXPECT_EQ(goblin->FindTarget(), static_cast<IEnemyBase*>(near));
    // The two at columns 24 and 25 count; the one beyond the camp's limit and the one of the other
    // clan do not.
    EXPECT_EQ(goblin->GetCandidateCount(), 2);
    // These creatures were made directly with new and not through the manager, so the test deletes
    // them itself while the world still exists.
    delete foe;
    delete near;
    delete far;
    delete outside;
}
