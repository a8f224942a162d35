// The little dragons: growth of health and size, the wave dragon's start, the population's first
// placement (with a limit of 0 and a narrow land range), growth weakest first, refounding, eggs,
// the spawn element and the saved block, the dragon's record and its network age.
#include "Source/Game/races/LittleDragon.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/DragonEgg.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "tests/Game/races/TempleGuardiansSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The population's state (timers, placed flag, rise ratio) is static in LittleDragon and not part
// of any dragon, so it is reset both before and after each test. Tests first call Land to build
// the world and then either place dragons by hand or let the population code do it.
class LittleDragonTest : public guardiantest::GuardianWorldTest
{
protected:
    void SetUp() override
    {
        GuardianWorldTest::SetUp();
        LittleDragon::ResetPopulation();
        // No pointer is kept: the object is reached as a singleton and freed by ReleaseInstance in
        // TearDown.
        new CharLevels();
        // The property "dragon_egg" is what Eggs counts by. There is no "dragon_fire" item here,
        // and the last test relies on that.
        dir.Write("data/items.xml", R"(<items><item name="egg" properties="dragon_egg,time=90" size="1"/></items>)");
        // "little_dragon" needs 100 to grow up and "grown_dragon" has a rise time of 0. The spawn
        // element holds settings of the whole population: the egg period of 20 and the rise ratio
        // of 3.
        Creatures(R"(
            <creature name="little_dragon"><params><ai value="little_dragon"/><healt value="20"/><height value="20"/>
                <width value="20"/><walk_speed value="70"/><radius value="6"/><rise_time value="100"/></params></creature>
            <creature name="grown_dragon"><params><ai value="little_dragon"/><healt value="20"/>
                <rise_time value="0"/></params></creature>
            <spawn name="little_dragon"><params><egg_spawn_time value="20"/><rise_ratio value="3"/></params></spawn>)");
        world.LoadItems(String("data/items.xml"));
        Random::Seed(7);
    }
    void TearDown() override
    {
        world.ClearContents();
        LittleDragon::ResetPopulation();
        CharLevels::ReleaseInstance();
        GuardianWorldTest::TearDown();
    }
    // A world of the width whose dragons' row (five above the bottom) is open land over a floor.
    void Land(int32_t width, int32_t height = 12)
    {
        std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
        // With a height of 12 the floor is row 8, and the dragons' row, 12 - 5 = 7, lies directly
        // above it.
        rows[static_cast<size_t>(height - 4)] = std::string(static_cast<size_t>(width), '#');
        Paint(rows);
    }
    // Gives null if the definition does not yield a LittleDragon, so tests check the result before
    // using it.
    LittleDragon* Dragon(const vec2i& cell, const char* kind = "little_dragon")
    {
        return dynamic_cast<LittleDragon*>(Make(kind, cell));
    }
    // Counts the eggs that lie in the world as item entities, not those somebody carries.
    int32_t Eggs() const { return static_cast<int32_t>(world.CollectItemEntities(Prop_dragon_egg).size()); }
};
} // namespace

// Growth g is the age divided by the rise time. Both results fit a maximum of base * (1 + 14g): 8
// times the base at g = 0.5 and 15 times at g = 1.
TEST_F(LittleDragonTest, HealthAndSizeFollowTheGrowthAndAZeroRiseTimeIsBornGrown)
{
    Land(20);
    LittleDragon* dragon = Dragon(vec2i(3, 3));
    ASSERT_NE(dragon, nullptr);
    EXPECT_EQ(dragon->GetTypeCode(), LittleDragon::kTypeLittleDragon);
    EXPECT_FLOAT_EQ(dragon->GetRiseTime(), 100.0f);
    EXPECT_EQ(dragon->GetFireItem(), String("dragon_fire"));
    const float base = dragon->GetBaseMaxHealth();
    ASSERT_GT(base, 0.0f);
    // Half of the health is taken away first, to show that growing keeps the fraction: half of 8 *
    // base is 4 * base.
    dragon->SetHealth(base / 2.0f);
    dragon->SetAge(50.0f);
    // An update of zero seconds applies the new size without adding to the age.
    dragon->Update(0.0f);
    EXPECT_FLOAT_EQ(dragon->GetMaxHealth(), 8.0f * base) << "g = 0.5";
    EXPECT_FLOAT_EQ(dragon->GetHealth(), 4.0f * base) << "the same fraction of the maximum";

    LittleDragon* grown = Dragon(vec2i(6, 3), "grown_dragon");
    ASSERT_NE(grown, nullptr);
    // A rise time of 0 is replaced by 1, which avoids dividing by zero, and the age starts at 1 as
    // well, so the dragon is full grown from the beginning.
    EXPECT_FLOAT_EQ(grown->GetRiseTime(), 1.0f);
    EXPECT_FLOAT_EQ(grown->GetAge(), 1.0f);
    grown->Update(0.0f);
    EXPECT_FLOAT_EQ(grown->GetMaxHealth(), 15.0f * grown->GetBaseMaxHealth());
}

// OnFirstUpdate leaves an ordinary dragon alone. For one born in a portal it sets the rise time to
// 1, so the age is directly the fraction grown.
TEST_F(LittleDragonTest, AWaveDragonStartsGrownByTheDifficulty)
{
    Land(20);
    LittleDragon* dragon = Dragon(vec2i(3, 3));
    ASSERT_NE(dragon, nullptr);
    dragon->OnFirstUpdate(0.0f);
    EXPECT_FLOAT_EQ(dragon->GetRiseTime(), 100.0f) << "not sent by a wave";
    dragon->SetBornInPortal(true);
    dragon->OnFirstUpdate(0.0f);
    EXPECT_FLOAT_EQ(dragon->GetRiseTime(), 1.0f);
    EXPECT_FLOAT_EQ(dragon->GetAge(), 0.4f) << "difficulty 2 without a save header";
}

// The column is the left edge of the land plus 3 plus i times the spacing, held at the right edge.
// For eight dragons on 400 columns the spacing is 400 / 8 - 1 = 49, so the last stands at 3 + 7 *
// 49 = 346. On the land from 40 to 60 the spacing becomes 1, and dragon 1 stands at 40 + 3 + 1 =
// 44.
TEST_F(LittleDragonTest, ThePlacementSpreadsTheLimitAlongTheRowAndKeepsInsideTheLand)
{
    struct Case
    {
        int32_t i, n, width, left, right, column;
        const char* what;
    } cases[] = {
        {0, 8, 400, 0, 399, 3, "the first"},
        {7, 8, 400, 0, 399, 3 + 7 * 49, "land over the whole row: width / n - 1 apart"},
        {1, 2, 100, 40, 60, 44, "a narrow land range: the spacing of -30 counts as 1"},
        {3, 2, 100, 40, 41, 41, "never right of the land"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LittleDragon::InitialCell(c.i, c.n, c.width, c.left, c.right, 7).x, c.column) << c.what;

    // 100 columns at level 0: two dragons, once per game state.
    Land(100);
    LittleDragon::PlaceInitialDragons();
    EXPECT_TRUE(LittleDragon::IsPlaced());
    EXPECT_EQ(LittleDragon::CountDragons(), 2);
    EXPECT_EQ(LittleDragon::DragonLimit(), 2);
    LittleDragon::PlaceInitialDragons();
    EXPECT_EQ(LittleDragon::CountDragons(), 2) << "a second call does nothing";

    // A world narrower than 50 cells has a limit of 0: nothing is placed and nothing divides by it.
    MonstersManager::Instance()->RemoveAllMonsters();
    LittleDragon::ResetPopulation();
    Land(30);
    LittleDragon::PlaceInitialDragons();
    EXPECT_EQ(LittleDragon::CountDragons(), 0);
    // The flag is set even when nothing was placed, so the placement counts as done and is not
    // tried again.
    EXPECT_TRUE(LittleDragon::IsPlaced());
}

// The weakest grows by the full time, and the one at place k after it by time * k / ratio. With
// 0.3 and a ratio of 3 that is 0.3, then 0.1, then 0.2. A ratio of zero or below is replaced by 3,
// so all three rounds give the same numbers.
TEST_F(LittleDragonTest, TheWeakestGrowsFastestAndAZeroRatioCountsAsThree)
{
    Land(20);
    std::vector<LittleDragon*> dragons;
    for (int i = 0; i < 3; ++i)
    {
        dragons.push_back(Dragon(vec2i(3 + 3 * i, 3)));
        ASSERT_NE(dragons.back(), nullptr);
        // Healths of 10, 9 and 8 make the last dragon the weakest, the reverse of the order in the
        // list.
        dragons.back()->SetHealth(10.0f - static_cast<float>(i));
    }
    for (const float ratio : {3.0f, 0.0f, -2.0f})
    {
        LittleDragon::SetRiseRatio(ratio);
        for (LittleDragon* dragon : dragons)
            dragon->SetAge(0.0f);
        // GrowDragons sorts the list it is given, so it gets a copy and the indices into dragons
        // keep their meaning.
        std::vector<LittleDragon*> list = dragons;
        LittleDragon::GrowDragons(list, 0.3f);
        EXPECT_FLOAT_EQ(dragons[2]->GetAge(), 0.3f) << "the weakest: " << ratio;
        EXPECT_FLOAT_EQ(dragons[1]->GetAge(), 0.1f) << ratio;
        EXPECT_FLOAT_EQ(dragons[0]->GetAge(), 0.2f) << ratio;
    }
    // A grown dragon is held at its rise time.
    dragons[0]->SetAge(120.0f);
    // The age of 120 is already above the rise time of 100, so growing brings it down to 100
    // instead of adding to it.
    std::vector<LittleDragon*> list = dragons;
    LittleDragon::GrowDragons(list, 0.3f);
    EXPECT_FLOAT_EQ(dragons[0]->GetAge(), 100.0f);
}

// Two pairs of equal health show that the sort is stable: 3, 3, 4, 5, 5 must come out as dragons
// 1, 3, 4, 0, 2.
TEST_F(LittleDragonTest, TheGrowthOrderIsWeakestFirstWithEqualOnesInTheirListOrder)
{
    Land(30);
    std::vector<LittleDragon*> dragons;
    for (const float health : {5.0f, 3.0f, 5.0f, 3.0f, 4.0f})
    {
        dragons.push_back(Dragon(vec2i(3 + 4 * static_cast<int32_t>(dragons.size()), 3)));
        ASSERT_NE(dragons.back(), nullptr);
        dragons.back()->SetHealth(health);
        dragons.back()->SetAge(0.0f);
    }
    // With a ratio of 1 and a time of 1 the growth equals the place in the order: 1 for the
    // weakest, then 1, 2, 3 and 4.
    LittleDragon::SetRiseRatio(1.0f);
    std::vector<LittleDragon*> list = dragons;
    LittleDragon::GrowDragons(list, 1.0f);
    EXPECT_EQ(list, (std::vector<LittleDragon*>{dragons[1], dragons[3], dragons[4], dragons[0], dragons[2]}));
    // Each grows by its place in that order.
    EXPECT_FLOAT_EQ(dragons[1]->GetAge(), 1.0f);
    EXPECT_FLOAT_EQ(dragons[3]->GetAge(), 1.0f);
    EXPECT_FLOAT_EQ(dragons[4]->GetAge(), 2.0f);
    EXPECT_FLOAT_EQ(dragons[0]->GetAge(), 3.0f);
    EXPECT_FLOAT_EQ(dragons[2]->GetAge(), 4.0f);
}

// UpdatePopulation works with two timers, one for refounding a lost population and one for laying
// eggs. Setting a timer to 0 makes its event due in the next call.
TEST_F(LittleDragonTest, ThePopulationRefoundsOffScreenAndLaysEggsUpToTheLimit)
{
    Land(100);
    EXPECT_FLOAT_EQ(LittleDragon::GetEggSpawnTime(), 20.0f) << "from the spawn element";
    LittleDragon::UpdatePopulation(10.0f);
    EXPECT_EQ(LittleDragon::CountDragons(), 0) << "idle before the first placement";
    // Marked as placed with no dragon in the world, which is the state of a population that has
    // died out.
    LittleDragon::SetPlaced(true);
    LittleDragon::SetRespawnTimer(0.0f);
    LittleDragon::UpdatePopulation(0.1f);
    EXPECT_EQ(LittleDragon::CountDragons(), 1) << "a lost population gets one dragon (no view: off screen)";
    EXPECT_FLOAT_EQ(LittleDragon::GetRespawnTimer(), LittleDragon::kRespawnPeriod);

    // Eggs: one per period on an empty cell of the row, "dirt4" below it, up to the limit of 2.
    LittleDragon::SetEggTimer(0.0f);
    LittleDragon::UpdatePopulation(0.1f);
    ASSERT_EQ(Eggs(), 1);
    // The egg lies in the dragons' row, 12 - 5 = 7, so the cell below it is in the floor row 8.
    // Laying the egg changes that cell's front block and its flags.
    const vec2i at = world.CollectItemEntities(Prop_dragon_egg)[0]->GetCellPos();
    EXPECT_EQ(at.y, world.GetHeight() - LittleDragon::kRowAboveBottom);
    EXPECT_EQ(world.GetFrontBlock(at.x, at.y + 1)->name, HashString("dirt4"));
    EXPECT_EQ(world.GetCellFlags(at.x, at.y + 1), LittleDragon::kEggGroundFlags);
    EXPECT_FLOAT_EQ(LittleDragon::GetEggTimer(), 20.0f);
    LittleDragon::SetEggTimer(0.0f);
    LittleDragon::UpdatePopulation(0.1f);
    EXPECT_EQ(Eggs(), 2);
    LittleDragon::SetEggTimer(0.0f);
    LittleDragon::UpdatePopulation(0.1f);
    EXPECT_EQ(Eggs(), 2) << "as many eggs as the limit: none laid";
    EXPECT_FLOAT_EQ(LittleDragon::GetEggTimer(), 20.0f) << "the timer restarts all the same";
}

// The block is present from version 95, absent from the range that begins at
// kGuardianRecordsMissing, and present again from kGuardianRecords. Reading it from a file that
// lacks it would use up bytes of whatever comes next.
TEST_F(LittleDragonTest, ThePopulationBlockIsReadFromTheFilesThatHoldIt)
{
    struct Case
    {
        int version;
        bool read;
    } cases[] = {{94, false},
                 {95, true},
                 {SaveVersion::kGuardianRecordsMissing, false},
                 {SaveVersion::kGuardianRecords - 1, false},
                 {SaveVersion::kGuardianRecords, true}};
    LittleDragon::SetRespawnTimer(2.5f);
    LittleDragon::SetEggTimer(7.0f);
    LittleDragon::SetPlaced(true);
    testsupport::MemoryByteStream saved;
    ASSERT_TRUE(LittleDragon::SaveSpawnState(saved));
    // Two four-byte timers and one byte for the placed flag make 9.
    EXPECT_EQ(saved.Bytes().size(), 9u);
    for (const Case& c : cases)
    {
        // Reset before each load, so the values checked can come only from the block.
        LittleDragon::ResetPopulation();
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(saved.Bytes());
        // A version without the block is not an error: the call succeeds, reads nothing and leaves
        // the population as it was after the reset.
        ASSERT_TRUE(LittleDragon::LoadSpawnState(in)) << c.version;
        EXPECT_EQ(in.Tell(), c.read ? 9 : 0) << c.version;
        EXPECT_EQ(LittleDragon::IsPlaced(), c.read) << c.version;
        EXPECT_FLOAT_EQ(LittleDragon::GetEggTimer(), c.read ? 7.0f : 0.0f) << c.version;
    }
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    // Five bytes are fewer than the nine needed, so the load must fail instead of accepting half a
    // block.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(5, 0));
    EXPECT_FALSE(LittleDragon::LoadSpawnState(cut));
    // A new registry starts a new game's population.
    LittleDragon::SetPlaced(true);
    // The population's state is static, so it has to be reset when the registry is created again.
    // Otherwise a new game would count as already placed.
    MonstersManager::ReleaseInstance();
    MonstersManager::Instance();
    EXPECT_FALSE(LittleDragon::IsPlaced());
}

TEST_F(LittleDragonTest, TheRecordGatesTheAgeAndTheGuardCellAndTheNetworkAgeIsChecked)
{
    Land(20);
    LittleDragon* dragon = Dragon(vec2i(4, 3));
    ASSERT_NE(dragon, nullptr);
    dragon->SetAge(30.0f);
    // The message carries no cell, so the dragon takes its own current cell as the one to guard.
    dragon->OnMessage(String("TempleGuardian"), SimpleVariant());
    EXPECT_EQ(dragon->GetGuardCell(), dragon->AI::GetCell());
    testsupport::MemoryByteStream saved;
    dragon->SaveState(saved);
    {
        LittleDragon* again = Dragon(vec2i(2, 3));
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream in(saved.Bytes());
        ASSERT_TRUE(again->LoadState(in));
        EXPECT_FLOAT_EQ(again->GetAge(), 30.0f);
        EXPECT_EQ(again->GetGuardCell(), dragon->GetGuardCell());
        // Saving the loaded dragon again must give the same bytes, which also covers fields that
        // have no check of their own here.
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        EXPECT_EQ(second.Bytes(), saved.Bytes());
    }
    // The project's own files before the species hold the flies' record alone.
    testsupport::MemoryByteStream flies;
    // The qualified call writes only the base class's part, without the age and the guard cell.
    dragon->Flyes::SaveState(flies);
    {
        LittleDragon* old = Dragon(vec2i(2, 3));
        FileUtils::LoadVersionScope scope(SaveVersion::kGuardianRecords - 1);
        testsupport::MemoryByteStream in(flies.Bytes());
        ASSERT_TRUE(old->LoadState(in));
        // The load has to stop exactly where the shorter record ends. The age and the guard cell
        // then keep their starting values.
        EXPECT_EQ(in.Tell(), static_cast<int>(flies.Bytes().size()));
        EXPECT_FLOAT_EQ(old->GetAge(), 0.0f);
        EXPECT_EQ(old->GetGuardCell(), vec2i(0, 0));
    }
    // The copy's age: a finite fraction in 0 to 1 times its own rise time; anything else ignored.
    const uint32_t age = HashNoCaseSdbm(LittleDragon::kAgeParam);
    // The order of the cases matters, because an ignored value leaves the age of the case before:
    // 1.5 and -0.1 both keep the 50 that 0.5 * 100 gave. The borders 0 and 1 are accepted.
    struct Case
    {
        float sent;
        float age;
    } cases[] = {{0.5f, 50.0f}, {1.5f, 50.0f}, {-0.1f, 50.0f}, {1.0f, 100.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        NetParamValue value;
        value.kind = NetParamValue::kFloat;
        // The parameter holds the raw bits of the float, so they are copied in and not converted
        // as a number.
        std::memcpy(&value.a, &c.sent, sizeof(float));
        dragon->OnNetParamReceived(age, value);
        EXPECT_FLOAT_EQ(dragon->GetAge(), c.age) << c.sent;
    }
    NetParamValue nan;
    nan.kind = NetParamValue::kFloat;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nan.a, &notANumber, sizeof(float));
    // The last case left the age at 0, so an ignored value must leave it there. Once stored, a NaN
    // would spread into everything computed from the age.
    dragon->OnNetParamReceived(age, nan);
    EXPECT_FLOAT_EQ(dragon->GetAge(), 0.0f);
}

// FireAtTarget decides after the shot whether the dragon keeps its target. The steps build on each
// other: the same dragon and dwarf are used throughout, and only the distance to an egg or what
// the dwarf carries changes.
TEST_F(LittleDragonTest, AfterAShotItWithdrawsUnlessItsTargetStandsByAnEggOrCarriesOne)
{
    Land(40);
    LittleDragon* dragon = Dragon(vec2i(10, 5));
    ASSERT_NE(dragon, nullptr);
    Worker* dwarf = Dwarf(vec2i(14, 5));
    dwarf->SetTypeCode(1);

    // Without a template of the fire item the attack event does nothing.
    dragon->SetAttackTarget(dwarf);
    dragon->SetActivity(AI::kActivityAttack);
    // Neither the activity nor the target may change, since without the item there is no shot
    // after which to withdraw.
    dragon->FireAtTarget();
    EXPECT_EQ(dragon->GetActivity(), AI::kActivityAttack);
    EXPECT_EQ(dragon->GetAttackTarget(), static_cast<IEnemyBase*>(dwarf));

    // A fire template that is no fireball still sends it off, without its target.
    dir.Write("data/items.xml", R"(<items><item name="egg" properties="dragon_egg,time=90" size="1"/>
        <item name="dragon_fire" size="1"/></items>)");
    // The world is emptied before the item list is loaded again, now with "dragon_fire" in it.
    world.ClearContents();
    world.LoadItems(String("data/items.xml"));
    dragon->FireAtTarget();
    EXPECT_EQ(dragon->GetActivity(), AI::kActivityFleeing);
    // The flight starts with a path request, so the dragon is waiting for its path and the request
    // can be found under its own pointer.
    EXPECT_EQ(dragon->GetState(), AI::kStateWaitingForPath);
    EXPECT_EQ(dragon->GetAttackTarget(), nullptr);
    EXPECT_NE(dragon->FindRequest(dragon), nullptr) << "the withdrawal to the ring";

    // A target within "params/radius" of an egg lying in the world is kept.
    world.CreateItemEntity(world.FindItem(HashString("egg")), CellPos{18, 5}, nullptr, -1);
    dragon->SetAttackTarget(dwarf);
    dragon->FireAtTarget();
    EXPECT_EQ(dragon->GetAttackTarget(), static_cast<IEnemyBase*>(dwarf)) << "4 cells from the egg";
    // Column 30 is 12 cells from the egg, twice the radius.
    dwarf->SetCell(30, 5);
    dragon->FireAtTarget();
    EXPECT_EQ(dragon->GetAttackTarget(), nullptr) << "12 cells from the egg";

    // A target that carries an egg is never left.
    ASSERT_GE(dragon->GetEggResource(), 0);
    // The dwarf still stands 12 cells from the egg in the world, so only the egg it carries can be
    // the reason it is kept as the target.
    dwarf->GetCarried().push_back(dragon->GetEggResource());
    dragon->SetAttackTarget(dwarf);
    dragon->FireAtTarget();
    EXPECT_EQ(dragon->GetAttackTarget(), static_cast<IEnemyBase*>(dwarf)) << "it carries an egg";
}
