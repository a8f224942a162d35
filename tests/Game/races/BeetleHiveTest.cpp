// The beetle biome: the hive records and their lookup, the egg limits, the wake, the pocket and
// the boss of a main hive, the egg raising with its hatch waits, the raid cycle, the eggs with
// their hatch and break, the children's books, the queen's egg spots and the boss's turn, and the
// hive list in the creature block with its older layouts.
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/races/BeetleBoss.h"
#include "Source/Game/races/BeetleChild.h"
#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/BeetleNest.h"
#include "Source/Game/races/BeetleQueen.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/PathFlyFree.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "framework/engParticleManager.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/framework/ParticleTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
class BeetleHiveTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the painting, the catalogues and the object list
        // below all work on the world it provides.
        CreatureWorldTest::SetUp();
        // Forty strings of sixty characters: a string is a row (y) and a character in it a column
        // (x), so cells run from (0, 0) to (59, 39), all open.
        Paint(std::vector<std::string>(40, std::string(60, '.')));
        CurrentWorld = &world;
        world.SetHomeCell(CellPos{0, 0});
        // The ai value chooses the class that CreateCreature builds, which is why Make can cast to
        // it. The numbers matter to later tests: the queen's 100 health decides which blow
        // captures it, and its radius of 8 bounds its throws. A boss kind without a stage element
        // is stage 0, and "stage2" gives 1.
        Creatures(R"(
            <creature name="beetle_queen"><params><ai value="beetle_queen"/><healt value="100"/><height value="30"/>
                <width value="30"/><radius value="8"/></params></creature>
            <creature name="beetle_warrior"><params><ai value="beetle_child"/><healt value="20"/><height value="30"/>
                <width value="30"/><radius value="6"/></params></creature>
            <creature name="beetle_worker"><params><ai value="beetle_child"/><healt value="20"/><height value="30"/>
                <width value="30"/><radius value="6"/><specialization value="worker"/></params></creature>
            <creature name="beetle_boss_stage1"><params><ai value="beetle_boss"/><healt value="50"/><height value="40"/>
                <width value="40"/></params></creature>
            <creature name="beetle_boss_stage2"><params><ai value="beetle_boss"/><healt value="50"/><height value="40"/>
                <width value="40"/><stage value="stage2"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        // The property "beetle_egg" is what turns the item's entity into a BeetleEgg; the name
        // "egg" is just the key the Egg helper looks up. The hatch test reads the 30 health back.
        dir.Write("data/items.xml", R"(<items><item name="egg" properties="beetle_egg">
            <params><param name="healt" value="30"/></params></item></items>)");
        world.LoadItems(String("data/items.xml"));
        // Object cells and world cells of one size.
        Config::Instance()->blocksize = world.GetCellSize();
        EnemyManager::Instance();
        MonstersManager::Instance();
        BeetleHiveRegistry::Reset();
        // A fixed seed repeats the same random draws in each run, so tests that count chance
        // decisions, such as one march in ten plans, give the same outcome every time.
        Random::Seed(11);
    }
    void TearDown() override
    {
        // The records point at queens, eggs and children, so the list is emptied while those
        // objects and the world still stand. The base tear-down comes last for the same reason.
        BeetleHiveRegistry::Reset();
        LevelConfig::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Appends a record directly, past AddHive, so the id, cell and limit are exactly those given
    // and a repeated id is accepted. The hive sleeps unless the test sets active. The reference
    // points into the registry's list, so changes through it reach the stored record, but it dies
    // with the next Reset or load of the list.
    BeetleHive& Hive(uint64_t id, const vec2i& cell, int32_t limit = 10)
    {
        BeetleHive hive;
        hive.id = id;
        hive.cell = cell;
        hive.eggLimit = limit;
        BeetleHiveRegistry::GetHives().push_back(hive);
        return BeetleHiveRegistry::GetHives().back();
    }
    // A stand-in of the given type code on the cell (a dwarf by default).
    Monster* Other(const vec2i& cell, int32_t type = 1)
    {
        // Built with new instead of through the creature manager, so the parameters must be loaded
        // by hand. The type code is what makes the same "plain" kind count as a dwarf, as a beetle
        // or as neither.
        auto* other = new Monster(String("plain"), &world);
        other->LoadParams();
        other->SetTypeCode(type);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return other;
    }
    // Makes an egg and ties it to its hive in both directions: the egg keeps the hive's id and the
    // record lists the egg. An id that no record carries, such as 0, gives a loose egg that no
    // hive counts. The result is null when the item did not become a BeetleEgg, so callers assert
    // on it.
    BeetleEgg* Egg(const vec2i& cell, uint64_t hive)
    {
        auto* egg = dynamic_cast<BeetleEgg*>(
            world.CreateItemEntity(world.FindItem(HashString("egg")), CellPos{cell.x, cell.y}, nullptr, -1));
        if (egg)
        {
            egg->SetHiveId(hive);
            // The lookup returns the first record with the id, so with a repeated id the egg joins
            // the earlier hive.
            if (BeetleHive* record = BeetleHiveRegistry::FindHive(hive))
                record->eggs.push_back(egg);
        }
        m_objects->FlushPending();
        return egg;
    }
    // Goes through the creature manager, so the result also appears in GetCreatures, which Count
    // and several tests read. The cast gives null when the kind's ai value built another class,
    // which is how a wrong catalogue entry shows up.
    template <class T>
    T* Make(const char* kind, const vec2i& cell)
    {
        auto* made = dynamic_cast<T*>(MonstersManager::Instance()->CreateCreature(String(kind), cell, false, nullptr));
        m_objects->FlushPending();
        return made;
    }
    // Compares the kind's name and not the class, so the two boss stages are counted apart
    // although both are BeetleBoss. A dead creature still in the manager's list is counted too.
    size_t Count(const char* kind) const
    {
        size_t n = 0;
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            n += creature->GetCreatureName() == String(kind) ? 1 : 0;
        return n;
    }
};
} // namespace

// ---- The records ----

TEST_F(BeetleHiveTest, TheLookupFindsTheFirstRecordOfAnIdAndNoneForAnUnknownOne)
{
    // Two records share id 7. The expected column 1 shows that the earlier one at (1, 1) wins over
    // the one at (3, 3).
    Hive(7, vec2i(1, 1));
    Hive(9, vec2i(2, 2));
    Hive(7, vec2i(3, 3));
    const struct
    {
        uint64_t id;
        // A column of -1 marks an id that must not be found. Id 0 is among them: it has no meaning
        // of its own in the lookup and simply matches no record here.
        int32_t cellX;
    } cases[] = {{7, 1}, {9, 2}, {0, -1}, {8, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const BeetleHive* hive = BeetleHiveRegistry::FindHive(c.id);
        if (c.cellX < 0)
        {
            EXPECT_EQ(hive, nullptr);
            continue;
        }
        ASSERT_NE(hive, nullptr);
        EXPECT_EQ(hive->cell.x, c.cellX);
    }
}

// The limit grows by one for about ten cells of distance, from 10 at the home itself: 90 cells
// give 19 and 100 give 20. The row at 200 cells pins 29, one less than that step would suggest, so
// a change to the arithmetic shows here first.
TEST_F(BeetleHiveTest, AnAddedHiveSleepsWithItsEggLimitFromTheDistanceToTheHome)
{
    world.SetHomeCell(CellPos{5, 5});
    const struct
    {
        vec2f point;
        int32_t limit;
    } cases[] = {
        {{105.0f, 5.0f}, 20}, {{205.0f, 5.0f}, 29}, {{5.0f, 95.0f}, 19}, {{5.0f, 5.0f}, 10}, {{4.6f, 5.4f}, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        // The list is not reset between the cases, so the five hives pile up in order. The
        // reference is used within its own turn of the loop and not kept over the next AddHive.
        const BeetleHive& hive = BeetleHiveRegistry::AddHive(c.point, true);
        EXPECT_EQ(hive.eggLimit, c.limit);
        EXPECT_TRUE(hive.main);
        EXPECT_FALSE(hive.active);
        EXPECT_EQ(hive.owner, -1);
        EXPECT_EQ(hive.selectedEgg, -1);
        EXPECT_EQ(hive.growthStage, 1);
        EXPECT_FLOAT_EQ(hive.hatchTimer, 20.0f);
        EXPECT_FLOAT_EQ(hive.growthTimer, 5.0f);
        EXPECT_FLOAT_EQ(hive.growthPeriod, 5.0f);
        EXPECT_FLOAT_EQ(hive.reserved, 10.0f);
        EXPECT_NE(hive.id, 0u);
    }
    // The fifth hive came from the point (4.6, 5.4). Both parts go to the nearest cell, 5 and 5;
    // cutting off the fraction would have given column 4.
    EXPECT_EQ(BeetleHiveRegistry::GetHives()[4].cell, vec2i(5, 5));
    BeetleHiveRegistry::Reset();
    EXPECT_TRUE(BeetleHiveRegistry::GetHives().empty());
}

// Each Create call adds one record in call order, so the record at index i belongs to case i. The
// ids must differ, since eggs, queens and children find their hive by id alone.
TEST_F(BeetleHiveTest, TheGeneratorsBeetleRoomsBecomeSleepingHivesTheMainRoomTheMainHive)
{
    const struct
    {
        vec2i cell;
        bool main;
    } cases[] = {{{12, 30}, false}, {{40, 33}, true}};
    for (const auto& c : cases)
        EXPECT_TRUE(BeetleNest::Create(c.cell, c.main));
    ASSERT_EQ(BeetleHiveRegistry::GetHives().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const BeetleHive& hive = BeetleHiveRegistry::GetHives()[i];
        EXPECT_EQ(hive.cell, cases[i].cell);
        EXPECT_EQ(hive.main, cases[i].main);
        EXPECT_FALSE(hive.active);
    }
    EXPECT_NE(BeetleHiveRegistry::GetHives()[0].id, BeetleHiveRegistry::GetHives()[1].id);
}

// ---- The wake ----

TEST_F(BeetleHiveTest, ADwarfStrictlyInsideTwentyCellsWakesTheHiveOnTheNextPass)
{
    // The wake compares the squared distance with 20 * 20 = 400 and needs less than that. The
    // dwarf at (49, 26) has 19 * 19 + 6 * 6 = 397 and wakes the hive; at (50, 20) it is exactly
    // 400 and does not. The last case stands right beside the hive but has a type code that is no
    // dwarf's.
    const struct
    {
        const char* what;
        vec2i dwarf;
        int32_t type;
        bool wakes;
    } cases[] = {
        {"squared distance 397 (399 is no sum of two squares)", {30 + 19, 20 + 6}, 1, true},
        {"squared distance 361", {30 + 19, 20}, 1, true},
        {"squared distance 401", {30 + 20, 20 + 1}, 1, false},
        {"squared distance 400", {30 + 20, 20}, 1, false},
        {"a remote dwarf at 16", {30 + 4, 20}, 35874, true},
        {"no dwarf at 1", {31, 20}, 0x8C11, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BeetleHiveRegistry::Reset();
        BeetleHive& hive = Hive(5, vec2i(30, 20));
        Monster* dwarf = Other(c.dwarf, c.type);
        BeetleHiveRegistry::Update(0.1f);
        // Read through the list again and not through the earlier reference, so that the check
        // sees the record the registry holds after its update.
        EXPECT_EQ(BeetleHiveRegistry::GetHives()[0].active, c.wakes);
        EXPECT_EQ(BeetleHiveRegistry::GetHives()[0].queen != nullptr, c.wakes);
        // The timer stands at a full second in every case, woken or not: the pass ran in this
        // first update and set the wait for the next one.
        EXPECT_FLOAT_EQ(BeetleHiveRegistry::GetWakeTimer(), 1.0f);
        (void)hive;
        // A woken hive has made a queen. Replacing the creature manager clears it away, so that
        // the next case starts with neither the old dwarf nor an old queen.
        delete dwarf;
        MonstersManager::ReleaseInstance();
        MonstersManager::Instance();
    }
}

TEST_F(BeetleHiveTest, AMainHiveWakesWithTwoQueensItsPocketAndTheBossOnThePocketFloor)
{
    // Underground from row 10 down (back walls); the sky shows above.
    std::vector<std::string> rows(40, std::string(60, '.'));
    for (int y = 10; y < 40; ++y)
        rows[static_cast<size_t>(y)] = std::string(60, '#');
    Paint(rows);
    // The front blocks alone would make solid rock; the back walls are what mark these rows as
    // underground, and the search for the open sky above the hive depends on that.
    for (int y = 10; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            world.GetCell(x, y)->back = Index("wall");
    BeetleHive& hive = Hive(3, vec2i(30, 25));
    hive.main = true;
    Monster* dwarf = Other(vec2i(31, 25));
    // A step of zero is enough: the first update runs the wake pass without waiting for any time
    // to go by.
    BeetleHiveRegistry::Update(0.0f);
    ASSERT_TRUE(BeetleHiveRegistry::GetHives()[0].active);
    EXPECT_EQ(Count("beetle_queen"), 2u);
    ASSERT_EQ(Count("beetle_boss_stage1"), 1u);
    // The first open-sky row above the hive is 9: the pocket is rows 9 to 14, columns 28 to 32.
    EXPECT_EQ(BeetleHiveRegistry::PocketTop(vec2i(30, 25)), 9);
    for (int y = 8; y <= 15; ++y)
        for (int x = 27; x <= 33; ++x)
        {
            // The check covers one cell more than the pocket on each side. Rows 8 and 9 are open
            // anyway because the rock starts at row 10, hence the "y < 10"; so rows 10 to 14 in
            // columns 28 to 32 prove the digging, and row 15 with columns 27 and 33 proves that it
            // stops there.
            const bool inside = y >= 9 && y <= 14 && x >= 28 && x <= 32;
            EXPECT_EQ(world.GetFrontBlockIndex(x, y) == -1, inside || y < 10) << x << "," << y;
        }
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* boss = dynamic_cast<BeetleBoss*>(creature))
        {
            EXPECT_EQ(boss->GetHiveId(), 3u);
            EXPECT_EQ(boss->GetStage(), 0);
            // Row 14 is the lowest row of the pocket, so the boss starts on its floor and not at
            // the hive's own cell, eleven rows further down.
            EXPECT_FLOAT_EQ(boss->GetPosition().y, 14.0f * Size());
        }
    // Inside a named area whose row value lies within 9 rows below that row, the pocket rises.
    WorldArea area;
    // The open-sky row is 9. A first value of 16 lies 7 rows below it, within nine, and the
    // pocket's top moves up to 7. A value of 19 lies 10 rows below, and the top stays at 9. The
    // box holds the hive's cell (30, 25), without which the area would not apply.
    area.name = String("beetles_queen_main");
    area.box = BBox::FromPoints(vec2f(20.0f, 15.0f), vec2f(40.0f, 35.0f));
    area.first = 16;
    world.GetAreas().push_back(area);
    EXPECT_EQ(BeetleHiveRegistry::PocketTop(vec2i(30, 25)), 7);
    world.GetAreas().back().first = 19;
    EXPECT_EQ(BeetleHiveRegistry::PocketTop(vec2i(30, 25)), 9);
    delete dwarf;
}

// ---- Egg raising and raids ----

TEST_F(BeetleHiveTest, TheRaidCountdownStartsAtHalfTheLimitAndEndsThirtySecondsAfterItRanOut)
{
    // Half the limit is taken in whole numbers: 29 / 2 is 14, so 14 children start the countdown
    // and 13 do not. With a limit of 0 the half is 0 as well, and a hive with no children
    // qualifies.
    const struct
    {
        int32_t limit;
        int32_t living;
        bool raid;
    } cases[] = {{10, 5, true}, {10, 4, false}, {29, 14, true}, {29, 13, false}, {0, 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.living) + " of " + std::to_string(c.limit));
        // A local record will do, as UpdateRaid works on the hive it is given and does not look it
        // up in the registry.
        BeetleHive hive;
        hive.eggLimit = c.limit;
        hive.livingChildren = c.living;
        BeetleHiveRegistry::UpdateRaid(hive);
        EXPECT_EQ(hive.raid, c.raid);
        EXPECT_FLOAT_EQ(hive.raidTimer, c.raid ? 120.0f : 0.0f);
    }
    BeetleHive hive;
    hive.eggLimit = 10;
    hive.livingChildren = 5;
    int passes = 0;
    // UpdateRaid takes no time step: one call counts as one second. The call in the loop's head
    // starts the countdown at 120 and is not counted, so after n passes the timer stands at 120 -
    // n, and pass 151 brings it to -31, which ends the raid.
    for (BeetleHiveRegistry::UpdateRaid(hive); hive.raid; BeetleHiveRegistry::UpdateRaid(hive))
        ++passes;
    // 120 passes to 0, 30 more of raid, and the one that drops below -30.
    EXPECT_EQ(passes, 151);
    // The hive still has 5 children of 10, so the very next pass starts a new countdown. A raid
    // ends by its timer and not by a lack of warriors.
    BeetleHiveRegistry::UpdateRaid(hive);
    EXPECT_TRUE(hive.raid);
    EXPECT_FLOAT_EQ(hive.raidTimer, 120.0f);
}

// Walks one hive through its egg raising by calling RaiseEggs with chosen steps. Two timers run
// side by side: the growth timer moves the selected egg through its stages, and the hatch timer
// ends its life as an egg. The hatch timer waits at 0, neither restarting nor going below, while
// there is no egg or no room for a child.
TEST_F(BeetleHiveTest, EggsGrowThroughTheirStagesAndEachHatchWaitsLongerAsTheHiveFills)
{
    BeetleHive& made = Hive(4, vec2i(10, 10));
    made.active = true;
    made.hatchTimer = 0.0f;
    const uint64_t id = made.id;
    // No egg: the expired timer waits.
    BeetleHiveRegistry::RaiseEggs(*BeetleHiveRegistry::FindHive(id), 1.0f);
    EXPECT_FLOAT_EQ(BeetleHiveRegistry::FindHive(id)->hatchTimer, 0.0f);
    BeetleEgg* first = Egg(vec2i(8, 10), id);
    ASSERT_NE(first, nullptr);
    BeetleHive& hive = *BeetleHiveRegistry::FindHive(id);
    // Eight living children plus the newborn make 9 of 10. The wait is 20 s plus 2 s for each of
    // them at this limit, so 20 + 18 = 38. At the end of the test a hatch into an empty hive gives
    // 20 + 2 = 22.
    hive.livingChildren = 8;
    // The first egg arrives: selected and hatched on the same frame; 9 of 10 waits 38 s.
    BeetleHiveRegistry::RaiseEggs(hive, 0.1f);
    EXPECT_TRUE(first->IsState(HashString("hatch")));
    EXPECT_EQ(hive.livingChildren, 9);
    EXPECT_TRUE(hive.eggs.empty());
    // The hatched egg has left the list, so the selection goes back to -1. Otherwise the index
    // would name an egg that is no longer there.
    EXPECT_EQ(hive.selectedEgg, -1);
    EXPECT_FLOAT_EQ(hive.hatchTimer, 38.0f);

    // The next egg grows a stage every 5 s up to 4.
    BeetleEgg* second = Egg(vec2i(9, 10), id);
    // The growth timer is set by hand so that four rounds of 5 s each end on a stage change.
    // Together they take 20 s, less than the 38 s of the hatch wait, so the egg cannot hatch in
    // the middle of the loop.
    hive.growthTimer = 5.0f;
    // "stage4" stands twice: the fourth round has no further stage to go to, and the egg must stay
    // in the last one and not leave it for the hatch.
    const char* stages[] = {"stage2", "stage3", "stage4", "stage4"};
    for (const char* stage : stages)
    {
        SCOPED_TRACE(stage);
        for (int i = 0; i < 5; ++i)
            BeetleHiveRegistry::RaiseEggs(hive, 1.0f);
        EXPECT_TRUE(second->IsState(HashString(stage)));
    }
    // Full: the expired timer holds the egg until a child dies.
    hive.hatchTimer = 0.0f;
    // Ten of ten: the hatch is put off although its timer ran out, and the egg stays in the list.
    // Once the count drops, the same expired timer hatches it on the next call.
    hive.livingChildren = 10;
    BeetleHiveRegistry::RaiseEggs(hive, 1.0f);
    EXPECT_EQ(hive.eggs.size(), 1u);
    hive.livingChildren = 0;
    BeetleHiveRegistry::RaiseEggs(hive, 1.0f);
    EXPECT_TRUE(second->IsState(HashString("hatch")));
    EXPECT_FLOAT_EQ(hive.hatchTimer, 22.0f);
}

// ---- Eggs ----

TEST_F(BeetleHiveTest, AnEggHatchesOneChildOfItsHiveAndFadesAwaySevenSecondsLater)
{
    // The count of children tells the ways of ending apart. A broken egg goes into the same
    // "hatch" state and fades like the others, but brings no child, and neither does an egg whose
    // hive is gone.
    const struct
    {
        const char* what;
        bool warriorLost;
        bool broken;
        bool withHive;
        int32_t children;
    } cases[] = {
        {"a hatch after a lost warrior", true, false, true, 1},
        {"a hatch", false, false, true, 1},
        {"an egg broken by dwarves", false, true, true, 0},
        {"a hatch without a hive", false, false, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BeetleHiveRegistry::Reset();
        // A new manager for each case, because the check below counts all creatures it holds and
        // would otherwise include the children of earlier cases.
        MonstersManager::ReleaseInstance();
        MonstersManager::Instance();
        BeetleHive& hive = Hive(6, vec2i(10, 10));
        hive.warriorLost = c.warriorLost;
        BeetleEgg* egg = Egg(vec2i(12, 10), 6);
        ASSERT_NE(egg, nullptr);
        EXPECT_FLOAT_EQ(egg->GetHealth(), 30.0f);
        // The egg is already bound to id 6 when the registry is emptied, so its hatch runs with an
        // id that no longer resolves.
        if (!c.withHive)
            BeetleHiveRegistry::Reset();
        if (c.broken)
        {
            // The blow of 100 is far above the 30 health. The update after it, with no time
            // passing, lets the egg act on its death, so the fade loop below still starts from
            // zero.
            egg->ApplyDamage(nullptr, 100.0f, 0);
            egg->Update(0.0f);
            EXPECT_TRUE(egg->IsState(HashString("hatch")));
            EXPECT_TRUE(BeetleHiveRegistry::GetHives()[0].eggs.empty());
        }
        else
            egg->OnMessage(String("state"), SimpleVariant("HATCH"));
        float elapsed = 0.0f;
        // The limit of 10 s is there so that an egg that never marks itself for removal fails the
        // time check instead of hanging the test.
        while (!egg->IsRemoveMarked() && elapsed < 10.0f)
        {
            egg->Update(0.05f);
            elapsed += 0.05f;
        }
        // The fade waits 5 s and takes 2 s; the frame that ends the wait also starts the fade.
        EXPECT_NEAR(elapsed, 7.0f, 0.06f);
        EXPECT_TRUE(egg->IsDone());
        const BeetleHive* after = BeetleHiveRegistry::FindHive(6);
        EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), static_cast<size_t>(c.children));
        if (c.children == 1)
        {
            auto* child = dynamic_cast<BeetleChild*>(MonstersManager::Instance()->GetCreatures()[0]);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->GetHiveId(), 6u);
            ASSERT_NE(after, nullptr);
            ASSERT_EQ(after->children.size(), 1u);
            EXPECT_EQ(after->children[0], child);
            if (c.warriorLost)
            {
                // Only a hive that lost a warrior has a fixed answer to which kind hatches. For
                // the plain hatch the test leaves the kind open.
                EXPECT_TRUE(child->IsWarrior());
            }
        }
    }
}

TEST_F(BeetleHiveTest, ASecondHatchAddsASecondFadeAndLeavingTheListMovesTheSelectionDown)
{
    BeetleHive& hive = Hive(2, vec2i(10, 10));
    BeetleEgg* a = Egg(vec2i(5, 10), 2);
    BeetleEgg* b = Egg(vec2i(6, 10), 2);
    BeetleEgg* c = Egg(vec2i(7, 10), 2);
    BeetleHive& record = *BeetleHiveRegistry::FindHive(2);
    (void)hive;
    // Setting a state the egg is already in is not ignored: the second call runs the state's entry
    // again, which is where the second fade comes from. The state alone does not take the egg off
    // the hive's list; RemoveEgg does that.
    a->SetState(HashString("hatch"));
    a->SetState(HashString("hatch"));
    EXPECT_EQ(a->Count(), 2u);
    // The selection is an index into the list and starts on c, the egg at index 2.
    record.selectedEgg = 2;
    // Egg a stood before the selection, so the index moves from 2 to 1 and still names c. Without
    // this step it would point one egg further along.
    record.RemoveEgg(a);
    EXPECT_EQ(record.selectedEgg, 1);
    // Egg c is at the selected index itself and not before it, so the number stays. Only an egg
    // ahead of the selection moves it.
    record.RemoveEgg(c);
    EXPECT_EQ(record.selectedEgg, 1);
    // Egg a left the list two steps ago. Removing it again must change nothing, neither the list
    // nor the index.
    record.RemoveEgg(a);
    ASSERT_EQ(record.eggs.size(), 1u);
    EXPECT_EQ(record.eggs[0], b);
}

// ---- Children ----

TEST_F(BeetleHiveTest, TheSpecialisationTextIsComparedExactlyAndADeadChildLeavesItsHiveOnce)
{
    // A null text leaves the element out altogether. Only the exact lower-case "worker" makes a
    // worker; every other text and no text at all give a warrior, so a wrong spelling in a
    // creature's data silently turns the kind.
    const struct
    {
        const char* text;
        bool worker;
    } cases[] = {{"worker", true}, {"Worker", false}, {"warrior", false}, {nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "none");
        Creatures(std::string(R"(<creature name="child"><params><ai value="beetle_child"/><healt value="5"/>)") +
                  (c.text ? std::string(R"(<specialization value=")") + c.text + "\"/>" : std::string()) +
                  "</params></creature>");
        // Built directly, outside the creature manager, so its parameters are read only by the
        // LoadParams call that follows. The kind gives no radius, so the 25 below is what the
        // class itself supplies.
        BeetleChild child(String("child"), &world);
        child.LoadParams();
        EXPECT_EQ(child.IsWorker(), c.worker);
        EXPECT_EQ(child.GetActivityRadius(), 25);
        // A worker never falls.
        EXPECT_EQ(child.HasGravity(), !c.worker);
        // A worker enters rock and air alike.
        world.GetCell(3, 3)->front = Index("rock");
        EXPECT_EQ(child.CanEnterCell(3, 3, false, true), c.worker);
    }
    Creatures(
        R"(<creature name="beetle_warrior"><params><ai value="beetle_child"/><healt value="5"/></params></creature>)");
    BeetleHive& hive = Hive(8, vec2i(10, 10));
    auto* warrior = Make<BeetleChild>("beetle_warrior", vec2i(12, 10));
    ASSERT_NE(warrior, nullptr);
    warrior->SetHiveId(8);
    // Both links are set by hand: the id leads the dying child to its record, and the list entry
    // is what its death has to take out.
    hive.children.push_back(warrior);
    hive.livingChildren = 3;
    // The second call must find its work done. The count goes from 3 to 2 and not to 1, so a death
    // reported twice does not free two places in the hive.
    warrior->Die();
    warrior->Die();
    EXPECT_EQ(hive.livingChildren, 2);
    EXPECT_TRUE(hive.warriorLost);
    EXPECT_TRUE(hive.children.empty());
}

// The three rock cells close off the child's right and upper side. The neighbour stands in one of
// those very cells, (11, 10), and is still chosen, since a neighbour is taken without a line of
// sight. The dwarf at (12, 9) is two columns away, needs one, and is hidden.
TEST_F(BeetleHiveTest, AChildAttacksANeighbourWithoutLookingAndSkipsWhatIsBehindWalls)
{
    auto* child = Make<BeetleChild>("beetle_warrior", vec2i(10, 10));
    ASSERT_NE(child, nullptr);
    world.GetCell(11, 10)->front = Index("rock");
    world.GetCell(10, 9)->front = Index("rock");
    world.GetCell(11, 9)->front = Index("rock");
    Monster* behind = Other(vec2i(12, 9));
    Monster* beside = Other(vec2i(11, 10));
    EXPECT_EQ(child->FindTarget(), static_cast<IEnemyBase*>(beside));
    delete beside;
    EXPECT_EQ(child->FindTarget(), nullptr);
    // The cell to the left is open, so a wall cannot be the reason that this one is passed over:
    // its type code is.
    Monster* beetle = Other(vec2i(9, 10), 0x8C11);
    EXPECT_EQ(child->FindTarget(), nullptr);
    delete beetle;
    delete behind;
}

TEST_F(BeetleHiveTest, WarriorsMarchOnTheColonysStartOnlyWhileTheirHivesRaidIsOn)
{
    // The march goes to the world's start cell, so the test sets one far from the hive at (10, 30)
    // and recognises a march by its target alone.
    world.SetStartCell(CellPos{50, 30});
    const struct
    {
        const char* what;
        bool raid;
        float timer;
        bool marches;
    } cases[] = {
        {"the raid is on", true, 0.0f, true},
        {"the raid counts down", true, 30.0f, false},
        {"no raid", false, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BeetleHiveRegistry::Reset();
        BeetleHive& hive = Hive(21, vec2i(10, 30));
        hive.raid = c.raid;
        hive.raidTimer = c.timer;
        auto* warrior = Make<BeetleChild>("beetle_warrior", vec2i(10, 30));
        ASSERT_NE(warrior, nullptr);
        warrior->SetHiveId(21);
        int marches = 0;
        // A march is one plan in ten, so a single thought proves little. Over 100 thoughts the
        // chance of seeing none is 0.9 to the power of 100, below one in ten thousand, while the
        // other two cases must give none at all.
        for (int i = 0; i < 100; ++i)
        {
            warrior->Think();
            const auto* go = dynamic_cast<const AI_TaskGoto*>(warrior->GetCurrentTask());
            ASSERT_NE(go, nullptr);
            marches += go->target == vec2i(50, 30) ? 1 : 0;
            // Clearing the queue drops the task just planned, so that the next Think plans afresh
            // instead of carrying on with it.
            warrior->AI_TaskManagerV2::Clear();
        }
        // One plan in ten marches while the raid is on.
        if (c.marches)
            EXPECT_GT(marches, 0);
        else
            EXPECT_EQ(marches, 0);
    }
}

TEST_F(BeetleHiveTest, AFlightStaysInsideTheCircleWithinItsDistanceAndOffLava)
{
    auto* worker = Make<BeetleChild>("beetle_worker", vec2i(20, 20));
    ASSERT_NE(worker, nullptr);
    world.GetCell(21, 20)->front = Index("lava");
    // The container is held by a reference of its own for the whole test, because the flight is
    // given the plain pointer.
    Ref<PathContainer> path(new PathContainer());
    // The flight starts at the worker's cell (20, 20) and may go up to 4 cells from there, while
    // staying within 5 cells of the centre (17, 20).
    PathFlyFree flight(worker, path.Get(), 3, 4, vec2i(17, 20), 5, 0.0f);
    const struct
    {
        vec2i cell;
        // Traced through both limits: (22, 20) is 5 from the centre and 2 from the start and
        // passes, so the circle's edge belongs to it; (23, 20) is 6 from the centre and fails.
        // (17, 24) is 4 from the centre, but 3 * 3 + 4 * 4 = 25 from the start is more than 4 * 4
        // = 16. (21, 20) lies well inside and fails for its lava.
        bool admitted;
    } cases[] = {{{22, 20}, true},  {{21, 20}, false}, {{23, 20}, false},
                 {{22, 23}, false}, {{17, 24}, false}, {{19, 17}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        EXPECT_EQ(flight.AcceptCell(c.cell, vec2i(20, 20)), c.admitted);
    }
    Ref<PathPoint> right(new PathPoint(22, 20, nullptr));
    Ref<PathPoint> up(new PathPoint(20, 18, nullptr));
    // The cost falls as the flight gets farther from its start: 16 is the square of the allowed
    // distance and 4 the square of the two cells covered. The cell two above is just as far, but
    // costs 180 more for its direction.
    EXPECT_EQ(flight.Heuristic(right.Get(), nullptr), 16 - 4);
    EXPECT_EQ(flight.Heuristic(up.Get(), nullptr), 16 - 4 + 180);
    // Two cells from the start is not yet far enough to end the flight.
    EXPECT_EQ(flight.IsGoal(right.Get(), nullptr), nullptr);
}

// ---- The queen ----

TEST_F(BeetleHiveTest, TheQueensEggSpotIsThreeToTenColumnsAwayAndAWallEndsItsSide)
{
    auto* queen = Make<BeetleQueen>("beetle_queen", vec2i(20, 20));
    ASSERT_NE(queen, nullptr);
    // The left side is tried first and the nearest column wins, so open ground gives 20 - 3 = 17.
    // A wall ends the search on its side even when it stands closer than three columns, as at 18,
    // and the search does not go on behind it. With both sides closed the answer is (0, 0), which
    // stands for no spot.
    const struct
    {
        const char* what;
        std::vector<vec2i> walls;
        vec2i spot;
    } cases[] = {
        {"open: three to the left", {}, {17, 20}},
        {"a wall two to the left: three to the right", {{18, 20}}, {23, 20}},
        {"walls on both sides near", {{18, 20}, {22, 20}}, {0, 0}},
        {"a wall at three to the left: the right side", {{17, 20}}, {23, 20}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Painting the whole world again takes away the walls of the case before.
        Paint(std::vector<std::string>(40, std::string(60, '.')));
        for (const vec2i& wall : c.walls)
            world.GetCell(wall.x, wall.y)->front = Index("rock");
        EXPECT_EQ(queen->FindEggSpot(), c.spot);
    }
}

TEST_F(BeetleHiveTest, AnotherPlayersDwarfCapturesAWeakQueenInsteadOfHurtingIt)
{
    (new LevelConfig())->SetText("params/pvp", String("1"));
    // Hive and queen belong to player 1 and the dwarf to player 0. The capture depends on these
    // two being different and on the level's "params/pvp" setting made above.
    BeetleHive& hive = Hive(12, vec2i(20, 20));
    hive.owner = 1;
    hive.warriorLost = true;
    auto* queen = Make<BeetleQueen>("beetle_queen", vec2i(20, 20));
    ASSERT_NE(queen, nullptr);
    queen->SetHiveId(12);
    queen->SetOwnerPlayerIndex(1);
    Monster* dwarf = Other(vec2i(21, 20));
    dwarf->SetOwnerPlayerIndex(0);
    // 100 health: a blow leaving 25 hurts; one leaving 15 captures.
    queen->ApplyDamage(dwarf, 75.0f, 0);
    EXPECT_FLOAT_EQ(queen->GetHealth(), 25.0f);
    EXPECT_EQ(queen->GetOwner(), 1);
    queen->ApplyDamage(dwarf, 10.0f, 0);
    // The capturing blow takes no health: the 25 from the first blow stay. What it changes is the
    // owner.
    EXPECT_FLOAT_EQ(queen->GetHealth(), 25.0f);
    EXPECT_EQ(queen->GetOwner(), 0);
    // The capture reaches the record as well as the queen, and the lost warrior is forgotten, so
    // the new owner's next egg is not bound to replace it.
    EXPECT_EQ(BeetleHiveRegistry::FindHive(12)->owner, 0);
    EXPECT_FALSE(BeetleHiveRegistry::FindHive(12)->warriorLost);
    // A peer's owner outside the level's players is ignored.
    queen->OnNetParamChanged(HashName(BeetleQueen::kOwnerParam), 7);
    // The 7 arrives just as a real change from another machine would and has to be dropped without
    // touching the owner already set; the valid 1 that follows shows that the same path does work.
    EXPECT_EQ(queen->GetOwner(), 0);
    queen->OnNetParamChanged(HashName(BeetleQueen::kOwnerParam), 1);
    EXPECT_EQ(queen->GetOwner(), 1);
    delete dwarf;
}

// ---- The boss ----

TEST_F(BeetleHiveTest, StageOneKilledStaysAndStageTwoFallsInFiveRowsAboveFiveSecondsLater)
{
    BeetleHive& hive = Hive(15, vec2i(20, 25));
    (void)hive;
    auto* first = Make<BeetleBoss>("beetle_boss_stage1", vec2i(20, 25));
    ASSERT_NE(first, nullptr);
    first->SetHiveId(15);
    EXPECT_EQ(first->GetStage(), 0);
    // Dying only starts the clock. The first stage goes into its dead state at once, and nothing
    // of the second stage exists yet.
    first->Die();
    EXPECT_EQ(first->GetState(), AI::kStateDead);
    EXPECT_EQ(Count("beetle_boss_stage2"), 0u);
    // Whole frames: its animations are held for 7 s.
    for (int i = 0; i < 60; ++i)
        first->Update(0.1f);
    // Sixty frames of 0.1 s are 6 s, chosen to fall between the two times: the second stage, due
    // after 5 s, is there, and the hold of 7 s has not run out.
    EXPECT_TRUE(first->IsAnyPlaying()) << "held for 7 s";
    ASSERT_EQ(Count("beetle_boss_stage2"), 1u);
    EXPECT_EQ(Count("beetle_boss_stage1"), 1u);
    // Both stages are in the manager's list and share a class, so the second one is found as the
    // boss that is not the first.
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* second = dynamic_cast<BeetleBoss*>(creature); second && second != first)
        {
            EXPECT_EQ(second->GetStage(), 1);
            EXPECT_EQ(second->GetHiveId(), 15u);
            // Row 20 is five rows above the first stage's row 25. The loop above updated only the
            // first stage, so the second still hangs where it was made, at the start of its fall.
            EXPECT_FLOAT_EQ(second->GetPosition().y, 20.0f * Size());
            EXPECT_EQ(second->GetState(), AI::kStateFalling);
            // Its fall ends in the landing state, where the fall animation plays out.
            EXPECT_EQ(second->GetStateBeforeFall(), BeetleBoss::kStateLanding);
            EXPECT_FALSE(second->Collides());
        }
    // After the hold the body stays where it fell: it is not removed as a corpse.
    for (int i = 0; i < 60; ++i)
        first->Update(0.1f);
    // Flushed before the checks, so that a removal, had one been asked for, would already have
    // taken effect and be seen.
    m_objects->FlushPending();
    EXPECT_FALSE(first->IsAnyPlaying());
    EXPECT_FALSE(first->IsDead());
    EXPECT_FALSE(first->IsRemovable());
    EXPECT_EQ(Count("beetle_boss_stage1"), 1u);
    EXPECT_EQ(first->GetCell(), vec2i(20, 25));
}

TEST_F(BeetleHiveTest, StageOneNeverLeavesTheCellItWasPlacedOn)
{
    // Over open air, in rock and on a floor: it passes through blocks but does not fall.
    for (const char* under : {".", "#", "="})
    {
        SCOPED_TRACE(under);
        auto* boss = Make<BeetleBoss>("beetle_boss_stage1", vec2i(10, 20));
        ASSERT_NE(boss, nullptr);
        // The blocks are set after the boss is made, so its placing cannot depend on them. For '.'
        // both its own cell and the one below are empty, for '#' both are rock, and for '=' it
        // stands in air on a plank. An index of -1 means no block.
        world.GetCell(10, 21)->front = under[0] == '.' ? int16_t(-1) : Index(under[0] == '#' ? "rock" : "plank");
        world.GetCell(10, 20)->front = under[0] == '#' ? Index("rock") : int16_t(-1);
        const vec2f placed = boss->GetExactPosition();
        for (int i = 0; i < 50; ++i)
            boss->Update(0.1f);
        EXPECT_EQ(boss->GetCell(), vec2i(10, 20));
        // The exact height is compared and not just the cell, since a slow sinking of less than a
        // cell would leave the cell the same.
        EXPECT_FLOAT_EQ(boss->GetExactPosition().y, placed.y);
    }
}

namespace
{
// A running game's session on a biome level or off it.
class BiomeSession : public GameSession::ISource
{
public:
    // Only the biome flag differs between the cases. The other answers are fixed to those of a
    // game played alone with no special light or mode, so that nothing else can decide whether the
    // match ends.
    explicit BiomeSession(bool biome) : m_biome(biome) {}
    int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return m_biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }

private:
    bool m_biome;
};

// The hook is given a lambda without captures, so what it saw has to go into variables outside the
// test: how often it ran, and where the boss was at the last call.
int s_gameEnds = 0;
vec2f s_gameEndAt;
} // namespace

TEST_F(BeetleHiveTest, StageTwosDeathEndsABiomeMatchOnceAndNoOtherLevel)
{
    // The hook stays in place over all three cases, which is why the counter is set back in each
    // of them.
    BeetleBoss::SetGameEndHook([](const vec2f& at) { ++s_gameEnds, s_gameEndAt = at; });
    struct Case
    {
        const char* kind;
        bool biome;
        int ends;
    } cases[] = {{"beetle_boss_stage2", true, 1}, {"beetle_boss_stage2", false, 0}, {"beetle_boss_stage1", true, 0}};
    // Both conditions are needed: the second stage and a biome level. Each of the failing cases
    // has just one of them.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + (c.biome ? " on a biome" : " elsewhere"));
        BiomeSession session(c.biome);
        // The session lives on this turn's stack and is passed by address, so it has to be taken
        // out again at the end of the turn, before it is gone.
        GameSession::SetSource(&session);
        s_gameEnds = 0;
        auto* boss = Make<BeetleBoss>(c.kind, vec2i(20, 20));
        ASSERT_NE(boss, nullptr);
        boss->PlayStepEffect(0.05f);
        EXPECT_EQ(s_gameEnds, 0) << "alive";
        boss->Die();
        // Called from the frame and from the step effect, frame after frame.
        for (int i = 0; i < 5; ++i)
        {
            // Five frames with two possible triggers each make ten chances to end the match, and
            // the count must still be one: the boss remembers that it has shown the end.
            boss->PlayStepEffect(0.05f);
            boss->Update(0.05f);
        }
        EXPECT_EQ(s_gameEnds, c.ends);
        if (c.ends)
        {
            EXPECT_TRUE(boss->HasShownGameEnd());
            EXPECT_FLOAT_EQ(s_gameEndAt.x, boss->GetPosition().x);
        }
        GameSession::SetSource(nullptr);
    }
    // The hook is shared by all bosses, so it is cleared here; otherwise a boss dying in a later
    // test would still run it.
    BeetleBoss::SetGameEndHook(nullptr);
}

// A landing is followed by a check of the cells fallen against the fall height. OnLanded therefore
// raises that height out of reach, and the next Update puts the old one back.
TEST_F(BeetleHiveTest, StageTwoTakesNoDamageFromItsLandingAndKeepsItsFallHeightAfterwards)
{
    auto* boss = Make<BeetleBoss>("beetle_boss_stage2", vec2i(20, 20));
    ASSERT_NE(boss, nullptr);
    boss->SetFallHeight(3);
    boss->OnLanded();
    // The landing's check that follows compares the cells fallen with this height.
    EXPECT_GT(boss->GetFallHeight(), 1000);
    // A second landing before the update finds the raised height in place. It must not keep that
    // as the height to return to, or the 3 would be lost for good.
    boss->OnLanded();
    boss->Update(0.05f);
    EXPECT_EQ(boss->GetFallHeight(), 3);
}

// The boss is in view by the box of its body around its position, not by its centre: a boss whose
// centre lies off the screen while its back, feet or side reach into it is in view (the registry
// then updates it every frame), one whose box stays off the screen is not; a plain creature at
// the same spot is out of view.
TEST_F(BeetleHiveTest, TheBossIsInViewByTheBoxOfItsBodyAroundItsPosition)
{
    // With the camera at zero the view covers 0 to 600 across and 0 to 240 down, so the positions
    // below can be read directly against it.
    world.SetScreenSize(600, 240);
    world.SetCameraOffset(0.0f, 0.0f);
    world.UpdateView();
    new Frustum(&world);
    auto* boss = Make<BeetleBoss>("beetle_boss_stage2", vec2i(5, 5));
    ASSERT_NE(boss, nullptr);
    Monster* plain = Other(vec2i(5, 5), 0x8001);
    const struct
    {
        const char* what;
        vec2f at;
        bool inView;
    } cases[] = {
        {"its back reaches down into the screen", vec2f(300.0f, 530.0f), true},
        {"its back ends below the screen", vec2f(300.0f, 545.0f), false},
        {"its feet reach up into the screen", vec2f(300.0f, -170.0f), true},
        {"its feet end above the screen", vec2f(300.0f, -190.0f), false},
        {"its side reaches in from the right", vec2f(710.0f, 120.0f), true},
        {"its side stays right of the screen", vec2f(730.0f, 120.0f), false},
    };
    for (const auto& c : cases)
    {
        boss->SetPosition(c.at);
        plain->SetPosition(c.at);
        EXPECT_EQ(boss->IsNearView(0.55f, false), c.inView) << c.what;
        // A larger margin and the zoom test give the same answers, since for the boss the box
        // alone decides.
        EXPECT_EQ(boss->IsNearView(1.0f, true), c.inView) << c.what << ": whatever margin and zoom test";
        EXPECT_FALSE(plain->IsNearView(0.55f, false)) << c.what << ": the centre alone lies off the screen";
    }
    boss->SetPosition(vec2f(300.0f, 120.0f));
    EXPECT_TRUE(boss->IsNearView(0.55f, false)) << "in the middle of the screen";
    // The frustum was made for this test only and is released here, as TearDown does not do it.
    Frustum::ReleaseInstance();
}

TEST_F(BeetleHiveTest, StageTwosStrikeBoxesLieBehindBesideAndAheadOfItsFacing)
{
    auto* boss = Make<BeetleBoss>("beetle_boss_stage2", vec2i(20, 20));
    ASSERT_NE(boss, nullptr);
    // Facing 1 looks towards larger x. The boxes depend on it: "back" must then lie at smaller x
    // than the position.
    boss->SetFacing(1);
    const vec2f at = boss->GetPosition();
    // All three boxes share this lower edge, 20 units or half a cell below the position, and
    // differ in how far they reach up from it: 120 units for the back and middle ones, 180 for the
    // front one.
    const float c = at.y + 20.0f;
    const struct
    {
        int32_t attack;
        float left, right, top;
    } cases[] = {{BeetleBoss::kAttackBack, at.x - 180.0f, at.x, c - 120.0f},
                 {BeetleBoss::kAttackMidFront, at.x, at.x + 120.0f, c - 120.0f},
                 {BeetleBoss::kAttackFront, at.x + 120.0f, at.x + 180.0f, c - 180.0f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.attack);
        const BBox box = boss->AttackBox(k.attack);
        EXPECT_FLOAT_EQ(box.GetMin().x, k.left);
        EXPECT_FLOAT_EQ(box.GetMax().x, k.right);
        EXPECT_FLOAT_EQ(box.GetMin().y, k.top);
        EXPECT_FLOAT_EQ(box.GetMax().y, c);
    }
    // Cells of 40 units: four cells ahead lie in the front box, not in the back one.
    Monster* dwarf = Other(vec2i(24, 20));
    EXPECT_TRUE(BeetleBoss::AnyTargetInBox(boss->AttackBox(BeetleBoss::kAttackFront)));
    EXPECT_FALSE(BeetleBoss::AnyTargetInBox(boss->AttackBox(BeetleBoss::kAttackBack)));
    delete dwarf;
}

// ---- The hive list in the creature block ----

namespace
{
// One hive in the layout of the version: ids of 4 bytes before 64-bit ids.
testsupport::Bytes HiveBytes(int version, uint64_t queen, std::vector<uint64_t> eggs)
{
    testsupport::Bytes b;
    // The width of every id hangs on the version, so one helper writes the hive's, the queen's and
    // the eggs' ids alike, and the same field list serves all layouts.
    const auto id = [&b, version](uint64_t value) {
        if (version >= SaveVersion::kObjectId64)
            b.U64(value);
        else
            b.I32(static_cast<int32_t>(value));
    };
    // The count of hives comes first, then the record: owner 1 and the flags for an active main
    // hive.
    b.I32(1).I32(1).U8(1).U8(1).U8(0);
    id(0x1234);
    // The values differ from each other and from a new hive's, so a field read from the wrong
    // place shows up: cell (30, 20), 3 living children of a limit of 12, 7.5 s to the next hatch,
    // a raid at -4 s, growth stage 2 and 1.5 s to the next growth.
    b.I32(30).I32(20).F32(10.0f).I32(3).I32(12).F32(7.5f).I32(0).U8(1).F32(-4.0f).I32(2).F32(5.0f).F32(1.5f);
    id(queen);
    b.I32(static_cast<int32_t>(eggs.size()));
    for (uint64_t egg : eggs)
        id(egg);
    // An empty list of children ends the record.
    b.I32(0);
    return b;
}
} // namespace

TEST_F(BeetleHiveTest, TheListReadsEachLayoutAndSkipsIdsThatDoNotResolve)
{
    // There are three outcomes. A version whose layout has no list reads nothing and succeeds, one
    // that has it loads the record, and for 298 and 413 a list with content is refused.
    const struct
    {
        int version;
        bool read;
        bool fresh;
    } cases[] = {
        {284, true, true},
        {285, true, false},
        {297, true, false},
        {298, false, false},
        {413, false, false},
        {SaveVersion::kBeetleHivesMissing, true, true},
        {SaveVersion::kBeetleHives - 1, true, true},
        {SaveVersion::kBeetleHives, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        BeetleHiveRegistry::Reset();
        // This hive was there before the load. It survives when the version has no list and is
        // replaced when one is read.
        Hive(99, vec2i(1, 1));
        testsupport::Bytes block = HiveBytes(c.version, 77, {78, 79});
        // A marker follows the list. The reader must stop right before it, whichever way it went.
        block.I32(0x7FFFFFFF);
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(block.v);
        EXPECT_EQ(BeetleHiveRegistry::LoadState(in), c.read);
        if (!c.read)
            continue;
        if (c.fresh)
        {
            EXPECT_EQ(in.Tell(), 0);
            ASSERT_EQ(BeetleHiveRegistry::GetHives().size(), 1u);
            EXPECT_EQ(BeetleHiveRegistry::GetHives()[0].id, 99u);
            continue;
        }
        // Everything but the marker's four bytes has been used up, so the field widths and their
        // number fit this version exactly.
        EXPECT_EQ(in.Tell(), static_cast<int>(block.v.size()) - 4);
        ASSERT_EQ(BeetleHiveRegistry::GetHives().size(), 1u);
        const BeetleHive& hive = BeetleHiveRegistry::GetHives()[0];
        EXPECT_EQ(hive.id, 0x1234u);
        EXPECT_EQ(hive.owner, 1);
        EXPECT_TRUE(hive.active);
        EXPECT_TRUE(hive.main);
        EXPECT_EQ(hive.cell, vec2i(30, 20));
        EXPECT_EQ(hive.livingChildren, 3);
        EXPECT_EQ(hive.eggLimit, 12);
        EXPECT_FLOAT_EQ(hive.hatchTimer, 7.5f);
        EXPECT_TRUE(hive.raid);
        EXPECT_FLOAT_EQ(hive.raidTimer, -4.0f);
        EXPECT_EQ(hive.growthStage, 2);
        EXPECT_FLOAT_EQ(hive.growthTimer, 1.5f);
        // No queen, egg or child of those ids is loaded.
        EXPECT_EQ(hive.queen, nullptr);
        EXPECT_TRUE(hive.eggs.empty());
    }
    // An empty block (the end marker right away) keeps the fresh list at every version.
    for (const int version : {290, 413})
    {
        // Version 413 refuses a list with a hive in it, but accepts this block. The marker is
        // looked at and not used up, as the position of 0 shows.
        SCOPED_TRACE(version);
        testsupport::Bytes empty;
        empty.I32(0x7FFFFFFF);
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(empty.v);
        EXPECT_TRUE(BeetleHiveRegistry::LoadState(in));
        EXPECT_EQ(in.Tell(), 0);
    }
}

TEST_F(BeetleHiveTest, TheListRoundTripsWithItsMembersAndRefusesCutAndOversizedRecords)
{
    // All eight bytes of the id differ, so an id cut to 32 bits or written in the wrong order
    // cannot come back the same.
    BeetleHive& hive = Hive(0x0102030405060708ull, vec2i(10, 10));
    hive.owner = 0;
    hive.active = true;
    auto* queen = Make<BeetleQueen>("beetle_queen", vec2i(10, 10));
    ASSERT_NE(queen, nullptr);
    queen->SetHiveId(hive.id);
    BeetleHiveRegistry::FindHive(0x0102030405060708ull)->queen = queen;
    BeetleEgg* egg = Egg(vec2i(12, 10), 0x0102030405060708ull);
    ASSERT_NE(egg, nullptr);
    // The list stores its members as ids and finds them again on load. Without an id of their own,
    // queen and egg could not be found, and the checks below would fail for the wrong reason.
    ASSERT_NE(queen->GetNetworkId(), 0u);
    ASSERT_NE(egg->GetNetworkId(), 0u);
    testsupport::MemoryByteStream first;
    ASSERT_TRUE(BeetleHiveRegistry::SaveState(first));
    {
        // The load version holds only inside this block, so it does not reach the second save.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(first.Bytes());
        ASSERT_TRUE(BeetleHiveRegistry::LoadState(in));
    }
    // One hive and not two: loading replaces the list that was already there.
    ASSERT_EQ(BeetleHiveRegistry::GetHives().size(), 1u);
    EXPECT_EQ(BeetleHiveRegistry::GetHives()[0].queen, queen);
    ASSERT_EQ(BeetleHiveRegistry::GetHives()[0].eggs.size(), 1u);
    EXPECT_EQ(BeetleHiveRegistry::GetHives()[0].eggs[0], egg);
    testsupport::MemoryByteStream second;
    ASSERT_TRUE(BeetleHiveRegistry::SaveState(second));
    // Saving what was just loaded gives the same bytes, which covers the fields that have no check
    // of their own here.
    EXPECT_EQ(second.Bytes(), first.Bytes());

    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    std::vector<uint8_t> cut = first.Bytes();
    // Three bytes less leave the data ending in the middle of a value, so the read must fail
    // instead of taking what is there.
    cut.resize(cut.size() - 3);
    testsupport::MemoryByteStream cutIn(cut);
    EXPECT_FALSE(BeetleHiveRegistry::LoadState(cutIn));
    testsupport::Bytes huge;
    // The count claims a million hives with only 60 bytes behind it. The load has to give up, and
    // the list is empty afterwards, with no half-read hives in it.
    huge.I32(1000000).Zeros(60);
    testsupport::MemoryByteStream hugeIn(huge.v);
    EXPECT_FALSE(BeetleHiveRegistry::LoadState(hugeIn));
    EXPECT_TRUE(BeetleHiveRegistry::GetHives().empty());
}

TEST_F(BeetleHiveTest, TheQueenBossAndEggRecordsKeepTheirHiveIdsAndOwnFields)
{
    auto* queen = Make<BeetleQueen>("beetle_queen", vec2i(5, 5));
    auto* boss = Make<BeetleBoss>("beetle_boss_stage1", vec2i(6, 5));
    ASSERT_TRUE(queen && boss);
    // The hive ids are all above 32 bits and end in different digits, so a cut id or one taken
    // from another creature's record is noticed.
    queen->SetHiveId(0x5500000001ull);
    queen->SetOwnerPlayerIndex(1);
    boss->SetHiveId(0x6600000002ull);
    boss->SetGoalCell(vec2i(9, 4));
    BeetleEgg* egg = Egg(vec2i(3, 5), 0x7700000003ull);
    ASSERT_NE(egg, nullptr);
    testsupport::MemoryByteStream queenOut, bossOut, eggOut;
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    queen->SaveState(queenOut);
    boss->SaveState(bossOut);
    egg->SaveState(eggOut);
    // The copies stand on another cell and have no hive, so whatever matches the originals
    // afterwards must have come from the record.
    auto* queenCopy = Make<BeetleQueen>("beetle_queen", vec2i(1, 1));
    auto* bossCopy = Make<BeetleBoss>("beetle_boss_stage1", vec2i(1, 1));
    BeetleEgg* eggCopy = Egg(vec2i(1, 1), 0);
    testsupport::MemoryByteStream queenIn(queenOut.Bytes()), bossIn(bossOut.Bytes()), eggIn(eggOut.Bytes());
    ASSERT_TRUE(queenCopy->LoadState(queenIn));
    ASSERT_TRUE(bossCopy->LoadState(bossIn));
    ASSERT_TRUE(eggCopy->LoadState(eggIn));
    EXPECT_EQ(queenCopy->GetHiveId(), 0x5500000001ull);
    EXPECT_EQ(queenCopy->GetOwner(), 1);
    EXPECT_EQ(queenCopy->GetCell(), vec2i(5, 5));
    EXPECT_EQ(bossCopy->GetHiveId(), 0x6600000002ull);
    EXPECT_EQ(bossCopy->GetGoalCell(), vec2i(9, 4));
    // Nothing set an attack on the original, so this is the value a new boss starts with, carried
    // through the record.
    EXPECT_EQ(bossCopy->GetAttackAnimation(), BeetleBoss::kAttackMidFront);
    EXPECT_EQ(eggCopy->GetHiveId(), 0x7700000003ull);
}

TEST_F(BeetleHiveTest, TheShippedContentMakesEveryKindOfTheBiomeAndItsEgg)
{
    EnterShippedContent();
    // The loader and the creature manager still hold the fixture's small catalogue. Both are made
    // anew after the switch of content, so that the kinds below come from the game's own files.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    MonstersManager::ReleaseInstance();
    MonstersManager* monsters = MonstersManager::Instance();
    auto* queen =
        dynamic_cast<BeetleQueen*>(monsters->CreateCreature(String("beetle_queen"), vec2i(5, 5), true, nullptr));
    ASSERT_NE(queen, nullptr);
    EXPECT_EQ(queen->GetAttackItem(), String("queen_fire"));
    const struct
    {
        const char* kind;
        bool worker;
    } children[] = {{"beetle_warrior", false}, {"beetle_worker", true}};
    for (const auto& c : children)
    {
        auto* child = dynamic_cast<BeetleChild*>(monsters->CreateCreature(String(c.kind), vec2i(6, 5), true, nullptr));
        ASSERT_NE(child, nullptr) << c.kind;
        EXPECT_EQ(child->IsWorker(), c.worker) << c.kind;
    }
    for (const char* kind : {"beetle_boss_stage1", "beetle_boss_stage2"})
    {
        auto* boss = dynamic_cast<BeetleBoss*>(monsters->CreateCreature(String(kind), vec2i(7, 5), true, nullptr));
        ASSERT_NE(boss, nullptr) << kind;
        EXPECT_EQ(boss->GetStage(), std::string(kind) == "beetle_boss_stage2" ? 1 : 0) << kind;
    }
    world.LoadItems(String("data/items.xml"));
    // The queen's kind only names its attack item; this checks that an item of that name really
    // exists in the item list.
    ASSERT_NE(world.FindItem(HashString("queen_fire")), nullptr);
    auto* egg = dynamic_cast<BeetleEgg*>(
        world.CreateItemEntity(world.FindItem(HashString("beetle_egg")), CellPos{3, 3}, nullptr, -1));
    ASSERT_NE(egg, nullptr);
    EXPECT_FLOAT_EQ(egg->GetMaxHealth(), 40.0f);
    std::vector<std::string> states;
    for (const auto& state : egg->GetStates())
        states.emplace_back(state.name.Text().c_str());
    // The hive raises its eggs by these state names and hatches them by the last one, so both the
    // spelling and the presence of all five matter.
    EXPECT_EQ(states, (std::vector<std::string>{"stage1", "stage2", "stage3", "stage4", "hatch"}));
}

TEST_F(BeetleHiveTest, ASkippedFrameOfAFallingBossHoldsItsFallAnimationAtItsEndEventAndALandingResumesIt)
{
    struct Case
    {
        int32_t state;
        bool held;
    } cases[] = {{AI::kStateFalling, true}, {BeetleBoss::kStateLanding, true}, {AI::kStateStanding, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        auto* boss = Make<BeetleBoss>("beetle_boss_stage2", vec2i(20, 20));
        ASSERT_NE(boss, nullptr);
        auto* fall = new FakeAnimation();
        // The boss's animation list takes ownership through the reference, while the plain pointer
        // lets the test look at the fake for as long as the boss holds it.
        boss->GetAnimations()[static_cast<size_t>(BeetleBoss::kAnimFall)] = Ref<IAnimation>(fall);
        boss->SetAnimationIndex(BeetleBoss::kAnimFall);
        boss->SetState(c.state);
        fall->event = String("jump_end");
        // The light update stands for a skipped frame. If the end event "jump_end" went by
        // unnoticed there, the fall animation would run on past its last pose, so the boss uses up
        // the event and pauses. Standing, it leaves both the event and the animation alone.
        boss->LightUpdate();
        EXPECT_EQ(fall->paused, c.held);
        EXPECT_EQ(fall->event.empty(), c.held);
        if (c.held)
        {
            boss->OnLanded();
            EXPECT_FALSE(fall->paused) << "the landing resumes it";
        }
    }
}

TEST_F(BeetleHiveTest, AnotherMachinesCopyOfAQueenShowsTheCloseStrikeFromItsAttackEvent)
{
    dir.Write("data/items.xml", R"(<items><item name="queen_fire"/></items>)");
    world.LoadItems(String("data/items.xml"));
    particletest::EffectText effect;
    // The strike effect needs a file that the effect system can load under its name; without it
    // nothing would be played and the first case could not count anything.
    dir.Write(std::string("gfx/particles/") + BeetleQueen::kStrikeEffect + ".xml", effect.Text());
    auto catalogue = std::make_unique<engParticleManager>();
    new Effecter();
    Effecter::Instance()->SetCatalogue(catalogue.get());
    // Locals are destroyed in reverse order, so this one goes before the catalogue it was declared
    // after. The effect system is thus released while its catalogue still exists, even when an
    // assertion leaves the test early.
    struct Release
    {
        ~Release() { Effecter::ReleaseInstance(); }
    } release;
    // Counts the strike effects that are playing now: a slot counts when it has a record with an
    // emitter and the record's name is the strike's.
    const auto played = [] {
        int32_t n = 0;
        for (int32_t i = 0; i < Effecter::Instance()->GetSlotCount(); ++i)
            if (const Effecter::Record* record = Effecter::Instance()->GetRecord(i); record && record->emitter)
                n += record->nameHash == HashName(BeetleQueen::kStrikeEffect) ? 1 : 0;
        return n;
    };
    struct Case
    {
        bool copy;
        int32_t slot;
        const char* event;
        int32_t effects;
    };
    // Exactly one combination shows the strike: a copy of another machine's queen, the close
    // attack's animation, and the event "attack". Each other row changes one of the three.
    const Case cases[] = {{true, BeetleQueen::kAnimAction, "attack", 1},
                          {true, BeetleQueen::kAnimAction, "egg_arrive", 0},
                          {true, BeetleQueen::kAnimActionUp, "attack", 0},
                          {false, BeetleQueen::kAnimAction, "attack", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.copy) + " " + std::to_string(c.slot) + " " + c.event);
        auto* queen = Make<BeetleQueen>("beetle_queen", vec2i(20, 20));
        ASSERT_NE(queen, nullptr);
        queen->SetNetworkReplica(c.copy);
        auto* action = new FakeAnimation();
        queen->GetAnimations()[static_cast<size_t>(c.slot)] = Ref<IAnimation>(action);
        queen->SetAnimationIndex(c.slot);
        action->event = String(c.event);
        // Effects of earlier cases may still be playing, so the test compares with the count
        // before and not with zero.
        const int32_t before = played();
        queen->PlayStepEffect(0.1f);
        // The second call finds the event already used up and must not play the strike again.
        queen->PlayStepEffect(0.1f);
        EXPECT_EQ(played() - before, c.effects) << "once per event";
        // An event that did not lead to a strike is left in place and not swallowed.
        EXPECT_EQ(action->event.empty(), c.effects == 1);
    }
}

TEST_F(BeetleHiveTest, AMovingChildWalksSidewaysAndClimbsUpOrDownAndStillGivesUpItsOwnAnimations)
{
    struct Case
    {
        const char* kind;
        vec2f velocity;
        int32_t current;
        int32_t shown;
        int32_t plays;
    };
    // The larger part of the velocity decides: (50, 10) walks and (10, -50) climbs, whatever the
    // sign. When both are equal, as with (30, -30), walking wins.
    const Case cases[] = {
        {"beetle_worker", vec2f(50.0f, 10.0f), 2, BeetleChild::kAnimWalk, 1},
        {"beetle_worker", vec2f(30.0f, -30.0f), 2, BeetleChild::kAnimWalk, 1},
        {"beetle_worker", vec2f(10.0f, -50.0f), 2, BeetleChild::kAnimClimb, 1},
        {"beetle_warrior", vec2f(-5.0f, 40.0f), 2, BeetleChild::kAnimClimb, 1},
        // Already shown: not started again.
        {"beetle_warrior", vec2f(-60.0f, 0.0f), BeetleChild::kAnimWalk, BeetleChild::kAnimWalk, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.velocity.x) + " " + std::to_string(c.velocity.y));
        auto* child = Make<BeetleChild>(c.kind, vec2i(20, 20));
        ASSERT_NE(child, nullptr);
        // Indexed by animation slot; the slots that get no fake stay null. The size reaches just
        // past the first of the child's own animations.
        FakeAnimation* shown[BeetleChild::kFirstOwnAnimation + 2] = {};
        // The kind in the test may have brought fewer slots than the test writes to, so the list
        // is lengthened first.
        if (child->GetAnimations().size() < std::size(shown))
            child->GetAnimations().resize(std::size(shown));
        for (int32_t slot : {BeetleChild::kAnimWalk, BeetleChild::kAnimIdle, BeetleChild::kAnimClimb,
                             BeetleChild::kFirstOwnAnimation + 1})
        {
            shown[slot] = new FakeAnimation();
            child->GetAnimations()[static_cast<size_t>(slot)] = Ref<IAnimation>(shown[slot]);
        }
        child->SetAnimationIndex(c.current);
        child->SetVelocity(c.velocity);
        child->OnAnimationEvent(0.1f);
        EXPECT_EQ(child->GetAnimationIndex(), c.shown);
        // Zero plays in the last case: starting the animation again each frame would keep it on
        // its first picture.
        EXPECT_EQ(shown[c.shown]->plays, c.plays);
        if (c.plays == 1)
        {
            EXPECT_TRUE(shown[c.shown]->looping);
        }
    }
    // Still, an animation of its own gives way.
    auto* child = Make<BeetleChild>("beetle_worker", vec2i(20, 20));
    ASSERT_NE(child, nullptr);
    if (child->GetAnimations().size() < BeetleChild::kFirstOwnAnimation + 2)
        child->GetAnimations().resize(BeetleChild::kFirstOwnAnimation + 2);
    child->GetAnimations()[BeetleChild::kFirstOwnAnimation + 1] = Ref<IAnimation>(new FakeAnimation());
    // The child stands still, so neither walking nor climbing is called for, yet its own animation
    // must not stay on: the index ends below the first of its own.
    child->SetAnimationIndex(BeetleChild::kFirstOwnAnimation + 1);
    child->SetVelocity(vec2f(0.0f, 0.0f));
    child->OnAnimationEvent(0.1f);
    EXPECT_LT(child->GetAnimationIndex(), BeetleChild::kFirstOwnAnimation);
}

// A flying worker's path step finds, from the point before its current one, the first point whose
// centre lies in its box and moves the index past it (its flight aims at the point after the
// index), or onto it at the path's end; a point behind that start is not looked at.
TEST_F(BeetleHiveTest, AWorkersPathStepMovesPastThePointItsBoxHolds)
{
    auto* worker = Make<BeetleChild>("beetle_worker", vec2i(20, 20));
    ASSERT_NE(worker, nullptr);
    ASSERT_FALSE(worker->IsWarrior());
    // Five points along row 20 with a turn down at the end, so that the last two share a column
    // and differ only in their row.
    const std::vector<vec2i> points = {{20, 20}, {21, 20}, {22, 20}, {23, 20}, {23, 21}};
    const float size = static_cast<float>(world.GetCellSize());
    const auto centre = [size](const vec2i& cell) {
        return vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    };
    const struct
    {
        const char* name;
        vec2f at;
        int32_t index;
        int32_t after;
    } cases[] = {
        {"over the first point", centre({20, 20}), 0, 1},
        {"over a point ahead of the index", centre({22, 20}), 1, 3},
        {"between two points: the first of them", vec2f(21.0f * size, centre({20, 20}).y), 1, 1},
        {"over the last point", centre({23, 21}), 3, 4},
        {"over a point behind the search's start", centre({21, 20}), 3, 3},
        {"over no point", centre({25, 25}), 2, 2},
    };
    for (const auto& c : cases)
    {
        // The path is set again for each case, and the index after it, so that a case starts from
        // its own index and not from where the last one ended.
        worker->SetPath(points, points.back(), AI::kArriveOnGoal, true);
        worker->SetPathIndex(c.index);
        worker->SetExactPosition(c.at);
        worker->UpdatePathProgress();
        EXPECT_EQ(worker->GetPathIndex(), c.after) << c.name;
    }
}

// A warrior walks only through the go-to tasks of its queue: a walk it queued runs over frames to
// its cell, is not stopped by the creature update in the frame it starts, and keeps its speed from
// one frame to the next.
TEST_F(BeetleHiveTest, AWarriorsQueuedWalkCarriesItToItsCell)
{
    std::vector<std::string> rows(40, std::string(60, '.'));
    // Row 31 is solid, so the warrior in row 30 has a floor to walk on; over open air it would
    // fall.
    rows[31] = std::string(60, '#');
    Paint(rows);
    Creatures(R"(<creature name="beetle_warrior"><params><ai value="beetle_child"/><healt value="20"/>
        <height value="30"/><width value="30"/><walk_speed value="60"/></params></creature>)");
    for (int32_t side : {-4, 5})
    {
        SCOPED_TRACE(side);
        // The two walks use stretches far apart, columns 15 to 11 and 40 to 45, so the first
        // warrior does not stand in the second one's way.
        const int32_t start = side < 0 ? 15 : 40;
        auto* warrior = Make<BeetleChild>("beetle_warrior", vec2i(start, 30));
        ASSERT_NE(warrior, nullptr);
        ASSERT_TRUE(warrior->IsWarrior());
        // Tasks the warrior already planned for itself are dropped, so that the walk added here is
        // the next thing it does.
        warrior->AI_TaskManagerV2::Clear();
        const vec2i goal(start + side, 30);
        warrior->Add(
            new AI_TaskGoto(warrior, new PathMaker(warrior, new PathContainer()), goal, AI::kActivityWalkTo, 1));
        int walking = 0;
        for (int i = 0; i < 400 && warrior->GetCell() != goal; ++i)
        {
            // Path searches share a budget, which is renewed by hand here for each simulated
            // frame. Otherwise it could run out and leave the walk waiting for a path.
            PathSearchBudget::Reset();
            warrior->Update(0.05f);
            warrior->LateUpdate(0.05f);
            walking += warrior->GetState() == AI::kStateWalking ? 1 : 0;
        }
        // Reaching the goal alone would not show how. Several frames in the walking state prove a
        // real walk over time and not one that is stopped in the frame it starts.
        EXPECT_GT(walking, 5);
        EXPECT_EQ(warrior->GetCell(), goal);
    }
}

// A worker's own flights about its hive carry it sideways as well as up and down: its flight speed
// holds from one frame to the next.
TEST_F(BeetleHiveTest, AWorkersFlightsAboutItsHiveCarryItSideways)
{
    Creatures(R"(<creature name="beetle_worker"><params><ai value="beetle_child"/><healt value="20"/>
        <height value="30"/><width value="30"/><walk_speed value="60"/><specialization value="worker"/>
        </params></creature>)");
    // The record gives the flights a centre; the worker starts on the same cell as its hive.
    Hive(31, vec2i(30, 20));
    auto* worker = Make<BeetleChild>("beetle_worker", vec2i(30, 20));
    ASSERT_NE(worker, nullptr);
    ASSERT_FALSE(worker->IsWarrior());
    worker->SetHiveId(31);
    const float startX = worker->GetPosition().x;
    float farthest = 0.0f;
    for (int i = 0; i < 600; ++i)
    {
        PathSearchBudget::Reset();
        worker->Update(0.05f);
        worker->LateUpdate(0.05f);
        // The greatest distance on the way is kept, because the flights go to and fro and the
        // worker may be back near its start when the 30 s are over.
        farthest = std::max(farthest, std::fabs(worker->GetPosition().x - startX));
    }
    EXPECT_GT(farthest, static_cast<float>(world.GetCellSize()));
}

// A child does not dive unless its kind says so.
TEST_F(BeetleHiveTest, AChildDivesOnlyWhenItsKindSaysSo)
{
    Creatures(R"(
        <creature name="beetle_warrior"><params><ai value="beetle_child"/><healt value="20"/><height value="30"/>
            <width value="30"/></params></creature>
        <creature name="beetle_diver"><params><ai value="beetle_child"/><healt value="20"/><height value="30"/>
            <width value="30"/><can_dive value="true"/></params></creature>)");
    auto* plain = Make<BeetleChild>("beetle_warrior", vec2i(20, 20));
    auto* diver = Make<BeetleChild>("beetle_diver", vec2i(24, 20));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(diver, nullptr);
    EXPECT_FALSE(plain->IsDiving());
    EXPECT_TRUE(diver->IsDiving());
}

// ---- Outliving the colony, breaking through, the boss's fight and the queen's reach ----

// With no dwarf alive for the despawn delay a plain monster is dismissed, while the hive's
// children, its queen and the boss live on.
TEST_F(BeetleHiveTest, TheHivesCreaturesOutliveTheColonyWhereAPlainMonsterIsDismissed)
{
    std::vector<std::string> rows(40, std::string(60, '.'));
    // The floor under row 20 keeps the creatures standing, so a fall cannot be what ends one of
    // them.
    rows[21] = std::string(60, '#');
    Paint(rows);
    // The count of living dwarves comes from a source shared by all monsters. It says zero here
    // and is taken out again at the end, or monsters of later tests would be dismissed too.
    Monster::SetLivingDwarvesSource([] { return 0; });
    const struct
    {
        const char* kind;
        bool survives;
    } cases[] = {{"beetle_warrior", true},
                 {"beetle_worker", true},
                 {"beetle_queen", true},
                 {"beetle_boss_stage2", true},
                 {"plain", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Monster* creature = c.survives ? Make<Monster>(c.kind, vec2i(20, 20)) : Other(vec2i(20, 20), 0x8001);
        ASSERT_NE(creature, nullptr);
        // 140 frames of 0.05 s are 7 s, long enough for the plain monster to be dismissed. The
        // others have to stay alive over the same time.
        for (int i = 0; i < 140; ++i)
            creature->Update(0.05f);
        EXPECT_EQ(creature->GetState() != AI::kStateDead, c.survives);
        delete creature;
        m_objects->FlushPending();
    }
    Monster::SetLivingDwarvesSource(nullptr);
}

// A walking warrior breaks a "path_permeable" block on the next cell of its path; a block without
// the property, a warrior standing still and a cell behind it are left alone.
TEST_F(BeetleHiveTest, AWalkingWarriorBreaksAPathPermeableBlockOnTheNextCellOfItsPath)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="lava" through="true" properties="lava"/>)" +
           R"(<block name="web" properties="path_permeable"/>)");
    // The block list is written above but takes effect only with this reload; the name "web" is
    // not known to Index before it.
    LoadResourcesAndBlocks();
    const struct
    {
        const char* what;
        const char* block;
        int32_t state;
        // The warrior is at point 0 and the block always stands on point 1. With index 0 the next
        // cell is point 1, so the block is ahead; with index 1 the next cell is point 2 and the
        // same block is already behind.
        int32_t index;
        bool broken;
    } cases[] = {
        {"a web ahead of a walker", "web", AI::kStateWalking, 0, true},
        {"a web ahead of a climber", "web", AI::kStateClimbing, 0, true},
        {"rock ahead of a walker", "rock", AI::kStateWalking, 0, false},
        {"a web ahead of one standing", "web", AI::kStateStanding, 0, false},
        {"a web behind the path's next cell", "web", AI::kStateWalking, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(std::vector<std::string>(40, std::string(60, '.')));
        auto* warrior = Make<BeetleChild>("beetle_warrior", vec2i(10, 20));
        ASSERT_NE(warrior, nullptr);
        const std::vector<vec2i> points = {{10, 20}, {11, 20}, {12, 20}};
        warrior->SetPath(points, points.back(), AI::kArriveOnGoal, true);
        warrior->SetPathIndex(c.index);
        warrior->SetState(c.state);
        world.GetCell(11, 20)->front = Index(c.block);
        warrior->BreakPermeableAhead();
        // A front index of -1 means that the block is gone.
        EXPECT_EQ(world.GetCell(11, 20)->front == int16_t(-1), c.broken);
        delete warrior;
        m_objects->FlushPending();
    }
}

// Stage two strikes only what is nearer than three cells, and only when it stands in one of its
// strike boxes; farther off it walks to its goal.
TEST_F(BeetleHiveTest, StageTwoStrikesOnlyWhatIsNearerThanThreeCells)
{
    // The distance must be less than three cells: at (22, 20) it is 2 and the boss strikes, at
    // (23, 20) it is exactly 3 and it does not.
    const struct
    {
        const char* what;
        vec2i dwarf;
        bool strikes;
    } cases[] = {
        {"two cells ahead", {22, 20}, true},
        {"three cells ahead", {23, 20}, false},
        {"beside it", {21, 20}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* boss = Make<BeetleBoss>("beetle_boss_stage2", vec2i(20, 20));
        ASSERT_NE(boss, nullptr);
        boss->SetFacing(1);
        Monster* dwarf = Other(c.dwarf);
        bool struck = false;
        // A strike need not come on the first try, so the boss gets up to 60, put back to standing
        // before each so that it decides anew. For the case without a strike, all 60 must stay
        // without one.
        for (int i = 0; i < 60 && !struck; ++i)
        {
            boss->SetState(AI::kStateStanding);
            boss->UpdateBattle(0.05f);
            struck = boss->GetState() == AI::kStateAttacking;
        }
        EXPECT_EQ(struck, c.strikes);
        delete dwarf;
        delete boss;
        m_objects->FlushPending();
    }
}

// A blocked cell two columns ahead in one of the three rows in front of stage two starts the
// front attack; "no_break" blocks in all three rows let it walk against the wall instead.
TEST_F(BeetleHiveTest, StageTwoStrikesAWallAheadUnlessItCannotBeBroken)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="lava" through="true" properties="lava"/>)" +
           R"(<block name="bedrock" properties="no_break"/>)");
    LoadResourcesAndBlocks();
    const struct
    {
        const char* what;
        std::vector<std::pair<int32_t, const char*>> rows; // row offset upwards, block
        bool front;
    } cases[] = {
        {"rock in its own row", {{0, "rock"}}, true},
        {"rock two rows up", {{2, "rock"}}, true},
        {"unbreakable rock in all three rows", {{0, "bedrock"}, {1, "bedrock"}, {2, "bedrock"}}, false},
        {"unbreakable below, rock above", {{0, "bedrock"}, {1, "rock"}}, true},
        {"open ahead", {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(std::vector<std::string>(40, std::string(60, '.')));
        // The boss stands in column 20 and faces right, so column 22 is two ahead. Rows count
        // downwards, hence the minus for the offset upwards: an offset of 2 is row 18.
        for (const auto& [up, block] : c.rows)
            world.GetCell(22, 20 - up)->front = Index(block);
        auto* boss = Make<BeetleBoss>("beetle_boss_stage2", vec2i(20, 20));
        ASSERT_NE(boss, nullptr);
        boss->SetFacing(1);
        // The goal lies beyond the wall, so the boss has a reason to go that way; with nothing in
        // front it simply walks.
        boss->SetGoalCell(vec2i(26, 20));
        // One call is enough, as the wall is dealt with in the same step that would otherwise
        // start the walk.
        boss->UpdateBattle(0.05f);
        if (c.front)
        {
            EXPECT_EQ(boss->GetState(), AI::kStateAttacking);
            EXPECT_EQ(boss->GetAttackAnimation(), BeetleBoss::kAttackFront);
        }
        else
            EXPECT_EQ(boss->GetState(), AI::kStateWalking);
        delete boss;
        m_objects->FlushPending();
    }
}

// Walking away from its hive, stage two turns back seven columns once it is more than eight columns
// from the hive's column; towards the hive, or without a hive, it walks on.
TEST_F(BeetleHiveTest, StageTwoTurnsBackSevenColumnsMoreThanEightColumnsFromItsHive)
{
    // The hive is in column 20. In column 28 the boss is 8 away, not more than 8, and walks on. In
    // column 29 it is 9 away and gets the goal 29 - 7 = 22; on the left side 11 + 7 = 18. On its
    // way home from 29 to 24 the distance does not matter.
    const struct
    {
        const char* what;
        int32_t at;
        int32_t goal;
        bool withHive;
        vec2i goalAfter;
        bool walks;
    } cases[] = {
        {"eight columns off, walking away", 28, 33, true, {33, 20}, true},
        {"nine columns off, walking away", 29, 34, true, {22, 20}, false},
        {"nine columns off on the left, walking away", 11, 6, true, {18, 20}, false},
        {"nine columns off, walking home", 29, 24, true, {24, 20}, true},
        {"nine columns off without a hive", 29, 34, false, {34, 20}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BeetleHiveRegistry::Reset();
        Hive(40, vec2i(20, 20));
        auto* boss = Make<BeetleBoss>("beetle_boss_stage2", vec2i(c.at, 20));
        ASSERT_NE(boss, nullptr);
        // No hive has the id 41, so in this case the boss has nowhere to turn back to and keeps
        // its goal.
        boss->SetHiveId(c.withHive ? 40 : 41);
        boss->SetGoalCell(vec2i(c.goal, 20));
        boss->UpdateBattle(0.05f);
        EXPECT_EQ(boss->GetGoalCell(), c.goalAfter);
        // In the step that turns it round the boss only takes the new goal and does not start to
        // walk yet.
        EXPECT_EQ(boss->GetState() == AI::kStateWalking, c.walks);
        delete boss;
        m_objects->FlushPending();
    }
}

// Stage one lays only while its hive holds fewer eggs than its limit and nothing lies on the floor
// cell under it.
TEST_F(BeetleHiveTest, StageOneLaysOnlyBelowTheEggLimitOntoAnEmptyFloorCell)
{
    std::vector<std::string> rows(40, std::string(60, '.'));
    // Row 26 is solid, so the floor cell is in row 25. The boss hangs above it at (20, 24), and
    // (20, 25) is the cell that must be free.
    rows[26] = std::string(60, '#');
    Paint(rows);
    const struct
    {
        const char* what;
        int32_t eggs;
        int32_t limit;
        bool somethingOnTheFloor;
        bool lays;
    } cases[] = {
        {"below the limit", 1, 2, false, true},
        {"at the limit", 2, 2, false, false},
        {"an item on the floor", 0, 2, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BeetleHiveRegistry::Reset();
        BeetleHive& hive = Hive(50, vec2i(40, 25), c.limit);
        (void)hive;
        for (int32_t i = 0; i < c.eggs; ++i)
        {
            // These eggs belong to the hive but lie thirty columns away. They count towards its
            // limit without covering the floor under the boss.
            ASSERT_NE(Egg(vec2i(50 + i, 25), 50), nullptr);
        }
        // The last case: an egg of no hive on the floor cell.
        if (c.somethingOnTheFloor)
        {
            // The egg has no hive, so the count stays 0 of 2 and the limit allows laying; what
            // forbids it is just the thing lying there.
            ASSERT_NE(Egg(vec2i(20, 25), 0), nullptr);
        }
        auto* boss = Make<BeetleBoss>("beetle_boss_stage1", vec2i(20, 24));
        ASSERT_NE(boss, nullptr);
        boss->SetHiveId(50);
        bool laid = false;
        // Laying is one of several things a thought can lead to, so the boss gets up to 200 of
        // them. In the forbidden cases none may lead to it.
        for (int i = 0; i < 200 && !laid; ++i)
        {
            boss->Think();
            laid = boss->GetState() == BeetleBoss::kStateLaying;
        }
        EXPECT_EQ(laid, c.lays);
        delete boss;
        m_objects->FlushPending();
    }
}

// The queen strikes a target at most three cells away after an approach, throws at one farther
// off from where it stands, and strikes a neighbour at once.
TEST_F(BeetleHiveTest, TheQueenStrikesUpCloseAndThrowsFromTenUpToItsRadius)
{
    const struct
    {
        const char* what;
        vec2i dwarf; // the queen stands at (20, 20), radius 8
        // Ranged means a squared distance above 9 and below the radius squared, 8 * 8 = 64. (23,
        // 21) gives 9 + 1 = 10 and (26, 25) gives 36 + 25 = 61, both thrown at; (28, 20) gives
        // exactly 64 and is walked up to. Waiting for a path is the start of that approach.
        bool ranged;
        int32_t state;
    } cases[] = {
        {"a neighbour", {21, 20}, false, AI::kStateAttacking},
        {"at squared distance 9", {23, 20}, false, AI::kStateWaitingForPath},
        {"at squared distance 10", {23, 21}, true, AI::kStateAttacking},
        {"at squared distance 61", {26, 25}, true, AI::kStateAttacking},
        {"at squared distance 64", {28, 20}, false, AI::kStateWaitingForPath},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* queen = Make<BeetleQueen>("beetle_queen", vec2i(20, 20));
        ASSERT_NE(queen, nullptr);
        Monster* dwarf = Other(c.dwarf);
        queen->SetAttackTarget(dwarf);
        queen->BeginAttack();
        EXPECT_EQ(queen->IsRanged(), c.ranged);
        EXPECT_EQ(queen->GetState(), c.state);
        EXPECT_EQ(queen->GetActivity(), AI::kActivityAttack);
        delete dwarf;
        delete queen;
        m_objects->FlushPending();
    }
}

// The queen keeps its target while it stays within one cell of where it was last struck, and
// drops it once it is two cells or more away.
TEST_F(BeetleHiveTest, TheQueenDropsATargetThatMovedTwoCellsFromItsStrikeCell)
{
    const struct
    {
        // The move is measured by column and row apart, so one step across and one up still count
        // as one cell and keep the target.
        const char* what;
        vec2i moveTo;
        bool kept;
    } cases[] = {{"it stays", {24, 20}, true},
                 {"one cell on", {25, 20}, true},
                 {"one cell on and one up", {25, 19}, true},
                 {"two cells on", {26, 20}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* queen = Make<BeetleQueen>("beetle_queen", vec2i(20, 20));
        ASSERT_NE(queen, nullptr);
        Monster* dwarf = Other(vec2i(24, 20));
        queen->SetAttackTarget(dwarf);
        queen->Update(0.01f);
        // The first update notes where the target stands. The second compares the target's new
        // cell with this note.
        EXPECT_EQ(queen->GetStrikeCell(), vec2i(24, 20));
        dwarf->SetCell(c.moveTo.x, c.moveTo.y);
        queen->Update(0.01f);
        EXPECT_EQ(queen->GetAttackTarget() == dwarf, c.kept);
        // A kept target moves the note along to its new cell, so the next comparison starts from
        // there. A dropped one clears it to (0, 0).
        EXPECT_EQ(queen->GetStrikeCell(), c.kept ? c.moveTo : vec2i(0, 0));
        delete dwarf;
        delete queen;
        m_objects->FlushPending();
    }
}

// In a player-against-player level a child takes its hive's owner: one of the local player's hive
// is neutral, on the colony's side and looks for no target, another player's is hostile; a peer's
// owner outside the level's players is ignored. Elsewhere every child is hostile.
TEST_F(BeetleHiveTest, AChildTakesItsHivesOwnerAndIsNeutralToItsOwnerInAPlayerAgainstPlayerLevel)
{
    NetworkHelper::SetLocalPlayerIndex(0);
    const struct
    {
        const char* what;
        bool pvp;
        int32_t hiveOwner;
        int32_t hostility;
        int32_t clan;
        bool targets;
    } cases[] = {
        {"the local player's hive", true, 0, 8, 1, false},
        {"the other player's hive", true, 1, 2, 2, true},
        {"no player-against-player level", false, 0, 2, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old config is released and a new one made for each case, so the setting of an
        // earlier case does not carry over to the last one, which must have none.
        LevelConfig::ReleaseInstance();
        auto* level = new LevelConfig();
        if (c.pvp)
            level->SetText("params/pvp", String("1"));
        BeetleHiveRegistry::Reset();
        BeetleHive& hive = Hive(60, vec2i(20, 20));
        hive.owner = c.hiveOwner;
        auto* child = Make<BeetleChild>("beetle_warrior", vec2i(20, 20));
        ASSERT_NE(child, nullptr);
        child->SetHiveId(60);
        // The owner is not taken when the id is set but in the child's update, which has to run
        // before the checks.
        child->Update(0.01f);
        // Outside such a level the child keeps -1 although its hive has the owner 0.
        EXPECT_EQ(child->GetOwner(), c.pvp ? c.hiveOwner : -1);
        EXPECT_EQ(child->GetHostility(), c.hostility);
        EXPECT_EQ(child->GetClan(), c.clan);
        Monster* dwarf = Other(vec2i(21, 20));
        // The dwarf gets the player who is not the hive's owner, so a child that passes it over
        // does so for its own neutrality and not because the dwarf is on its side.
        dwarf->SetOwnerPlayerIndex(1 - c.hiveOwner);
        EXPECT_EQ(child->FindTarget() == dwarf, c.targets);
        if (c.pvp)
        {
            // The 5 is no player of this level and changes nothing, while the other valid index
            // goes through on the same path.
            child->OnNetParamChanged(HashName(BeetleChild::kOwnerParam), 5);
            EXPECT_EQ(child->GetOwner(), c.hiveOwner) << "an owner outside the players";
            child->OnNetParamChanged(HashName(BeetleChild::kOwnerParam), 1 - c.hiveOwner);
            EXPECT_EQ(child->GetOwner(), 1 - c.hiveOwner);
        }
        delete dwarf;
        delete child;
        m_objects->FlushPending();
    }
    // The local player's index is shared state; -1 puts it back for the tests that follow.
    NetworkHelper::SetLocalPlayerIndex(-1);
}

// The species' own fields of the hive creatures in the older layouts: a 4-byte hive id before
// 64-bit ids, and a child's owner after its hive id in files of the older layout; the project's
// own files hold the child's hive id alone. The framework's record that follows is not part of
// these fixtures.
TEST_F(BeetleHiveTest, TheHiveCreaturesReadFourByteHiveIdsBefore64BitIdsAndTheChildsOwnerFromTheOlderLayout)
{
    NetworkHelper::SetLocalPlayerIndex(-1);
    const struct
    {
        const char* what;
        int version;
        bool id64;
        bool owner;
    } cases[] = {
        {"before 64-bit ids", SaveVersion::kObjectId64 - 1, false, true},
        {"64-bit ids, the older layout", SaveVersion::kObjectId64, true, true},
        {"the project's own", SaveVersion::kBeetleChildOwnerMissing, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileUtils::LoadVersionScope scope(c.version);
        // In the wide layout the upper half of the id is set as well: 77 becomes 0x440000004D, so
        // a reader that takes only four bytes gives a different id and shifts all fields after it.
        // Returning the bytes lets the calls below go on in one chain.
        const auto id = [&c](testsupport::Bytes& bytes, uint32_t value) -> testsupport::Bytes& {
            return c.id64 ? bytes.U64(0x4400000000ull | value) : bytes.I32(static_cast<int32_t>(value));
        };
        const uint64_t high = c.id64 ? 0x4400000000ull : 0;

        testsupport::Bytes child;
        id(child, 77);
        if (c.owner)
            child.I32(1);
        auto* childCopy = Make<BeetleChild>("beetle_warrior", vec2i(1, 1));
        testsupport::MemoryByteStream childIn(child.v);
        // The result is ignored on purpose. The bytes end after the species' own fields, so the
        // load as a whole cannot succeed, but those fields are set by then and can be checked.
        childCopy->LoadState(childIn);
        EXPECT_EQ(childCopy->GetHiveId(), high | 77u);
        // Where the record holds no owner, the child has to stay without one at -1 and must not
        // take the next bytes for it.
        EXPECT_EQ(childCopy->GetOwner(), c.owner ? 1 : -1);

        testsupport::Bytes queen;
        // After the id come the owner and the two parts of the egg spot.
        id(queen, 78).I32(1).I32(3).I32(4);
        auto* queenCopy = Make<BeetleQueen>("beetle_queen", vec2i(1, 1));
        testsupport::MemoryByteStream queenIn(queen.v);
        queenCopy->LoadState(queenIn);
        EXPECT_EQ(queenCopy->GetHiveId(), high | 78u);
        EXPECT_EQ(queenCopy->GetOwner(), 1);
        EXPECT_EQ(queenCopy->GetEggSpot(), vec2i(3, 4));

        testsupport::Bytes boss;
        // After the id come the goal cell, the byte for having been revealed and the attack. The
        // final number has no check of its own here.
        id(boss, 79).I32(9).I32(4).U8(1).I32(BeetleBoss::kAttackFront).I32(4);
        auto* bossCopy = Make<BeetleBoss>("beetle_boss_stage1", vec2i(1, 1));
        testsupport::MemoryByteStream bossIn(boss.v);
        bossCopy->LoadState(bossIn);
        EXPECT_EQ(bossCopy->GetHiveId(), high | 79u);
        EXPECT_EQ(bossCopy->GetGoalCell(), vec2i(9, 4));
        EXPECT_TRUE(bossCopy->IsRevealed());
        EXPECT_EQ(bossCopy->GetAttackAnimation(), BeetleBoss::kAttackFront);

        testsupport::Bytes egg;
        id(egg, 80).U8(1);
        BeetleEgg* eggCopy = Egg(vec2i(1, 1), 0);
        testsupport::MemoryByteStream eggIn(egg.v);
        eggCopy->LoadState(eggIn);
        EXPECT_EQ(eggCopy->GetHiveId(), high | 80u);
        EXPECT_TRUE(eggCopy->IsDone());

        // A record cut inside the species' own fields fails.
        testsupport::Bytes cut;
        cut.I32(1);
        testsupport::MemoryByteStream cutIn(cut.v);
        // Four bytes are half of a 64-bit id but a whole one in the narrow layout, so the cut
        // falls inside the id only with wide ids.
        if (c.id64)
        {
            EXPECT_FALSE(childCopy->LoadState(cutIn));
        }
    }
}
