// Cave goblins and their villages: record lookup after removal, the record's older layouts, the
// population scan's limits, the builder's room, untouched edge cells and the farm row, and the
// goblin's specialization, targets by skin, the health rule, the think choices and its record.
#include "Source/Game/races/CaveGoblin.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/races/CaveGoblinVillages.h"
#include "Source/Game/races/CaveGoblinsMainBuildingEntity.h"
#include "Source/Game/races/Sheep.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <set>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// Shared ground for the goblin tests: a small world, a set of creature kinds and two helpers that
// make goblins and village records. The village registry, the enemy manager, the level config and
// CurrentWorld are shared by the whole process, so SetUp and TearDown put them back around each
// test; otherwise a village of one test would be found by the next.
class CaveGoblinTest : public CreatureWorldTest
{
protected:
    // The base class goes first because the creature kinds and CurrentWorld need its world. The
    // kinds differ in one parameter each, such as the specialization text, the dig radius or the
    // tool list, so a test can name the one whose rule it checks.
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        CurrentWorld = &world;
        Creatures(R"(
            <creature name="cave_goblin"><params><ai value="cave_goblin"/><healt value="20"/><height value="30"/>
                <width value="30"/><radius value="8"/></params></creature>
            <creature name="cave_goblin_warrior"><params><ai value="cave_goblin"/><healt value="20"/>
                <specialization value="warrior"/></params></creature>
            <creature name="goblin_odd"><params><ai value="cave_goblin"/><specialization value="Warrior"/></params></creature>
            <creature name="goblin_invader"><params><ai value="cave_goblin"/><specialization value="invasion"/></params></creature>
            <creature name="goblin_near"><params><ai value="cave_goblin"/><dig_radius value="3"/></params></creature>
            <creature name="goblin_tools"><params><ai value="cave_goblin"/></params><ani_tools>
                <slot value="hand"><tool ani="pick_head" alias="pick"/><tool ani="spear_head" alias="weapon"/></slot>
                <slot value="belt"><tool ani="pick_belt" alias="pick"/></slot></ani_tools></creature>
            <creature name="sheep"><params><ai value="sheep"/><healt value="10"/><can_cut value="true"/>
                <growing_stage_max value="2"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        // The manager exists before the first goblin is made, since tests later look goblins up
        // through it by id. TearDown releases it again.
        EnemyManager::Instance();
        CaveGoblinVillages::Reset();
        // Many goblin and village choices are drawn at random. A fixed seed makes each run draw
        // the same sequence, so a failure can be repeated.
        Random::Seed(7);
    }
    // The registry is emptied and the singletons are released while the world still stands, and
    // CurrentWorld is cleared before the base class takes its own state down, so nothing keeps
    // pointing at a world that is going away.
    void TearDown() override
    {
        CaveGoblinVillages::Reset();
        EnemyManager::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Makes a goblin of the given kind on a cell. A village id of 0 stands for no village. The
    // pending objects are flushed before it returns, so the goblin takes part in searches at once;
    // a test that creates creatures without this helper has to flush on its own.
    CaveGoblin* Goblin(const vec2i& cell, const char* kind = "cave_goblin", uint64_t village = 0)
    {
        auto* goblin = new CaveGoblin(String(kind), &world);
        goblin->LoadParams();
        goblin->SetCell(cell.x, cell.y);
        goblin->SetVillageId(village);
        m_objects->FlushPending();
        return goblin;
    }
    // Adds a record straight to the registry, without building any rooms. The reference points
    // into the registry's container, so use it before the next record is added or the registry is
    // reset. The box covers cells 0 to 9 by 0 to 3 with the centre at (5, 2), and several tests
    // place their creatures by those numbers.
    CaveGoblinVillage& Village(uint64_t id, int32_t kind, int32_t skin)
    {
        CaveGoblinVillage village;
        village.id = id;
        village.kind = kind;
        village.skin = skin;
        village.centre = vec2i(5, 2);
        village.box = BBox::FromPoints(vec2f(0.0f, 0.0f), vec2f(9.0f, 3.0f));
        CaveGoblinVillages::GetVillages().push_back(village);
        return CaveGoblinVillages::GetVillages().back();
    }
};

TEST_F(CaveGoblinTest, VillagesAreFoundByIdAndBuildingUntilRemovedAndNoLaterRecordTakesTheirId)
{
    Village(11, 0, 0).mainBuildingId = 101;
    Village(22, 1, 0).mainBuildingId = 202;
    EXPECT_EQ(CaveGoblinVillages::FindVillage(22)->kind, 1);
    EXPECT_EQ(CaveGoblinVillages::FindByMainBuilding(101)->id, 11u);
    CaveGoblin* goblin = Goblin(vec2i(2, 2), "cave_goblin", 11);
    EXPECT_NE(goblin->FindVillage(), nullptr);
    // The record is erased behind the goblin's back, while the goblin still holds id 11. Its
    // lookup has to go through the registry by id each time: a remembered place in the list could
    // now yield village 22, which has moved to the front.
    std::erase_if(CaveGoblinVillages::GetVillages(), [](const CaveGoblinVillage& v) { return v.id == 11; });
    EXPECT_EQ(goblin->FindVillage(), nullptr);
    EXPECT_EQ(CaveGoblinVillages::FindByMainBuilding(101), nullptr);
    // Id 0 marks a goblin without a village, so it must not match any record, and generated ids
    // have to differ from one another for the lookup by id to be unique.
    EXPECT_EQ(CaveGoblinVillages::FindVillage(0), nullptr);
    EXPECT_NE(CaveGoblinVillages::MakeVillageId(), CaveGoblinVillages::MakeVillageId());
}

TEST_F(CaveGoblinTest, RecordsReadEveryLayoutAndRefuseCountsBeyondTheStream)
{
    // Version 252: 4-byte ids, no skin, the box by its corners, no goblins, no store.
    Bytes old;
    // The order of these calls is the file layout: id 7, main building 9, centre (4, 5), then a 2,
    // the limit 3 and the remaining scalars. The box follows as the two corners (1, 2) and (8, 6),
    // which is why the check below expects 8 as its largest x.
    old.I32(7).I32(9).I32(4).I32(5).I32(2).I32(3).F32(12.0f).U8(0).I32(1).F32(0.2f);
    old.F32(1.0f).F32(2.0f).F32(8.0f).F32(6.0f);
    // Version 413: the skin, goblins in 4 bytes, the store.
    Bytes mid;
    // Compared with the older record, this one puts the skin 3 before the box and appends two
    // counted lists after it: two goblin ids, 31 and 32, and one store entry, 6.
    mid.I32(7).I32(9).I32(4).I32(5).I32(2).I32(3).F32(12.0f).U8(1).I32(1).F32(0.2f).I32(3);
    mid.F32(1.0f).F32(2.0f).F32(8.0f).F32(6.0f).I32(2).I32(31).I32(32).I32(1).I32(6);
    // The expected values that differ by layout. A record without a skin field loads as skin -1
    // and one without lists loads them empty; the fields common to both layouts are checked with
    // the same numbers in each round.
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        int32_t skin;
        size_t goblins;
        size_t store;
    } cases[] = {{SaveVersion::kBoxCorners, old.v, -1, 0, 0}, {SaveVersion::kObjectId64 - 1, mid.v, 3, 2, 1}};
    for (const Case& c : cases)
    {
        // The version is given twice, as the scope for code that asks for the current load version
        // and as the argument of Load. Both have to agree, or the parts of a record could be read
        // by different layouts.
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream stream(c.bytes);
        CaveGoblinVillage village;
        ASSERT_TRUE(village.Load(stream, c.version)) << c.version;
        EXPECT_EQ(village.id, 7u);
        EXPECT_EQ(village.mainBuildingId, 9u);
        EXPECT_EQ(village.centre, vec2i(4, 5));
        EXPECT_EQ(village.limit, 3);
        EXPECT_EQ(village.skin, c.skin) << c.version;
        EXPECT_EQ(village.goblins.size(), c.goblins);
        EXPECT_EQ(village.store.size(), c.store);
        EXPECT_EQ(village.box.GetMax().x, 8.0f);
    }
    // A goblin count beyond what remains is refused.
    Bytes bad = mid;
    // The record ends with five 4-byte values: the goblin count, two ids, the store count and one
    // entry. Twenty bytes from the end is therefore the low byte of the goblin count, which turns
    // from 2 into 255 while only 16 bytes follow. Load has to refuse that instead of reading past
    // the end.
    bad.v[bad.v.size() - 20] = 0xFF;
    MemoryByteStream badStream(bad.v);
    CaveGoblinVillage village;
    EXPECT_FALSE(village.Load(badStream, SaveVersion::kObjectId64 - 1));

    // The registry's state saves, loads and saves again to the same bytes.
    Village(0x1122334455667788ull, 2, 4).store = {3, 1};
    // Both ids need more than 32 bits, so a layout that cut them to 4 bytes would change the saved
    // data.
    CaveGoblinVillages::GetVillages().back().goblins = {0xAABBCCDDEEFF0011ull};
    MemoryByteStream first;
    ASSERT_TRUE(CaveGoblinVillages::SaveState(first));
    // The registry is emptied so that the single village found after loading can only come from
    // the stream.
    CaveGoblinVillages::Reset();
    MemoryByteStream reread(first.Bytes());
    ASSERT_TRUE(CaveGoblinVillages::LoadState(reread));
    ASSERT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
    MemoryByteStream second;
    ASSERT_TRUE(CaveGoblinVillages::SaveState(second));
    // Comparing the two saves covers the whole written record without naming its fields: a value
    // that is written but not restored changes the second stream.
    EXPECT_EQ(first.Bytes(), second.Bytes());
}

// A file of this version holds no village state at all. Loading therefore has to succeed on an
// empty stream, where any read would fail, and the record made beforehand has to survive.
TEST_F(CaveGoblinTest, TheProjectsFilesWrittenBeforeTheVillagesKeepTheFreshState)
{
    Village(5, 0, 0);
    FileUtils::LoadVersionScope scope(SaveVersion::kCaveGoblinStateMissing);
    MemoryByteStream empty;
    EXPECT_TRUE(CaveGoblinVillages::LoadState(empty));
    EXPECT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
}

// The limit is the number of reached cells divided by 25, rounded down, then held to the cap, and
// it replaces the old limit only when it is higher.
TEST_F(CaveGoblinTest, TheScanGivesAGoblinPerTwentyFiveCellsUpToTheCapAndNeverLowersTheLimit)
{
    // A room of open cells at and below the horizon; the scan counts the open cells it reaches.
    struct Case
    {
        // Worked through: 49 cells give 1 and 50 give 2, 200 would give 8 but the cap holds it at
        // 7, and 25 cells give 1, which leaves an earlier limit of 3 as it was. A limit of -1 is a
        // village not scanned yet.
        int32_t openCells;
        int32_t cap;
        int32_t before;
        int32_t limit;
    } cases[] = {{49, 100, -1, 1}, {50, 100, -1, 2}, {200, 7, -1, 7}, {25, 100, 3, 3}};
    for (const Case& c : cases)
    {
        // 30 rows: the horizon is row 15; the open cells start there.
        std::vector<std::string> rows(30, std::string(30, '#'));
        // Fills the room row by row, 25 cells to a row from column 2. For 49 cells, row 15 is full
        // and row 16 has 24, so the room is always connected and has exactly the wanted number of
        // cells.
        for (int32_t i = 0; i < c.openCells; ++i)
            rows[15 + i / 25][2 + i % 25] = '.';
        Paint(rows);
        ASSERT_EQ(world.GetHorizonRow(), 15);
        CaveGoblinVillage village;
        // The scan spreads from the village centre, so the centre is put on the room's first open
        // cell.
        village.centre = vec2i(2, 15);
        village.limit = c.before;
        village.Scan(0.0f, 100, c.cap);
        // A scan may need several calls to finish. The loop is bounded, so a scan that never ended
        // would fail at the check below instead of hanging the test.
        for (int i = 0; i < 100 && village.scanRunning; ++i)
            village.Scan(0.0f, 100, c.cap);
        EXPECT_FALSE(village.scanRunning);
        // The counter equals the number of open cells, so a cell reachable from several neighbours
        // is counted once.
        EXPECT_EQ(village.scanCounter, c.openCells);
        EXPECT_EQ(village.limit, c.limit) << c.openCells << " cells";
    }
}

// Adds what the village builder needs: the blocks and items it places, and a level of 40 by 30
// cells made wholly of unbreakable rock. With solid rock everywhere, each open cell found after a
// build is one that the builder carved.
class CaveGoblinBuilderTest : public CaveGoblinTest
{
protected:
    void SetUp() override
    {
        CaveGoblinTest::SetUp();
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="bedrock" properties="no_break"/>)" +
               R"(<block name="soil" properties="land"/><block name="cave_ladder" through="true"/>)" +
               R"(<block name="goblins_farm_fence" through="true" properties="farm_fence"/>)" +
               R"(<block name="cave_gravestone" through="true"/>)");
        // The file has to be written before the world reads its items, and the builder and the
        // counting below look these items up by name. The property on the camp item makes it the
        // village's main building.
        dir.Write("data/items.xml", R"(<items><item name="goblin_camp" properties="cave_goblins_camp"/>)"
                                    R"(<item name="cave_goblins_hatch1"/><item name="cave_goblins_hatch2"/>)"
                                    R"(<item name="cave_goblins_hatch3"/></items>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        // A block's index exists only after the blocks are loaded, so the letter is bound here,
        // and the level can be painted with it only after that.
        legendFront['B'] = Index("bedrock");
        Paint(std::vector<std::string>(30, std::string(40, 'B')));
    }
    WorldArea Area(float minX, float maxX, const char* name)
    {
        WorldArea area;
        // The position is the box's centre: the carving starts at its row (17).
        area.box = BBox::FromPoints(vec2f(minX, 14.0f), vec2f(maxX, 20.0f));
        // This field carries the floor row. With 20 here, the buildings stand in row 19 and the
        // carving covers rows 17 to 19.
        area.first = 20;
        area.name = String(name);
        return area;
    }
    // The result is -1 for an open cell.
    int32_t Front(int32_t x, int32_t y) { return world.GetFrontBlockIndex(x, y); }
    // Counts the hatches of all three kinds in the whole world. Repainting the level does not
    // remove item entities, so a test that builds more than once has to compare the counts before
    // and after a build.
    size_t Hatches() const
    {
        size_t n = 0;
        for (const auto& entity : world.GetItemEntities())
            if (entity && entity->GetItem())
                for (const char* name : {"cave_goblins_hatch1", "cave_goblins_hatch2", "cave_goblins_hatch3"})
                    n += entity->GetItem()->name == HashString(name) ? 1 : 0;
        return n;
    }
};

TEST_F(CaveGoblinBuilderTest, ANarrowRoomIsWidenedToTwelveAndTheTwoEdgeCellsAboveTheFloorKeepTheirBlocks)
{
    // The room is 7 columns wide, below the minimum of twelve, so the builder has to widen it
    // around its centre.
    const WorldArea area = Area(10.0f, 17.0f, "cave_goblin");
    // The box runs from row 14 to row 20, so its centre is at row 17, and the loop below looks at
    // rows 17 and 18. Row 19 is checked apart from it because its edge cells follow another rule.
    const vec2f at = area.box.GetPosition();
    CaveGoblinVillages::BuildVillage(area);
    // 7 wide becomes 13: columns 7 to 20, carved one further on each side. The row above the
    // floor holds the buildings; its two edge cells keep their rock.
    for (int32_t r = static_cast<int32_t>(at.y); r < 19; ++r)
        for (int32_t c = 6; c <= 21; ++c)
            EXPECT_EQ(Front(c, r), -1) << c << "," << r;
    EXPECT_EQ(Front(7, 19), Index("bedrock"));
    EXPECT_EQ(Front(20, 19), Index("bedrock"));
    EXPECT_EQ(Front(6, 19), -1);
    EXPECT_EQ(Front(21, 19), -1);
    // Columns 5 and 22 lie just outside the carved range of 6 to 21, so they show that the carving
    // stops there.
    EXPECT_EQ(Front(5, 15), Index("bedrock"));
    EXPECT_EQ(Front(22, 15), Index("bedrock"));
    // "no_break" walls keep every tunnel out of the rock.
    EXPECT_EQ(Front(13, 13), Index("bedrock"));
    ASSERT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
    const CaveGoblinVillage& village = CaveGoblinVillages::GetVillages()[0];
    EXPECT_EQ(village.centre.y, 19);
    // The state of a village that has just been built: the limit is still unknown because no scan
    // has run, the first fill is pending, and a full minute stands on the spawn timer. The centre
    // is in row 19, one above the floor.
    EXPECT_EQ(village.limit, -1);
    EXPECT_TRUE(village.firstFill);
    EXPECT_EQ(village.spawnTimer, 60.0f);
    EXPECT_NE(village.mainBuildingId, 0u);
}

// The fence is 4 or 5 cells long by a random draw, and on a floor of 12 columns only the shorter
// one leaves room for a hatch. Twelve seeds are tried so that both lengths come up, which the last
// check of the test demands.
TEST_F(CaveGoblinBuilderTest, AFarmTwelveWideGetsOneFenceAndAHatchOnlyBesideAFenceOfFour)
{
    LevelConfig::Instance()->SetText("params/isBiome", String("1"));
    std::set<int32_t> widths;
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        Paint(std::vector<std::string>(30, std::string(40, 'B')));
        world.GetItemEntities();
        CaveGoblinVillages::Reset();
        Random::Seed(seed);
        // Hatches of earlier seeds are still in the world, so only the difference counts for this
        // build.
        const size_t hatchesBefore = Hatches();
        CaveGoblinVillages::BuildVillage(Area(10.0f, 22.0f, "cave_goblin_farm"));
        int32_t fence = 0;
        // The whole width of the level is searched, not only the room. A second fence would raise
        // the count to at least 8 and fail the check that follows.
        for (int32_t c = 0; c < 40; ++c)
            fence += Front(c, 19) == Index("goblins_farm_fence") ? 1 : 0;
        ASSERT_TRUE(fence == 4 || fence == 5) << fence;
        widths.insert(fence);
        EXPECT_EQ(Hatches() - hatchesBefore, fence == 4 ? 1u : 0u) << "seed " << seed;
        ASSERT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
        EXPECT_EQ(CaveGoblinVillages::GetVillages()[0].kind, CaveGoblinVillage::kFarm);
        EXPECT_FLOAT_EQ(CaveGoblinVillages::GetVillages()[0].warriorChance, 0.2f);
    }
    EXPECT_EQ(widths.size(), 2u) << "both fence widths are drawn";
}

// The specialization is compared letter by letter: "Warrior" with a capital is not "warrior", and
// that goblin stays a common one. A parameter that is absent gives a common goblin too, and only
// the invasion kind gets a parachute.
TEST_F(CaveGoblinTest, OnlyTheExactSpecializationTextsCount)
{
    const std::pair<const char*, int32_t> cases[] = {{"cave_goblin", CaveGoblin::kSpecCommon},
                                                     {"cave_goblin_warrior", CaveGoblin::kSpecWarrior},
                                                     {"goblin_odd", CaveGoblin::kSpecCommon},
                                                     {"goblin_invader", CaveGoblin::kSpecInvasion}};
    for (const auto& [kind, spec] : cases)
    {
        CaveGoblin* goblin = Goblin(vec2i(2, 2), kind);
        EXPECT_EQ(goblin->GetSpecialization(), spec) << kind;
        EXPECT_EQ(goblin->IsParachuteEnabled(), spec == CaveGoblin::kSpecInvasion) << kind;
        EXPECT_EQ(goblin->GetTypeCode(), CaveGoblin::kTypeCaveGoblin);
    }
}

// Two rules are checked in turn. Skins, not village ids, decide who is an enemy: villages 1 and 2
// share skin 2 and leave each other alone, while village 3 has skin 5. After that come the health
// limits for starting a fight.
TEST_F(CaveGoblinTest, GoblinsOfEqualSkinsNeverTargetEachOtherAndHurtGoblinsAreRefused)
{
    Village(1, 0, 2);
    Village(2, 0, 2);
    Village(3, 0, 5);
    CaveGoblin* a = Goblin(vec2i(2, 2), "cave_goblin", 1);
    CaveGoblin* same = Goblin(vec2i(3, 2), "cave_goblin", 2);
    // Asked before the goblin with the other skin exists. Afterwards a result of null could no
    // longer be told apart from a choice between two candidates.
    EXPECT_EQ(a->FindTarget(), nullptr) << "equal skins";
    CaveGoblin* other = Goblin(vec2i(5, 2), "cave_goblin", 3);
    EXPECT_EQ(a->FindTarget(), static_cast<IEnemyBase*>(other));
    EXPECT_EQ(same->FindTarget(), static_cast<IEnemyBase*>(other));

    struct Case
    {
        float theirs;
        float mine;
        bool engaged;
    } cases[] = {{20.0f, 20.0f, true}, {10.0f, 20.0f, true}, {9.9f, 20.0f, false}, {20.0f, 9.9f, false}};
    // These goblins have a health of 20 in their parameters, and the edge lies at 10: with exactly
    // 10 the fight is still accepted, with 9.9 it is refused. The rule holds for either side, so a
    // weakened goblin neither starts a fight nor is chosen for one.
    for (const Case& c : cases)
    {
        other->SetHealth(c.theirs);
        a->SetHealth(c.mine);
        EXPECT_EQ(a->CanEngage(other), c.engaged) << c.theirs << " " << c.mine;
    }
}

// A goblin placed out of a portal on its march passes the dwarves and the colony's side by; the
// other targets stay its own, and a goblin on no march still takes the dwarf.
TEST_F(CaveGoblinTest, AGoblinOnAPortalMarchLeavesDwarvesAndTheColonysSideAlone)
{
    // Type 1 is a dwarf and is refused on a march even with side 0. Types 41 and 0x4000, a
    // friendly dwarf and an animal, are refused only when their side is the colony's, so the last
    // two rows differ from the two before them in the side alone.
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t side;
        bool marching;
        bool taken;
    } cases[] = {
        {"a dwarf, at home", 1, 0, false, true},
        {"a dwarf, marching", 1, 0, true, false},
        {"a friendly dwarf of the colony's side, marching", 41, Monster::kClanDwarfs, true, false},
        {"an animal of the colony's side, marching", 0x4000, Monster::kClanDwarfs, true, false},
        {"an animal of another side, marching", 0x4000, 2, true, true},
        {"a friendly dwarf of another side, marching", 41, 0, true, true},
    };
    // Goblins of no village never take each other.
    CaveGoblin* home = Goblin(vec2i(2, 2));
    // Both goblins stand on the same cell, at the same distance from the target, so a different
    // answer can only come from the march. Setting the portal birth cell is what puts this one on
    // it.
    CaveGoblin* marcher = Goblin(vec2i(2, 2));
    marcher->SetPortalBirth(vec2i(20, 2));
    // A creature that answers the side it is given.
    RecordingCreature* other = Make("plain", vec2i(4, 2));
    m_objects->FlushPending();
    for (const Case& c : cases)
    {
        // One creature serves all the rows by changing its type and side, so there is just one
        // possible target each time and the expected pointer never changes.
        other->SetTypeCode(c.type);
        other->SetSide(c.side);
        EXPECT_EQ((c.marching ? marcher : home)->FindTarget(), c.taken ? static_cast<IEnemyBase*>(other) : nullptr)
            << c.what;
    }
}

// Lets a goblin think 60 times per case and collects the first task of each round. The collected
// set has to equal the allowed one, so both a forbidden choice and one that never comes up make
// the test fail.
TEST_F(CaveGoblinTest, TheThinkChoosesByVillageKindAndSpecialization)
{
    // Resting at a grave needs both conditions: a grave village and a common goblin. A warrior of
    // the same village only idles and wanders.
    struct Case
    {
        const char* kind;
        int32_t villageKind;
        std::set<int32_t> allowed;
    } cases[] = {
        {"cave_goblin", CaveGoblinVillage::kFarm, {CaveGoblin::kTaskIdle, CaveGoblin::kTaskWander}},
        {"cave_goblin",
         CaveGoblinVillage::kGrave,
         {CaveGoblin::kTaskIdle, CaveGoblin::kTaskWander, CaveGoblin::kTaskRestAtGrave}},
        {"cave_goblin", CaveGoblinVillage::kBarracks, {CaveGoblin::kTaskIdle, CaveGoblin::kTaskWander}},
        {"cave_goblin_warrior", CaveGoblinVillage::kGrave, {CaveGoblin::kTaskIdle, CaveGoblin::kTaskWander}},
    };
    uint64_t id = 100;
    for (const Case& c : cases)
    {
        // Each case gets a village with a new id, but the skin is 0 in all of them. Goblins left
        // over from earlier cases are thus no enemies, and no attack gets mixed into the choices.
        Village(++id, c.villageKind, 0);
        CaveGoblin* goblin = Goblin(vec2i(2, 2), c.kind, id);
        std::set<int32_t> seen;
        for (int i = 0; i < 60; ++i)
        {
            goblin->Think();
            // A farm worker's shearing pick finds no sheep and queues nothing that time.
            if (goblin->GetInstances().empty())
                continue;
            seen.insert(goblin->GetInstances().front().id);
            // The queue is emptied after each round so that the next Think starts without a task
            // and has to choose again.
            goblin->AI_TaskManager::Clear();
        }
        EXPECT_EQ(seen, c.allowed) << c.kind << " in a village of kind " << c.villageKind;
        EXPECT_EQ(goblin->GetHomeCell(), vec2i(5, 2)) << "home is the village centre";
    }
}

// The goblin's own part of the record is its village id, specialization, tool name and a counted
// list of what it carries. The first half checks that a new record restores these, the second
// reads an older one with a 4-byte id.
TEST_F(CaveGoblinTest, TheRecordKeepsVillageToolAndCarriedAndReadsFourByteIdsBefore64BitIds)
{
    CaveGoblin* goblin = Goblin(vec2i(2, 2), "cave_goblin", 0x0102030405060708ull);
    goblin->GetCarried() = {4, 9};
    goblin->SetTool(String("pick"));
    MemoryByteStream stream;
    goblin->SaveState(stream);
    CaveGoblin* copy = Goblin(vec2i(3, 2));
    MemoryByteStream reread(stream.Bytes());
    ASSERT_TRUE(copy->LoadState(reread));
    EXPECT_EQ(copy->GetVillageId(), 0x0102030405060708ull);
    EXPECT_EQ(copy->GetCarried(), (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(copy->GetTool(), String("pick"));

    // The goblin's own fields of a file before 64-bit ids; a short record fails.
    Bytes old;
    // In order: village 77 in 4 bytes, specialization 1, the tool name, then one carried entry
    // with the value 3. If the id were read with 8 bytes, it would swallow the specialization and
    // shift everything after it.
    old.I32(77).I32(1).Str("weapon").I32(1).I32(3);
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kObjectId64 - 1);
        MemoryByteStream oldStream(old.v);
        // The stream holds nothing beyond the goblin's own fields, so the fields are checked here
        // and the result of the call is not.
        copy->LoadState(oldStream);
        EXPECT_EQ(copy->GetVillageId(), 77u);
        EXPECT_EQ(copy->GetSpecialization(), CaveGoblin::kSpecWarrior);
        EXPECT_EQ(copy->GetCarried(), (std::vector<int32_t>{3}));
    }
    Bytes shortRecord;
    // Read in the current layout, since the version scope has ended, so the id takes 8 bytes. The
    // count promises three carried entries but only one follows, and the load has to report
    // failure.
    shortRecord.U64(5).I32(0).Str("pick").I32(3).I32(1);
    MemoryByteStream shortStream(shortRecord.v);
    EXPECT_FALSE(copy->LoadState(shortStream));
}

// StartAttack passes the caller's target on to the other goblins of the village if that target is
// a dwarf inside the village box. The alarm timer then blocks further calls, even when the first
// one reached nobody.
TEST_F(CaveGoblinTest, ADwarfInsideTheBoxCallsTheVillageToArmsAtMostOncePerTenSeconds)
{
    CaveGoblinVillage& village = Village(6, CaveGoblinVillage::kBarracks, 0);
    CaveGoblin* caller = Goblin(vec2i(2, 2), "cave_goblin", 6);
    CaveGoblin* other = Goblin(vec2i(8, 2), "cave_goblin", 6);
    // The alarm goes out to the goblins on the village's list, so the test enters both ids by
    // hand.
    village.goblins = {caller->GetOwnId(), other->GetOwnId()};
    auto* dwarf = new Monster(String("plain"), &world);
    dwarf->LoadParams();
    // Type code 1 makes a plain monster count as a dwarf. This one stands at (4, 2), inside the
    // box that ends at column 9, while the second one at column 20 stands outside it.
    dwarf->SetTypeCode(1);
    dwarf->SetCell(4, 2);
    auto* outsider = new Monster(String("plain"), &world);
    outsider->LoadParams();
    outsider->SetTypeCode(1);
    outsider->SetCell(20, 2);
    m_objects->FlushPending();

    caller->SetAttackTarget(outsider);
    caller->StartAttack();
    EXPECT_NE(other->GetActivity(), CaveGoblin::kActivityAttack) << "outside the box";
    EXPECT_FLOAT_EQ(caller->GetAlarmTimer(), CaveGoblin::kAlarmSeconds) << "the cool-down starts anyway";

    // One step of the full cool-down brings the timer to its end, so the next attack may call
    // again.
    caller->Update(CaveGoblin::kAlarmSeconds);
    caller->SetAttackTarget(dwarf);
    caller->StartAttack();
    EXPECT_EQ(other->GetActivity(), CaveGoblin::kActivityAttack);
    EXPECT_EQ(other->GetAttackTarget(), static_cast<IEnemyBase*>(dwarf));

    // The other goblin drops its target while no time passes. If the second call went out as well,
    // it would be attacking again.
    other->ClearTarget();
    caller->StartAttack();
    EXPECT_NE(other->GetActivity(), CaveGoblin::kActivityAttack) << "within 10 s of the last call";
}

// The distance is measured from home, which is the village centre (5, 2), and not from where the
// goblin stands. With a dig radius of 3, a drop at column 8 is just within reach although it is 6
// cells from the goblin at column 2; column 9 is one too far.
TEST_F(CaveGoblinTest, DropsAreCollectedUpToTheDigRadiusFromHome)
{
    struct Case
    {
        vec2i drop;
        bool collected;
    } cases[] = {{vec2i(8, 2), true}, {vec2i(9, 2), false}, {vec2i(5, 2), true}};
    uint64_t id = 40;
    for (const Case& c : cases)
    {
        Village(++id, CaveGoblinVillage::kBarracks, 0);
        CaveGoblin* goblin = Goblin(vec2i(2, 2), "goblin_near", id);
        std::vector<DynamicEntity*> dropped;
        const float size = Size();
        // Adding half a cell puts the drop in the middle of its cell: column 8 becomes 8.5 times
        // the cell size. On the edge, rounding could assign it to the neighbour.
        world.DropResources(dropped, ResourceIndex("meat"), 1, (static_cast<float>(c.drop.x) + 0.5f) * size,
                            (static_cast<float>(c.drop.y) + 0.5f) * size, 0);
        ASSERT_EQ(dropped.size(), 1u);
        dropped[0]->SetCollectState(0);
        goblin->Think();
        // A collect is queued as three tasks that begin with the walk, so the length and the first
        // task together tell it apart from a plain wander.
        const bool queued = !goblin->GetInstances().empty() &&
                            goblin->GetInstances().front().id == CaveGoblin::kTaskGoto &&
                            goblin->GetInstances().size() == 3;
        EXPECT_EQ(queued, c.collected) << c.drop.x;
        EXPECT_EQ(dropped[0]->GetClaimant() == goblin, c.collected);
        goblin->AI_TaskManager::Clear();
        // Cancelling has to release the claim, or the drop would stay reserved for a goblin that
        // no longer comes for it. For a drop that was never claimed the check holds trivially.
        EXPECT_EQ(dropped[0]->GetClaimant(), nullptr) << "the cancelled collect gives the drop up";
        // The drop stays in the world after its case. The changed state keeps it from being a
        // candidate for the goblin of the next one.
        dropped[0]->SetCollectState(3);
    }
}

// Two conditions have to hold: at least two penned sheep, and more than half of them fully grown.
// With 4 penned, 2 ready are exactly half and do not count while 3 do; a single ready sheep is too
// few; 2 of 2 pass.
TEST_F(CaveGoblinTest, AFarmWorkerShearsOnlyWhenMoreThanHalfOfTwoOrMorePennedSheepAreReady)
{
    struct Case
    {
        int32_t penned;
        int32_t ready;
        bool shears;
    } cases[] = {{4, 2, false}, {4, 3, true}, {1, 1, false}, {2, 2, true}};
    uint64_t id = 60;
    for (const Case& c : cases)
    {
        Village(++id, CaveGoblinVillage::kFarm, 0);
        std::vector<Sheep*> flock;
        for (int32_t i = 0; i < c.penned; ++i)
        {
            auto* sheep = new Sheep(&world, String("sheep"));
            sheep->LoadParams();
            sheep->SetCell(1 + i, 2);
            sheep->SetCaughtByFarm(true);
            // The first sheep of the flock get their highest stage, which the parameters set to 2,
            // and the rest stay at 0, so the number of ready ones is exact.
            sheep->SetGrowingStage(i < c.ready ? sheep->GetMaxStage() : 0);
            flock.push_back(sheep);
        }
        m_objects->FlushPending();
        CaveGoblin* goblin = Goblin(vec2i(2, 2), "cave_goblin", id);
        bool sheared = false;
        // Shearing is one of several random choices, so a single Think proves nothing. The search
        // goes through the whole queue because the shear task may wait behind a walk.
        for (int i = 0; i < 60; ++i)
        {
            goblin->Think();
            for (const AI_TaskInstance& task : goblin->GetInstances())
                sheared = sheared || task.id == CaveGoblin::kTaskShear;
            goblin->AI_TaskManager::Clear();
        }
        EXPECT_EQ(sheared, c.shears) << c.penned << " penned, " << c.ready << " ready";
        // The flock is released from the pen because the sheep stay in the world, and the next
        // case would otherwise count them along with its own.
        for (Sheep* sheep : flock)
            sheep->SetCaughtByFarm(false);
    }
}

// Dying takes the goblin off its village's list and lowers the count by one. The second call to
// Die has to change nothing, or a goblin would be subtracted twice and the village would replace
// one too many.
TEST_F(CaveGoblinTest, DeathLeavesTheVillageOnceAndAnEmptyCountEmptiesTheList)
{
    CaveGoblinVillage& village = Village(9, 0, 0);
    CaveGoblin* goblin = Goblin(vec2i(2, 2), "cave_goblin", 9);
    CaveGoblin* other = Goblin(vec2i(3, 2), "cave_goblin", 9);
    village.count = 2;
    village.goblins = {goblin->GetOwnId(), other->GetOwnId()};
    goblin->Die();
    goblin->Die();
    EXPECT_EQ(CaveGoblinVillages::FindVillage(9)->count, 1);
    EXPECT_EQ(CaveGoblinVillages::FindVillage(9)->goblins, std::vector<uint64_t>{other->GetOwnId()});
    // The count is forced to 0 while the list still holds one goblin. Its death must not push the
    // count to -1, and the list is emptied so that both agree again.
    CaveGoblinVillages::FindVillage(9)->count = 0;
    other->Die();
    EXPECT_EQ(CaveGoblinVillages::FindVillage(9)->count, 0);
    EXPECT_TRUE(CaveGoblinVillages::FindVillage(9)->goblins.empty());
}
} // namespace

namespace
{
// Covers the registry's own work: picking areas for villages, building them when light comes near,
// and filling and removing them. It loads its own item list, in which the camp has 100 health and
// a level portal exists.
class CaveGoblinRegistryTest : public CaveGoblinBuilderTest
{
protected:
    void SetUp() override
    {
        CaveGoblinBuilderTest::SetUp();
        dir.Write("data/items.xml", R"(<items><item name="goblin_camp" properties="cave_goblins_camp,healt=100"/>)"
                                    R"(<item name="portal" properties="level_portal"/></items>)");
        world.LoadItems(String("data/items.xml"));
        MonstersManager::Instance();
    }
    // An area of the size (cells) at the position, with the name and flag.
    void AddArea(const vec2f& at, int32_t size, const char* name, uint8_t flag = 0)
    {
        WorldArea area;
        area.box = BBox::FromPoints(at - vec2f(2.0f, 2.0f), at + vec2f(2.0f, 2.0f));
        // The size is a field of its own and does not follow from the box, which is always 4 by 4
        // cells here. The choice of candidates goes by this field.
        area.second = size;
        area.name = String(name);
        area.flag = flag;
        world.GetAreas().push_back(area);
    }
    // Passes the parameters through the same XML route a level uses. Only the smallest area size
    // varies; the spawn radius is fixed at 6 cells, which the test of the light relies on.
    void Params(int32_t caveArea)
    {
        TiXmlDocument document;
        const std::string text = "<spawn><params><spawn_cave_area value=\"" + std::to_string(caveArea) +
                                 "\"/><spawn_radius value=\"6\"/><check_pop_radius value=\"9\"/></params></spawn>";
        document.Parse(text.c_str());
        CaveGoblinVillages::LoadParams(document.RootElement());
    }
    // The cast gives null if the item did not turn into a village main building, so the callers
    // check the pointer before they use it.
    CaveGoblinsMainBuildingEntity* MainBuilding(const vec2i& cell)
    {
        return dynamic_cast<CaveGoblinsMainBuildingEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("goblin_camp")), CellPos{cell.x, cell.y}, nullptr, -1));
    }
};

// Areas are identified by their index in the world's list, so the order of the calls below
// matters: the expected indexes 1 and 3 are the second and the fourth area added.
TEST_F(CaveGoblinRegistryTest, CandidatesAreNamedVillageAreasAndLargeEnoughUnnamedOnesFifteenCellsFromThePortal)
{
    world.CreateItemEntity(world.FindItem(HashString("portal")), CellPos{5, 5}, nullptr, -1);
    AddArea(vec2f(5.0f, 19.0f), 10, "");                  // 14 cells from the portal
    AddArea(vec2f(5.0f, 20.0f), 10, "");                  // 15 cells
    AddArea(vec2f(25.0f, 20.0f), 3, "");                  // too small
    AddArea(vec2f(25.0f, 25.0f), 0, "cave_goblin_grave"); // named for a village
    AddArea(vec2f(30.0f, 25.0f), 50, "iceCave");          // named something else
    AddArea(vec2f(35.0f, 25.0f), 50, "", 1);              // flagged
    Params(5);
    CaveGoblinVillages::Update(0.0f);
    EXPECT_EQ(CaveGoblinVillages::GetCandidates(), (std::vector<int32_t>{1, 3}));
    // An unnamed area that is accepted gets the plain village name, while a refused one keeps its
    // empty name.
    EXPECT_EQ(world.GetAreas()[1].name, String("cave_goblin"));
    EXPECT_EQ(world.GetAreas()[0].name, String(""));
    EXPECT_FALSE(CaveGoblinVillages::NeedsInit());

    // With the smallest size 0 every unnamed area qualifies.
    world.GetAreas()[1].name = String("");
    // The name given in the first round was taken away again, so area 1 has to qualify as an
    // unnamed one. Area 2 with size 3 now passes as well. Area 0 is still too close to the portal,
    // area 4 has a foreign name and area 5 is flagged.
    Params(0);
    CaveGoblinVillages::Update(0.0f);
    EXPECT_EQ(CaveGoblinVillages::GetCandidates(), (std::vector<int32_t>{1, 2, 3}));
}

// The light is at (20, 17) and the radius is 6. The first area is 4 cells away and gets built, the
// second is 16 away and stays a candidate.
TEST_F(CaveGoblinRegistryTest, TheLightBuildsTheVillagesOfCandidatesWithinTheSpawnRadiusOnce)
{
    AddArea(vec2f(16.0f, 17.0f), 40, "");
    AddArea(vec2f(36.0f, 17.0f), 40, "");
    world.GetAreas()[0].first = 20;
    Params(0);
    CaveGoblinVillages::Update(0.0f);
    ASSERT_EQ(CaveGoblinVillages::GetCandidates().size(), 2u);
    CaveGoblinVillages::BuildVillagesNear(vec2i(20, 17));
    EXPECT_EQ(CaveGoblinVillages::GetCandidates(), std::vector<int32_t>{1});
    ASSERT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
    // The same light again builds nothing, because a built area has left the list of candidates.
    CaveGoblinVillages::BuildVillagesNear(vec2i(20, 17));
    EXPECT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
}

// Follows a village through its life: the first update fills it to its limit of 3 at once, later
// losses are replaced one at a time, and a village whose main building has no health left is
// removed.
TEST_F(CaveGoblinRegistryTest, TheFirstFillSpawnsUpToTheLimitThenOneGoblinPerMinuteAndAVillageWithoutItsBuildingGoes)
{
    CaveGoblinsMainBuildingEntity* building = MainBuilding(vec2i(10, 10));
    ASSERT_NE(building, nullptr);
    CaveGoblinVillage& village = Village(3, CaveGoblinVillage::kFarm, 0);
    village.mainBuildingId = building->GetNetworkId();
    village.centre = vec2i(10, 10);
    village.limit = 3;
    // Keeps the scan from starting. The test advances the time by 65 seconds in all, less than the
    // 100 set here, so the limit stays at the 3 given above.
    village.scanTimer = 100.0f;
    CaveGoblinVillages::UpdateVillages(0.0f);
    ASSERT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
    const CaveGoblinVillage& filled = CaveGoblinVillages::GetVillages()[0];
    EXPECT_EQ(filled.count, 3);
    EXPECT_EQ(filled.goblins.size(), 3u);
    EXPECT_FALSE(filled.firstFill);
    // Every id on the list has to resolve to a living goblin that points back to this village,
    // because deaths and alarms work through both directions.
    for (uint64_t id : filled.goblins)
    {
        auto* goblin = dynamic_cast<CaveGoblin*>(EnemyManager::Instance()->FindById(id));
        ASSERT_NE(goblin, nullptr);
        EXPECT_EQ(goblin->GetVillageId(), 3u);
    }

    // A loss is replaced once the village's minute has run down, checked every 5 s.
    CaveGoblinVillages::GetVillages()[0].count = 2;
    // Eleven steps of 5 seconds make 55, so the minute is not over yet. The two steps after the
    // check lead to 60 and 65, which leaves room for the check that notices the expired timer.
    for (int i = 0; i < 11; ++i)
        CaveGoblinVillages::UpdateVillages(5.0f);
    EXPECT_EQ(CaveGoblinVillages::GetVillages()[0].count, 2) << "55 s";
    CaveGoblinVillages::UpdateVillages(5.0f);
    CaveGoblinVillages::UpdateVillages(5.0f);
    EXPECT_EQ(CaveGoblinVillages::GetVillages()[0].count, 3);

    // Without health the building counts as gone, and an update with no time passing is enough to
    // drop the village.
    building->SetHealth(0.0f);
    CaveGoblinVillages::UpdateVillages(0.0f);
    EXPECT_TRUE(CaveGoblinVillages::GetVillages().empty());
}

// Twelve cells in a row are tried, from column 3 to column 14. The first ten get a ladder, up to
// column 12, and the goblin refuses from column 13 on although that cell is open.
TEST_F(CaveGoblinBuilderTest, AnInvasionGoblinPlacesAtMostTenLadders)
{
    Paint(std::vector<std::string>(20, std::string(30, '.')));
    CaveGoblin* goblin = Goblin(vec2i(2, 2), "goblin_invader");
    int32_t placed = 0;
    for (int32_t i = 0; i < 12; ++i)
        placed += goblin->PlaceLadder(vec2i(3 + i, 5)) ? 1 : 0;
    EXPECT_EQ(placed, CaveGoblin::kLadders);
    EXPECT_EQ(goblin->GetLaddersLeft(), 0);
    EXPECT_EQ(Front(12, 5), Index("cave_ladder"));
    EXPECT_EQ(Front(13, 5), -1) << "the eleventh places none";
}

// The village has gravestones at columns 3 and 6, and a goblin already stands on the first.
// Whoever wants to rest has to be sent to the other one.
TEST_F(CaveGoblinBuilderTest, AGoblinRestsOnlyAtAGravestoneWhereNoOtherGoblinStands)
{
    Paint(std::vector<std::string>(20, std::string(30, '.')));
    CaveGoblinVillage& village = Village(8, CaveGoblinVillage::kGrave, 0);
    village.centre = vec2i(5, 5);
    village.box = BBox::FromPoints(vec2f(0.0f, 0.0f), vec2f(12.0f, 6.0f));
    for (int32_t x : {3, 6})
        world.SetFrontBlock(x, 5, Index("cave_gravestone"), false);
    Goblin(vec2i(3, 5), "cave_goblin", 8);
    // The grave is chosen at random among the free ones, so one correct result could be luck.
    // Eight rounds in a row make a wrong choice very likely to show.
    for (int i = 0; i < 8; ++i)
    {
        CaveGoblin* goblin = Goblin(vec2i(9, 5), "cave_goblin", 8);
        goblin->AddTask(CaveGoblin::kTaskRestAtGrave);
        goblin->AI_TaskManager::Update(0.1f);
        // The rest task puts a walk in front of itself, so the queue holds two tasks and the first
        // one carries the target cell.
        ASSERT_EQ(goblin->GetInstances().size(), 2u);
        const AI_TaskInstance& walk = goblin->GetInstances().front();
        vec2i cell;
        ASSERT_EQ(walk.id, CaveGoblin::kTaskGoto);
        ASSERT_TRUE(CaveGoblin::CellArgument(walk, cell));
        EXPECT_EQ(cell, vec2i(6, 5)) << "the gravestone at 3 is taken";
        goblin->AI_TaskManager::Clear();
        // Moves the goblin far away from the village, so that it is not in the way when the next
        // round places its goblin at (9, 5).
        goblin->SetCell(20, 15);
    }
}

// The building finds its village by its own id and drops the stored resources there. They appear
// at the village centre in column 12 and not at the building in column 10.
TEST_F(CaveGoblinRegistryTest, TheMainBuildingDropsTheStoreAtTheCentreAndTakesItsVillagesSkin)
{
    CaveGoblinsMainBuildingEntity* building = MainBuilding(vec2i(10, 10));
    ASSERT_NE(building, nullptr);
    EXPECT_FLOAT_EQ(building->GetMaxHealth(), 100.0f);
    CaveGoblinVillage& village = Village(4, CaveGoblinVillage::kBarracks, 2);
    village.mainBuildingId = building->GetNetworkId();
    village.centre = vec2i(12, 10);
    // The store holds resource indexes. The last value matches no loaded resource and has to be
    // skipped without stopping the other two.
    village.store = {ResourceIndex("wool"), ResourceIndex("bone"), 999};
    const size_t before = world.GetDroppedEntities().size();
    building->SetHealth(0.0f);
    EXPECT_TRUE(building->OnCrash());
    ASSERT_EQ(world.GetDroppedEntities().size(), before + 2) << "an unknown resource drops nothing";
    for (size_t i = before; i < world.GetDroppedEntities().size(); ++i)
    {
        EXPECT_EQ(world.GetDroppedEntities()[i]->GetOwner(), -1);
        EXPECT_EQ(world.PointToCell(world.GetDroppedEntities()[i]->GetTransform()->GetPosition()).x, 12);
    }
}
} // namespace

namespace
{
// The hook in the next test captures nothing, so it can only reach a variable with static
// lifetime. Each case clears the list before it starts.
std::vector<vec2i> s_buildingNotices;
} // namespace

TEST_F(CaveGoblinBuilderTest, ADigStrikeIntoAColonyBuildingOutOfViewLeavesANoticeAndAPlainCellNone)
{
    // Only strikes reported as out of view are kept, so a strike reported as visible would leave
    // the list empty and fail the first case.
    Monster::SetBuildingAttackHook([](const vec2i& cell, bool offScreen) {
        if (offScreen)
            s_buildingNotices.push_back(cell);
    });
    struct Case
    {
        bool built;
        size_t notices;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.built ? "a built cell" : "a plain cell");
        s_buildingNotices.clear();
        Paint({"BBBBBBBB", "B......B", "B....B.B", "BBBBBBBB"});
        // This flag is what marks the rock at (5, 2) as part of a colony building. Both cases dig
        // into the same rock, so the notice depends on the flag alone.
        world.SetCellFlags(5, 2, c.built ? 0x8 : 0);
        CaveGoblin* goblin = Goblin(vec2i(4, 2));
        auto* animation = new FakeAnimation();
        goblin->AddTask(CaveGoblin::kTaskDig, {CaveGoblin::CellValue(vec2i(5, 2))});
        // The first update starts the dig task. Only then are the state and the animation replaced
        // by hand, since starting the task could set them itself.
        goblin->AI_TaskManager::Update(0.1f);
        // In the digging state the strike comes with the animation's "attack".
        goblin->SetState(AI::kStateDigging);
        // The goblin's list holds the animation through a counted reference, and the raw pointer
        // is kept just to raise the event later. The list shrinks to one entry, so the index has
        // to be 0.
        goblin->GetAnimations().assign(1, Ref<IAnimation>(animation));
        goblin->SetAnimationIndex(0);
        goblin->AI_TaskManager::Update(0.1f);
        EXPECT_TRUE(s_buildingNotices.empty()) << "no strike before the event";
        animation->event = String("attack");
        goblin->AI_TaskManager::Update(0.1f);
        ASSERT_EQ(s_buildingNotices.size(), c.notices);
        if (c.notices)
        {
            EXPECT_EQ(s_buildingNotices.front(), vec2i(5, 2));
        }
    }
    // The hook is shared by the whole process and would still be called in later tests, so it is
    // taken out again.
    Monster::SetBuildingAttackHook(nullptr);
}

// Goes through the outcomes of a collect: a resource that needs a container is given up, one of
// two reserved drops is taken, full hands take nothing, and a drop in flight is left alone.
TEST_F(CaveGoblinTest, ACollectTakesOneReservedDropInFlightToItsHandAndGivesUpAResourceThatComesInAContainer)
{
    // The bucket is declared as the container for water, which is what makes water impossible to
    // carry by hand.
    Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/><resource name="water"/>
        <resource name="bucket" properties="container_for=water"/>)");
    LoadResourcesAndBlocks();
    Paint({"..........", "..........", "..........", "##########"});
    CaveGoblin* goblin = Goblin(vec2i(4, 2));
    const float size = Size();
    // Places a drop in the middle of cell (4, 2), where the goblin stands, so no walk is needed.
    // It is stopped and reserved for the goblin because a collect takes only reserved drops that
    // are at rest.
    auto drop = [&](const char* resource) {
        std::vector<DynamicEntity*> dropped;
        world.DropResources(dropped, ResourceIndex(resource), 1, 4.5f * size, 2.5f * size, 0);
        EXPECT_EQ(dropped.size(), 1u);
        dropped[0]->Stop();
        dropped[0]->SetCollectState(0);
        dropped[0]->SetClaimant(goblin);
        return dropped[0];
    };
    auto collect = [&] {
        goblin->AddTask(CaveGoblin::kTaskCollect);
        goblin->AI_TaskManager::Update(0.1f);
        // Done in one call: no cancel gives anything up afterwards.
        EXPECT_TRUE(goblin->GetInstances().empty());
    };
    DynamicEntity* water = drop("water");
    collect();
    EXPECT_TRUE(goblin->GetCarried().empty());
    EXPECT_EQ(water->GetClaimant(), nullptr) << "a resource that comes in a container is given up";
    water->SetCollectState(3);

    DynamicEntity* meat = drop("meat");
    DynamicEntity* bone = drop("bone");
    // Both drops are reserved and within reach, but a goblin carries one thing at a time. The meat
    // is taken and the bone stays on the ground with its claim intact.
    collect();
    EXPECT_EQ(goblin->GetCarried(), std::vector<int32_t>{ResourceIndex("meat")});
    EXPECT_TRUE(meat->IsFlying()) << "it flies to the goblin's hand";
    EXPECT_FALSE(bone->IsFlying());
    collect();
    EXPECT_EQ(goblin->GetCarried().size(), 1u) << "a goblin that carries something takes nothing more";

    // A drop still in flight is not taken, though reserved.
    goblin->GetCarried().clear();
    // The claim is still there and the hands have just been emptied. That leaves the flight as the
    // only reason to refuse the bone.
    ASSERT_EQ(bone->GetClaimant(), goblin);
    // Flying to its own position puts the drop in flight without moving it away from the goblin.
    bone->FlyTo(bone->GetTransform()->GetPosition(), 1.0f);
    collect();
    EXPECT_TRUE(goblin->GetCarried().empty());
}

// FindBlastCell looks at the goblin's cell, the next point of its way and the one after. On a
// straight climb it checks the cell the way turns into; otherwise it checks the next point itself.
TEST_F(CaveGoblinTest, OnAStraightClimbThatTurnsTheGoblinBlastsTheCellItTurnsIntoElseTheNextPoint)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="web" properties="path_permeable"/>)");
    LoadResourcesAndBlocks();
    legendFront['W'] = Index("web");
    // Webs at (4, 1), (2, 2) and (4, 3); the goblin stands at (3, 3).
    Paint({"......", "....W.", "..W...", "....W.", "######"});
    CaveGoblin* goblin = Goblin(vec2i(3, 3));
    const vec2i own(3, 3);
    // In the first row the way goes from (3, 3) up to (3, 2) and then sideways into the web at (2,
    // 2), so that cell is blasted. In the last row the step to (4, 2) is diagonal and no climb, so
    // the web at (4, 1) behind it does not count yet.
    struct Case
    {
        const char* name;
        vec2i next;
        bool hasAfter;
        vec2i after;
        bool found;
        vec2i cell;
    } cases[] = {
        {"a climb turning into a web", vec2i(3, 2), true, vec2i(2, 2), true, vec2i(2, 2)},
        {"a climb turning into open air", vec2i(3, 2), true, vec2i(4, 2), false, vec2i()},
        {"a climb going on straight up", vec2i(3, 2), true, vec2i(3, 1), false, vec2i()},
        {"a web as the next point", vec2i(4, 3), true, vec2i(5, 3), true, vec2i(4, 3)},
        {"a web as the next point at the way's end", vec2i(4, 3), false, vec2i(), true, vec2i(4, 3)},
        {"a web two cells away, not on a turn", vec2i(4, 2), true, vec2i(4, 1), false, vec2i()},
    };
    for (const Case& c : cases)
    {
        vec2i cell(-1, -1);
        // The point after the next is passed as null when the way ends there, and the function has
        // to cope with that.
        EXPECT_EQ(goblin->FindBlastCell(own, c.next, c.hasAfter ? &c.after : nullptr, cell), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(cell, c.cell) << c.name;
        }
    }
}

TEST_F(CaveGoblinTest, TheGoblinsOwnAnimationsComeByStateAndFallBackToStandingWhereTheyDoNotBelong)
{
    // Fills only the named slots. The choice of a craft animation has to skip the slots left
    // empty, so the first and third craft slots are possible results and the second is not.
    auto give = [](CaveGoblin* goblin, std::initializer_list<int32_t> slots) {
        auto& animations = goblin->GetAnimations();
        ASSERT_GE(animations.size(), static_cast<size_t>(CaveGoblin::kAnimationSlots));
        for (int32_t slot : slots)
            animations[static_cast<size_t>(slot)] = Ref<IAnimation>(new FakeAnimation());
    };
    // The start index matters in two rows: the warrior begins on the spear slot and the standing
    // goblin on a craft slot, so the test shows that they leave these slots and do not merely
    // avoid entering them.
    struct Case
    {
        const char* name;
        const char* kind;
        int32_t state;
        int32_t startIndex;
        std::vector<int32_t> expected;
    } cases[] = {
        {"a worker fights with its spear", "cave_goblin", AI::kStateAttacking, AI::kAnimStop, {CaveGoblin::kAnimSpear}},
        // Left to the framework's choice, below the goblin's own slots.
        {"a warrior has no spear animation", "cave_goblin_warrior", AI::kStateAttacking, CaveGoblin::kAnimSpear, {}},
        {"work picks a craft animation the goblin has",
         "cave_goblin",
         AI::kStateTimedWork,
         AI::kAnimStop,
         {CaveGoblin::kAnimCraftFirst, CaveGoblin::kAnimCraftFirst + 2}},
        {"standing leaves the goblin's own slots",
         "cave_goblin",
         AI::kStateStanding,
         CaveGoblin::kAnimCraftFirst,
         {AI::kAnimStop}},
    };
    for (const Case& c : cases)
    {
        CaveGoblin* goblin = Goblin(vec2i(3, 2), c.kind);
        give(goblin,
             {AI::kAnimStop, CaveGoblin::kAnimSpear, CaveGoblin::kAnimCraftFirst, CaveGoblin::kAnimCraftFirst + 2});
        goblin->SetState(c.state);
        goblin->SetAnimationIndex(c.startIndex);
        // The qualified name calls the goblin's own version directly, without virtual dispatch.
        goblin->CaveGoblin::OnAnimationEvent(0.1f);
        const int32_t index = goblin->GetAnimationIndex();
        if (c.expected.empty())
        {
            EXPECT_LT(index, CaveGoblin::kAnimSpear) << c.name;
        }
        else
        {
            EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), index), c.expected.end())
                << c.name << ": " << index;
        }
    }
    // A craft animation that still plays is kept; one that finished gives way to another pick.
    CaveGoblin* worker = Goblin(vec2i(3, 2));
    // This goblin has a single craft animation, so the random pick can only give that one and the
    // number of plays can be followed exactly.
    give(worker, {AI::kAnimStop, CaveGoblin::kAnimCraftFirst + 1});
    worker->SetState(AI::kStateTimedWork);
    worker->CaveGoblin::OnAnimationEvent(0.1f);
    ASSERT_EQ(worker->GetAnimationIndex(), CaveGoblin::kAnimCraftFirst + 1);
    auto* craft = static_cast<FakeAnimation*>(worker->GetCurrentAnimation());
    // The counter tells a kept animation from a restarted one, which the index alone cannot show
    // because it stays the same either way.
    const int plays = craft->plays;
    EXPECT_FALSE(craft->looping) << "played once";
    worker->CaveGoblin::OnAnimationEvent(0.1f);
    EXPECT_EQ(craft->plays, plays) << "still playing";
    craft->finished = true;
    worker->CaveGoblin::OnAnimationEvent(0.1f);
    EXPECT_EQ(craft->plays, plays + 1) << "played again once finished";
}

// The kind lists a pick for the hand and the belt and a weapon for the hand only. The shown tool
// is chosen by its alias, and the activity decides between the two.
TEST_F(CaveGoblinTest, TheToolListIsReadOnceAndAWorkerShowsItsPickAndAFighterItsWeapon)
{
    CaveGoblin* goblin = Goblin(vec2i(3, 2), "goblin_tools");
    EXPECT_EQ(goblin->GetToolSlots(), (std::vector<std::string>{"hand", "belt"}));
    // Loading the parameters twice must not append the slots again, which would leave four instead
    // of two.
    goblin->LoadParams();
    EXPECT_EQ(goblin->GetToolSlots().size(), 2u) << "a second read adds nothing";
    goblin->ApplySkin();
    EXPECT_EQ(goblin->GetTool(), String("pick")) << "a worker's skin comes with its pick";
    // Changing the activity switches the tool by itself; no call to SetTool is needed.
    goblin->SetActivity(AI::kActivityAttack);
    EXPECT_EQ(goblin->GetTool(), String("weapon"));
    goblin->SetTool(String("saw"));
    EXPECT_EQ(goblin->GetTool(), String("saw")) << "a name the list lacks hides the tools and is kept";
}

// An invasion goblin with ladders climbs its own column through open air (setting ladders as it
// goes), where the framework's rules find no hold; other goblins and one without ladders do not.
// A goblin on its parachute glides: steps over air cost it nothing more.
TEST_F(CaveGoblinTest, AnInvasionGoblinWithLaddersClimbsItsOwnColumnAndGlidesOverAir)
{
    // A wall four cells high at column 8 on a floor; the goblin stands beside it at (7, 4).
    legendFront['l'] = Index("ladder");
    std::vector<std::string> rows(5, std::string(16, '.'));
    // The wall fills rows 1 to 4 of column 8 and leaves row 0 open, so the only way across leads
    // over the top. The ladder at (5, 2) later serves as a front block that closes a column.
    for (size_t y = 1; y < 5; ++y)
        rows[y][8] = '#';
    rows[2][5] = 'l';
    rows.emplace_back(16, '#');
    Paint(rows);

    CaveGoblin* invader = Goblin(vec2i(7, 4), "goblin_invader");
    struct Step
    {
        const char* name;
        vec2i to;
        bool climbs;
    } steps[] = {
        {"up its own column", vec2i(7, 3), true},
        {"up its own column, far above", vec2i(7, 0), true},
        {"another column", vec2i(6, 3), false},
        {"its own cell", vec2i(7, 4), false},
    };
    // Each climb starts one cell below its target. The rule looks at the goblin's own column and
    // at whether the target lies above the goblin, not at the distance: row 0 is allowed just like
    // row 3, while the goblin's own cell is not a climb.
    for (const Step& s : steps)
        EXPECT_EQ(invader->CanClimbBetween(vec2i(s.to.x, s.to.y + 1), s.to), s.climbs) << s.name;
    CaveGoblin* atLadder = Goblin(vec2i(5, 4), "goblin_invader");
    EXPECT_TRUE(atLadder->CanClimbBetween(vec2i(5, 4), vec2i(5, 3)));
    EXPECT_FALSE(atLadder->CanClimbBetween(vec2i(5, 3), vec2i(5, 2))) << "a front block is in the way";

    // The budget limits how much searching is done, so it is refilled before each search. A
    // refusal then means that no way was found and not that the budget had run out.
    PathSearchBudget::Reset();
    EXPECT_TRUE(invader->RunPathSearchNow(vec2i(12, 4), AI::kArriveOnGoal)) << "over the wall";
    CaveGoblin* warrior = Goblin(vec2i(7, 4), "cave_goblin_warrior");
    PathSearchBudget::Reset();
    EXPECT_FALSE(warrior->RunPathSearchNow(vec2i(12, 4), AI::kArriveOnGoal));
    EXPECT_FALSE(warrior->CanClimbBetween(vec2i(7, 4), vec2i(7, 3)));

    // Without ladders left the invader climbs no more than the framework lets it.
    CaveGoblin* spent = Goblin(vec2i(7, 4), "goblin_invader");
    // Uses up the ladders along the top row, away from the goblin's cell (7, 4) and the cell right
    // above it, so the climb checked below gets no help from a ladder placed here.
    for (int32_t i = 0; i < CaveGoblin::kLadders; ++i)
        spent->PlaceLadder(vec2i(1 + i, 0));
    ASSERT_EQ(spent->GetLaddersLeft(), 0);
    EXPECT_FALSE(spent->CanClimbBetween(vec2i(7, 4), vec2i(7, 3)));
    PathSearchBudget::Reset();
    EXPECT_FALSE(spent->RunPathSearchNow(vec2i(12, 4), AI::kArriveOnGoal));

    // The invasion kind glides, so its path search must not charge extra for steps over air. The
    // warrior and the common goblin still pay for them.
    EXPECT_FALSE(invader->UsesAirCost()) << "on its parachute";
    EXPECT_TRUE(warrior->UsesAirCost());
    EXPECT_TRUE(Goblin(vec2i(2, 4))->UsesAirCost());
}

// What each village kind lays along a floor 12 columns wide: the barracks' chest only on a biome
// level without player fights, and it leaves the room for all three hatches; a grave's stones and
// never a hatch; a farm's fence with two sheep penned for four cells and three for five.
TEST_F(CaveGoblinBuilderTest, EachKindLaysItsOwnBuildingsChestsHatchesAndPennedSheep)
{
    // Replaces the fixture's item list by one that has a chest as well, because the barracks can
    // only place a chest that exists.
    dir.Write("data/items.xml", R"(<items><item name="goblin_camp" properties="cave_goblins_camp"/>)"
                                R"(<item name="goblin_chest"/><item name="cave_goblins_hatch1"/>)"
                                R"(<item name="cave_goblins_hatch2"/><item name="cave_goblins_hatch3"/></items>)");
    world.LoadItems(String("data/items.xml"));
    const struct
    {
        const char* what;
        const char* area;
        bool pvp;
        int32_t kind;
        size_t chests;
        size_t hatches;
        const char* rowBlock;
    } cases[] = {
        {"barracks", "cave_goblin_barrac", false, CaveGoblinVillage::kBarracks, 1, 3, nullptr},
        {"barracks of a player fight", "cave_goblin_barrac", true, CaveGoblinVillage::kBarracks, 0, 3, nullptr},
        {"grave", "cave_goblin_grave", false, CaveGoblinVillage::kGrave, 0, 0, "cave_gravestone"},
        {"farm", "cave_goblin_farm", false, CaveGoblinVillage::kFarm, 0, 99, "goblins_farm_fence"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The settings of the previous case have to go first, or the player-fight flag would carry
        // over to the cases after it.
        LevelConfig::ReleaseInstance();
        LevelConfig::Instance()->SetText("params/isBiome", String("1"));
        if (c.pvp)
            LevelConfig::Instance()->SetText("params/pvp", String("1"));
        int built = 0;
        // A fight's kind is drawn: the seeds that give the asked kind are looked at.
        for (uint32_t seed = 1; seed <= 40 && built < 4; ++seed)
        {
            Paint(std::vector<std::string>(30, std::string(40, 'B')));
            // Entities of earlier builds stay in the world, so the counting further down starts at
            // this index.
            const size_t before = world.GetItemEntities().size();
            // A fresh manager starts without creatures, so the sheep counted later belong to this
            // build alone.
            MonstersManager::ReleaseInstance();
            MonstersManager::Instance();
            CaveGoblinVillages::Reset();
            Random::Seed(seed);
            CaveGoblinVillages::BuildVillage(Area(10.0f, 22.0f, c.area));
            m_objects->FlushPending();
            ASSERT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
            if (CaveGoblinVillages::GetVillages()[0].kind != c.kind)
                continue;
            ++built;
            size_t chests = 0, hatches = 0;
            const auto& entities = world.GetItemEntities();
            for (size_t i = before; i < entities.size(); ++i)
                if (const auto& entity = entities[i]; entity && entity->GetItem())
                {
                    chests += entity->GetItem()->name == HashString("goblin_chest") ? 1 : 0;
                    for (const char* name : {"cave_goblins_hatch1", "cave_goblins_hatch2", "cave_goblins_hatch3"})
                        hatches += entity->GetItem()->name == HashString(name) ? 1 : 0;
                }
            int32_t row = 0;
            for (int32_t x = 0; x < 40; ++x)
                row += c.rowBlock && Front(x, 19) == Index(c.rowBlock) ? 1 : 0;
            size_t sheep = 0;
            for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
                sheep += creature->GetCreatureName() == String("sheep") ? 1 : 0;
            EXPECT_EQ(chests, c.chests);
            if (c.kind == CaveGoblinVillage::kFarm)
            {
                ASSERT_TRUE(row == 4 || row == 5) << row;
                // Two of the fence cells are not counted for sheep: a fence of 4 holds 2 and a
                // fence of 5 holds 3. The hatch number in the table is not used for a farm, since
                // there it depends on the fence.
                EXPECT_EQ(sheep, static_cast<size_t>(row - 2));
                EXPECT_EQ(hatches, row == 4 ? 1u : 0u);
            }
            else
            {
                EXPECT_EQ(hatches, c.hatches);
                EXPECT_EQ(sheep, 0u);
                if (c.rowBlock)
                {
                    EXPECT_TRUE(row == 4 || row == 5) << row;
                }
            }
        }
        // If no seed gave the wanted kind, none of the checks above would have run, and the case
        // would pass without proving anything.
        EXPECT_GT(built, 0);
    }
}

// Each entry of the row gets a tree one cell left of it when its whole drawn height is free: a
// tree that would reach into the ceiling is left out, and the next entry's tree is tried on its own.
TEST_F(CaveGoblinBuilderTest, ATreeGrowsLeftOfAnEntryOnlyWhereItsWholeHeightIsFree)
{
    LevelConfig::Instance()->SetText("params/isBiome", String("1"));
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="bedrock" properties="no_break"/>)" +
           R"(<block name="soil" properties="land"/><block name="cave_ladder" through="true"/>)" +
           R"(<block name="trunk" through="true"/>)");
    LoadResourcesAndBlocks();
    // The blocks were loaded again with a different list, so the letter is bound to the index that
    // the rock has now.
    legendFront['B'] = Index("bedrock");
    world.InitServices();
    ASSERT_NE(world.GetTrees(), nullptr);
    bool some = false;
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        Paint(std::vector<std::string>(30, std::string(40, 'B')));
        // Each seed starts without the trees of the one before, so the records read after the
        // build are its own.
        world.GetTrees()->Clear();
        world.GetTrees()->AddKind(TreeKind{Index("trunk"), 6});
        CaveGoblinVillages::Reset();
        Random::Seed(seed);
        // Rows 17 to 19 are open above the floor (row 20), rock above them.
        CaveGoblinVillages::BuildVillage(Area(10.0f, 22.0f, "cave_goblin_barrac"));
        const auto& trees = world.GetTrees()->GetRecords();
        // The main building and three hatches: four entries, four trees at most.
        EXPECT_LE(trees.size(), 4u);
        // Looks for a build with at least one tree but fewer than four. Without such a build the
        // test could not tell whether a tree that does not fit is skipped by itself or stops the
        // ones after it.
        some = some || (!trees.empty() && trees.size() < 4u);
        for (const TreeRec& tree : trees)
        {
            EXPECT_EQ(tree.y, 19);
            EXPECT_LE(tree.height, 3) << "under the ceiling";
            for (int32_t i = 0; i < tree.height; ++i)
                EXPECT_EQ(Front(tree.x, 19 - i), Index("trunk"));
            // The cell above the top of the tree shows that the recorded height is the drawn one.
            // A tree of 3 fills rows 19 to 17 and meets the rock of row 16; a shorter one has an
            // open cell above it.
            EXPECT_EQ(Front(tree.x, 19 - tree.height), tree.height == 3 ? Index("bedrock") : -1);
        }
    }
    EXPECT_TRUE(some) << "a build with trees planted and trees left out";
}

// A side neighbour is taken without a line of sight, even inside rock; a diagonal neighbour or a
// farther target needs one. An invasion goblin takes dwarves only, and the nearest target wins.
TEST_F(CaveGoblinTest, ATargetBesideItNeedsNoLineOfSightADiagonalOneDoesAndTheNearestWins)
{
    // The goblin stands at (5, 4). The rows come in contrasts: (6, 4) in rock is taken, the
    // diagonal (6, 3) in rock is not, and the same diagonal in the open is.
    struct Case
    {
        const char* what;
        const char* kind;
        vec2i at;
        bool rock;
        int32_t type;
        bool taken;
    } cases[] = {
        {"beside it, in rock", "cave_goblin", {6, 4}, true, 1, true},
        {"a diagonal neighbour, in rock", "cave_goblin", {6, 3}, true, 1, false},
        {"a diagonal neighbour in the open", "cave_goblin", {6, 3}, false, 1, true},
        {"two cells off, in rock", "cave_goblin", {7, 4}, true, 1, false},
        {"an animal, for an invasion goblin", "goblin_invader", {6, 4}, false, 0x4000, false},
        {"a dwarf, for an invasion goblin", "goblin_invader", {6, 4}, false, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint({"..........", "..........", "..........", "..........", "..........", "##########"});
        // The block is set after painting, right on the target's cell, so the target itself sits
        // in the rock and the line of sight to it is cut.
        if (c.rock)
            world.GetCell(c.at.x, c.at.y)->front = Index("rock");
        CaveGoblin* goblin = Goblin(vec2i(5, 4), c.kind);
        RecordingCreature* other = Make("plain", c.at);
        other->SetTypeCode(c.type);
        m_objects->FlushPending();
        EXPECT_EQ(goblin->FindTarget(), c.taken ? static_cast<IEnemyBase*>(other) : nullptr);
        // Both creatures are removed and the change is flushed before the next row, otherwise an
        // earlier target could win the search.
        delete other;
        delete goblin;
        m_objects->FlushPending();
    }
    Paint({"..........", "..........", "..........", "..........", "..........", "##########"});
    CaveGoblin* goblin = Goblin(vec2i(5, 4));
    // The farther creature is made first, at 3 cells against 2, so a search that simply took the
    // first one it met would give the wrong answer.
    RecordingCreature* far = Make("plain", vec2i(2, 4));
    RecordingCreature* near = Make("plain", vec2i(7, 4));
    far->SetTypeCode(1);
    near->SetTypeCode(1);
    m_objects->FlushPending();
    EXPECT_EQ(goblin->FindTarget(), static_cast<IEnemyBase*>(near));
}

// The scans of the registry's frame cap a village at 7 goblins on a biome level and at twice the
// colony's level elsewhere, however large the cave.
TEST_F(CaveGoblinRegistryTest, AVillagesScanIsCappedAtSevenOnABiomeLevelAndAtTwiceTheColonysLevelElsewhere)
{
    const struct
    {
        const char* what;
        bool biome;
        int32_t limit;
    } cases[] = {{"a biome level", true, 7}, {"another level, colony level 1", false, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LevelConfig::ReleaseInstance();
        if (c.biome)
            LevelConfig::Instance()->SetText("params/isBiome", String("1"));
        // The horizon is row 15; the cave below it is open 40 columns wide.
        std::vector<std::string> rows(30, std::string(40, 'B'));
        // Opens rows 15 to 28 over the full width, 14 times 40 or 560 cells. At one goblin per 25
        // cells that would allow 22, so in both cases the cap decides the limit.
        for (int32_t y = 15; y < 29; ++y)
            rows[static_cast<size_t>(y)] = std::string(40, '.');
        Paint(rows);
        Params(0);
        CaveGoblinVillages::Reset();
        Params(0);
        // A village without a living main building is removed by the update, so the record needs a
        // real one before the loop starts.
        CaveGoblinsMainBuildingEntity* building = MainBuilding(vec2i(20, 20));
        ASSERT_NE(building, nullptr);
        CaveGoblinVillage& village = Village(4, CaveGoblinVillage::kBarracks, 0);
        village.mainBuildingId = building->GetNetworkId();
        village.centre = vec2i(20, 20);
        // No time passes in these updates; the scan moves on with each call. The number of calls
        // is generous, and the check afterwards shows that the scan has finished.
        for (int i = 0; i < 400; ++i)
            CaveGoblinVillages::UpdateVillages(0.0f);
        ASSERT_EQ(CaveGoblinVillages::GetVillages().size(), 1u);
        EXPECT_FALSE(CaveGoblinVillages::GetVillages()[0].scanRunning);
        // More than 200 cells would give at least 8 goblins, which is above both caps. The limit
        // below therefore comes from the cap and not from a small cave.
        EXPECT_GT(CaveGoblinVillages::GetVillages()[0].scanCounter, 200);
        EXPECT_EQ(CaveGoblinVillages::GetVillages()[0].limit, c.limit);
    }
}
