// The frost folk: the archer's distances, the prey and fetch limits, the loot at death, the
// hostility spreading and ending, the loot record's layouts, the population by dwarf count and the
// camp's guard, the dawn hunt, the folk state by version, the camp's hostility and destruction,
// the camp sites and placement, and the tour's turn before deep water.
#include "Source/Game/races/Frostling.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/FrostlingCampEntity.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// The hooks installed in SetUp are lambdas without captures, so what they read and write has to be
// static. Statics outlive a test, which is why SetUp resets all four fields each time.
struct FakeFolkWorld
{
    // Cell and resource index of everything the folk let fall, in the order it fell; several tests
    // rely on that order.
    static inline std::vector<std::pair<vec2i, int32_t>> dropped;
    // Cells of the drops lying in the world, served one by one by index through dropCount and
    // freeDropCell.
    static inline std::vector<vec2i> drops;
    static inline float phase = 0.0f;
    static inline int32_t level = 1;
};

// Each test gets an open map, four kinds of creature and the folk's calls to the rest of the game
// replaced by the fakes above. The folk state, the hooks, the source of living dwarves and the
// EnemyManager are shared by the whole process, so SetUp starts them fresh and TearDown puts them
// back; otherwise one test would colour the next.
class FrostlingTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/><resource name="wood"/>
                     <resource name="bow_arrow"/><resource name="axe"/><resource name="helmet"/>
                     <resource name="lamp"/><resource name="rope"/><resource name="boots"/><resource name="crown" properties="no_shop"/>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        // Twenty rows of seventy open columns. The width matters: the prey test places a sheep at
        // column 56, 51 cells from its hunter.
        Paint(std::vector<std::string>(20, std::string(70, '.')));
        CurrentWorld = &world;
        // The values are chosen for the edges they test: the tour distance has fractions on both
        // sides of rounding, and the knight switches off both hunting and missiles while the
        // frostling names neither. The plain creature has no ai value and serves as the dwarf, the
        // animal or the other monster to compare with.
        Creatures(R"(
            <creature name="frostling"><params><ai value="frostling"/><healt value="40"/><height value="30"/>
                <width value="30"/><radius value="8"/><attack_healt value="25"/><camp_fight_radius value="5"/>
                <tour_distance value="2.5-6.4"/></params></creature>
            <creature name="frostling_knight"><params><ai value="frostling"/><healt value="60"/>
                <enable_hunting value="false"/><enable_missile value="false"/></params></creature>
            <creature name="sheep"><params><ai value="sheep"/><healt value="10"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
        Frostling::ResetFolk();
        Random::Seed(3);
        s_living = 1;
        // The source reads s_living at each call, so a test can change the number of living
        // dwarves half way through without installing another source.
        Monster::SetLivingDwarvesSource([] { return s_living; });
        FakeFolkWorld::dropped.clear();
        FakeFolkWorld::drops.clear();
        FakeFolkWorld::phase = 0.0f;
        FakeFolkWorld::level = 1;
        // This copy is taken before the hooks are overwritten below, because Get returns the
        // shared object itself and TearDown needs the former hooks to restore.
        m_saved = FrostlingWorld::Get();
        FrostlingWorld& fake = FrostlingWorld::Get();
        fake.phaseSeconds = [] { return FakeFolkWorld::phase; };
        fake.dropAtCell = [](const vec2i& cell, int32_t resource) {
            FakeFolkWorld::dropped.emplace_back(cell, resource);
        };
        fake.dropCount = [] { return static_cast<int32_t>(FakeFolkWorld::drops.size()); };
        // Each listed drop counts as free to take. The index comes from the range that dropCount
        // reports, so a test only has to fill the drops vector.
        fake.freeDropCell = [](int32_t index, vec2i& cell) {
            cell = FakeFolkWorld::drops[static_cast<size_t>(index)];
            return true;
        };
        fake.takeDropAt = nullptr;
        fake.takeFromStock = nullptr;
        fake.colonyLevel = [] { return FakeFolkWorld::level; };
    }
    void TearDown() override
    {
        FrostlingWorld::Get() = m_saved;
        Frostling::ResetFolk();
        Monster::SetLivingDwarvesSource(nullptr);
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Makes a frostling outside the MonstersManager's CreateCreature; the test that asks for it
    // has to get rid of it itself. The cell is set after the parameters are loaded and before the
    // pending objects are flushed.
    Frostling* Make(const vec2i& cell, const char* kind = "frostling")
    {
        auto* frostling = new Frostling(String(kind), &world);
        frostling->LoadParams();
        frostling->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return frostling;
    }
    // With its default arguments this is a dwarf in the folk's eyes: type 1 on the colony's side.
    // Tests pass another type and side for an animal or a monster of another clan, whose blows or
    // abilities must be treated differently.
    Monster* Other(const vec2i& cell, int32_t type = 1, int32_t side = IEnemyBase::kClanColony)
    {
        auto* other = new Monster(String("plain"), &world);
        other->LoadParams();
        other->SetTypeCode(type);
        other->SetSide(side);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return other;
    }
    int32_t Resource(const char* name) const { return world.FindResourceIndex(HashString(name)); }

    FrostlingWorld m_saved;
    static inline int32_t s_living = 1;
};
} // namespace

// The tour distance 2.5-6.4 becomes 3 and 6: a half goes up and .4 goes down, so neither
// truncating nor always rounding up would pass. The retreat threshold of 10 is 25 percent of the
// 40 health.
TEST_F(FrostlingTest, TheParametersRoundTheTourAndSetTheRetreatThresholdAndTheRangedFlag)
{
    Frostling* archer = Make(vec2i(5, 10));
    EXPECT_EQ(archer->GetTourMin(), 3);
    EXPECT_EQ(archer->GetTourMax(), 6);
    EXPECT_FLOAT_EQ(archer->GetRetreatThreshold(), 10.0f);
    EXPECT_EQ(archer->GetCampFightRadius(), 5);
    EXPECT_TRUE(archer->IsRanged());
    EXPECT_EQ(archer->GetHostility(), IEnemyBase::kHarmless);
    Frostling* knight = Make(vec2i(6, 10), "frostling_knight");
    EXPECT_FALSE(knight->IsHuntingEnabled());
    EXPECT_FALSE(knight->IsRanged());
    // Frostlings are never each other's targets, and a frostling is not its own.
    EXPECT_FALSE(archer->CanAttack(knight));
    EXPECT_FALSE(archer->CanAttack(archer));
    delete archer;
    delete knight;
}

// Distances are squared, so no root is needed: 9 is three cells straight, 2 the diagonal neighbour
// and 1 the cell next door. Above 9 the archer approaches whether it sees the target or not. Only
// from 9 downwards does sight matter, so 5 without sight means a retreat, while 10 without sight
// is still an approach.
TEST_F(FrostlingTest, AnArcherShootsFromTwoToNineApproachesBeyondAndRetreatsWhenTooNearOrUnseen)
{
    using Step = Frostling::RangedStep;
    const struct
    {
        int64_t distanceSq;
        bool sight;
        Step expected;
    } cases[] = {
        {9, true, Step::kShoot},   {10, true, Step::kApproach}, {10, false, Step::kApproach}, {2, true, Step::kShoot},
        {1, true, Step::kRetreat}, {0, true, Step::kRetreat},   {5, false, Step::kRetreat},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distanceSq);
        EXPECT_EQ(Frostling::ChooseRangedStep(c.distanceSq, c.sight), c.expected);
    }
}

TEST_F(FrostlingTest, PreyIsChosenWithinFiftyCellsAndADropIsFetchedBelowASquaredDistanceOf26)
{
    MonstersManager* registry = MonstersManager::Instance();
    const struct
    {
        vec2i sheep;
        bool chosen;
    } prey[] = {{vec2i(55, 10), true}, {vec2i(56, 10), false}};
    // A new hunter is made for each sheep because a hunt starts the cool-down even when it finds
    // no prey, and a hunter used before would then refuse for the wrong reason.
    for (const auto& c : prey)
    {
        Frostling* hunter = Make(vec2i(5, 10));
        Creature* sheep = registry->CreateCreature(String("sheep"), c.sheep, false, nullptr);
        ASSERT_NE(sheep, nullptr);
        // The limit is checked to a single cell, so the sheep must stand exactly where it was
        // asked for before the distance means anything.
        ASSERT_EQ(sheep->GetCell(), c.sheep);
        ASSERT_TRUE(sheep->IsType(IEnemyBase::kCategoryAnimal));
        // (50, 0) is 2500; (51, 0) is 2601; in between, a sheep one cell up: 2501.
        EXPECT_EQ(hunter->Hunt(true), c.chosen) << c.sheep.x;
        EXPECT_EQ(hunter->GetRaidPhase(), c.chosen ? Frostling::kRaidHunting : Frostling::kRaidNone);
        // The registry has to forget the sheep before it is deleted, or it would keep a pointer to
        // freed memory and offer it to the next hunter.
        registry->Forget(sheep);
        delete sheep;
        delete hunter;
    }
    Frostling* hunter = Make(vec2i(5, 10));
    Creature* above = registry->CreateCreature(String("sheep"), vec2i(55, 9), false, nullptr);
    EXPECT_FALSE(hunter->Hunt(true)) << "2501 is beyond the prey distance";
    EXPECT_FALSE(hunter->Hunt(false)) << "the hunt cool-down runs";
    registry->Forget(above);
    delete above;

    // Seen from (5, 10), the squared distances are 25, 25, 1 + 25 = 26 and 16 + 4 = 20. Only 26 is
    // too far, which pins the limit to below 26 and shows that it is not measured along one axis
    // alone.
    const struct
    {
        vec2i drop;
        bool fetched;
    } drops[] = {{vec2i(10, 10), true}, {vec2i(5, 15), true}, {vec2i(6, 15), false}, {vec2i(9, 12), true}};
    for (const auto& c : drops)
    {
        // Packs the cell into one number for the failure message: (6, 15) shows as 615.
        SCOPED_TRACE(c.drop.x * 100 + c.drop.y);
        FakeFolkWorld::drops = {c.drop};
        Frostling* fetcher = Make(vec2i(5, 10));
        EXPECT_EQ(fetcher->FetchNearbyDrop(), c.fetched);
        EXPECT_EQ(fetcher->GetActivity(), c.fetched ? Frostling::kActivityFetch : 0);
        delete fetcher;
    }
    delete hunter;
}

// The frostling looks at the next cell of its path, not at the one it stands in. Two fifths of
// water let it walk on and three fifths turn it round.
TEST_F(FrostlingTest, ATouringFrostlingTurnsHomeBeforeACellWithThreeFifthsOfWater)
{
    // Eleven open rows over a full row of rock make row 10 the row to stand on.
    std::vector<std::string> rows(11, std::string(30, '.'));
    rows.push_back(std::string(30, '#'));
    Paint(rows);
    struct Case
    {
        int32_t fifths;
        bool home;
    };
    const Case cases[] = {{0, false}, {2, false}, {3, true}, {5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("water " + std::to_string(c.fifths));
        // The map is painted only once, so each case overwrites the water left by the one before
        // it.
        Water::SetCellWater(world, CellPos{5, 10}, c.fifths);
        Frostling* frostling = Make(vec2i(4, 10));
        frostling->SetPath({{4, 10}, {5, 10}, {6, 10}}, vec2i(6, 10), 1, true);
        // Index 1 makes the flooded cell (5, 10) the next one to enter while the frostling still
        // stands at (4, 10).
        frostling->SetPathIndex(1);
        frostling->SetActivity(Frostling::kActivityTour);
        frostling->SetStateRaw(Activities::kStateWalking);
        // The cool-down starts at zero, so a value above zero after the update can only come from
        // the frostling having been sent home.
        frostling->SetGoHomeCooldown(0.0f);
        // An update of no time runs the check without using up any of the cool-down that is read
        // next.
        frostling->Update(0.0f);
        // Sent home: the go-home cool-down starts again (no camp stands here to walk to).
        EXPECT_EQ(frostling->GetGoHomeCooldown() > 0.0f, c.home);
        GameObject::Destroy(frostling);
        m_objects->FlushPending();
    }
}

// Each carried entry falls by itself, duplicates included, in the order in which it was carried:
// with meat, wool, meat the second thing to fall is the wool.
TEST_F(FrostlingTest, AFrostlingKilledWithThreeResourcesLeavesThemOneByOneAtItsCell)
{
    Frostling* thief = Make(vec2i(7, 10));
    thief->GetLoot() = {Resource("meat"), Resource("wool"), Resource("meat")};
    thief->Die();
    // Dying can be asked for twice; the drop must not happen twice.
    thief->Die();
    ASSERT_EQ(FakeFolkWorld::dropped.size(), 3u) << "a second death drops nothing again";
    for (const auto& [cell, resource] : FakeFolkWorld::dropped)
        EXPECT_EQ(cell, vec2i(7, 10));
    EXPECT_EQ(FakeFolkWorld::dropped[1].second, Resource("wool"));
    // What has fallen must not stay with the dead frostling as well, or the same goods would exist
    // twice.
    EXPECT_TRUE(thief->GetLoot().empty());
    delete thief;
}

// Hostility belongs to the folk, not to the one that was hit: a blow to one frostling changes what
// GetHostility answers for another sixteen cells away. Both come from the registry here, unlike
// those from Make.
TEST_F(FrostlingTest, ADwarfsBlowTurnsTheFolkHostileAndSendsTheFetchersHome)
{
    MonstersManager* registry = MonstersManager::Instance();
    auto* hurt = dynamic_cast<Frostling*>(registry->CreateCreature(String("frostling"), vec2i(4, 10), false, nullptr));
    auto* fetcher =
        dynamic_cast<Frostling*>(registry->CreateCreature(String("frostling"), vec2i(20, 10), false, nullptr));
    ASSERT_TRUE(hurt && fetcher);
    fetcher->SetActivity(Frostling::kActivityFetch);
    // A cool-down of 50 would normally hold back a walk home. The test sees it replaced by the
    // configured doagaintime, which shows that turning hostile overrides it.
    fetcher->SetGoHomeCooldown(50.0f);
    // hostilityTime is the length of a hostility and hostilityTimer what is left of the running
    // one; the blow copies the 120 from the first into the second.
    Frostling::Folk().hostilityTime = 120.0f;
    // Set beforehand to show that a blow against a frostling clears it and the folk starts again
    // without a killed dwarf.
    Frostling::Folk().dwarfKilled = true;
    Monster* sheep = Other(vec2i(1, 10), 0x4C05, IEnemyBase::kClanIndependent);

    // The animal strikes first, while the folk is still peaceful; after the dwarf's blow this
    // check could no longer tell the two apart.
    hurt->ApplyDamage(sheep, 1.0f, 0);
    EXPECT_FALSE(Frostling::Folk().hostile) << "only a dwarf's blow turns the folk";
    Monster* dwarf = Other(vec2i(3, 10));
    hurt->ApplyDamage(dwarf, 1.0f, 0);
    EXPECT_TRUE(Frostling::Folk().hostile);
    EXPECT_FALSE(Frostling::Folk().dwarfKilled);
    EXPECT_FLOAT_EQ(Frostling::Folk().hostilityTimer, 120.0f);
    EXPECT_EQ(hurt->GetHostility(), IEnemyBase::kHostile);
    EXPECT_EQ(fetcher->GetHostility(), IEnemyBase::kHostile) << "the whole folk";
    EXPECT_EQ(hurt->GetAttackTarget(), static_cast<IEnemyBase*>(dwarf));
    EXPECT_FLOAT_EQ(fetcher->GetGoHomeCooldown(), Config::Instance()->doagaintime)
        << "sent home although its cool-down ran";

    // The hostility runs out with the folk's update.
    Frostling::Folk().campCell = vec2i(30, 10);
    // With 1000 seconds to go the population check cannot fall into the 120 seconds that follow,
    // so these updates only run the hostility down.
    Frostling::Folk().respawnTimer = 1000.0f;
    // 119 of the 120 seconds leave one, and the folk is still hostile; the next update takes the
    // last second and ends it.
    Frostling::UpdateSpawning(119.0f);
    EXPECT_TRUE(Frostling::Folk().hostile);
    Frostling::UpdateSpawning(1.0f);
    EXPECT_FALSE(Frostling::Folk().hostile);
    delete dwarf;
    delete sheep;
}

// Which dwarves count as targets depends on the folk's state. In peace none do, in hostility even
// fleeing ones do, and after a kill the fleeing ones are left out. FindTarget is no mere question
// here: when it finds nobody after a kill, it ends the hostility itself.
TEST_F(FrostlingTest, AfterADwarfWasKilledFleeingDwarvesAreSparedAndAnEmptySearchEndsTheHostility)
{
    Frostling* archer = Make(vec2i(10, 10));
    // A colony creature: monsters answer the monsters' side.
    auto* fleeing = new RecordingCreature(String("plain"), &world);
    fleeing->LoadParams();
    fleeing->SetTypeCode(1);
    fleeing->SetSide(IEnemyBase::kClanColony);
    fleeing->SetCell(12, 10);
    m_objects->FlushPending();
    fleeing->SetActivity(AI::kActivityFleeing);
    Frostling::Folk().hostile = false;
    EXPECT_EQ(archer->FindTarget(), nullptr) << "a peaceful folk chooses nobody";

    Frostling::Folk().hostile = true;
    EXPECT_EQ(archer->FindTarget(), static_cast<IEnemyBase*>(fleeing)) << "before a kill, fleeing dwarves count";
    // Reports the kill without killing the dwarf, so the same fleeing dwarf remains as the only
    // possible target and the two searches differ in the flag alone.
    archer->OnKill(fleeing, 0);
    EXPECT_TRUE(Frostling::Folk().dwarfKilled);
    EXPECT_EQ(archer->FindTarget(), nullptr);
    EXPECT_FALSE(Frostling::Folk().hostile) << "the first empty search ends the hostility early";
    delete fleeing;
    delete archer;
}

// ReadResourceList gets the number of entries from its caller and the layout from the save version
// in force. It takes the list alone, while LoadState reads the whole record around it.
TEST_F(FrostlingTest, TheLootIsReadAsIndicesBefore531AndAsNamesFrom531)
{
    Frostling* source = Make(vec2i(3, 10));
    source->GetLoot() = {Resource("wool"), Resource("meat")};
    MemoryByteStream current;
    {
        // The version holds only while this object lives, so the record is written in the current
        // layout and the older versions below are not affected.
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        source->SaveState(current);
    }
    // Writes the bare entries without a count in front, either as names or as 32-bit indices, to
    // match what ReadResourceList expects.
    const auto list = [](bool names, const std::vector<std::string>& loot, const std::vector<int32_t>& indices) {
        Bytes b;
        if (names)
            for (const std::string& name : loot)
                b.Str(name);
        else
            for (int32_t index : indices)
                b.I32(index);
        return b.v;
    };
    // Each list has three entries of which the middle one is unknown: the index 99 or the name
    // no_such. Two must come out in their order, so the unknown entry is read past and left out
    // instead of ending the list.
    const struct
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> loot;
    } cases[] = {
        {"indices",
         SaveVersion::kSpeciesResourceNames - 1,
         list(false, {}, {Resource("bone"), 99, Resource("meat")}),
         {Resource("bone"), Resource("meat")}},
        {"names",
         SaveVersion::kSpeciesResourceNames,
         list(true, {"wool", "no_such", "bone"}, {}),
         {Resource("wool"), Resource("bone")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(c.bytes);
        std::vector<int32_t> read;
        ASSERT_TRUE(Frostling::ReadResourceList(in, 3, read));
        EXPECT_EQ(read, c.loot) << "unknown resources are dropped";
        // One byte less leaves the last entry incomplete. That is a failure, unlike an unknown
        // resource, because the reader no longer knows where it stands in the stream.
        MemoryByteStream cut(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end() - 1));
        EXPECT_FALSE(Frostling::ReadResourceList(cut, 3, read));
    }
    {
        // The record as saved: tour direction, raid phase, the loot by name, then the creature.
        Frostling* copy = Make(vec2i(1, 1));
        // Loot carried before the load has to be replaced, not added to: the wood must be gone
        // afterwards.
        copy->GetLoot() = {Resource("wood")};
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        MemoryByteStream in(current.Bytes());
        ASSERT_TRUE(copy->LoadState(in));
        EXPECT_EQ(copy->GetLoot(), (std::vector<int32_t>{Resource("wool"), Resource("meat")}));
        EXPECT_EQ(copy->GetCell(), vec2i(3, 10));
        MemoryByteStream again;
        // Saving the loaded copy must give the same bytes again, which also covers the parts of
        // the record that have no check of their own here.
        copy->SaveState(again);
        EXPECT_EQ(again.Bytes(), current.Bytes());
        delete copy;
    }
    // A loot count beyond what remains fails before reading.
    std::vector<uint8_t> huge = current.Bytes();
    // Tour direction and raid phase fill bytes 0 to 7 and the loot count bytes 8 to 11, lowest
    // byte first. Setting byte 11 turns the count of 2 into 0x7F000002, which is positive but far
    // more than the stream can hold.
    huge[11] = 0x7F;
    Frostling* copy = Make(vec2i(1, 1));
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    MemoryByteStream in(huge);
    EXPECT_FALSE(copy->LoadState(in));
    delete copy;
    delete source;
}

// The wanted number is a percentage of the living dwarves, rounded down, and never below four.
// Three dwarves at 50 percent would give one and are raised to four; nine give 4.5 and stay at
// four, where rounding up would give five.
TEST_F(FrostlingTest, ThePopulationFollowsTheLivingDwarvesAndAMissingGuardIsMadeFirst)
{
    const struct
    {
        int32_t dwarves;
        int32_t percent;
        int32_t wanted;
    } cases[] = {{10, 50, 5}, {3, 50, 4}, {0, 0, 4}, {100, 50, 50}, {9, 50, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(Frostling::WantedPopulation(c.dwarves, c.percent), c.wanted) << c.dwarves;

    MonstersManager* registry = MonstersManager::Instance();
    Frostling::LoadSpawnParams(nullptr);
    FrostlingFolk& folk = Frostling::Folk();
    folk.campCell = vec2i(20, 10);
    folk.spawnTime = 30.0f;
    // Half a second is left, so the first update of one second runs out the timer and performs a
    // check.
    folk.respawnTimer = 0.5f;
    folk.spawnPercent = 50;
    // Ten dwarves at 50 percent make five wanted frostlings, the number the test ends on.
    s_living = 10;
    const auto countKind = [&](const char* kind) {
        return std::count_if(registry->GetCreatures().begin(), registry->GetCreatures().end(),
                             [&](const Creature* c) { return c->GetCreatureName() == HashString(kind); });
    };
    // One frostling lives already, so the first check is short of numbers and of a guard at the
    // same time; the guard has to win.
    registry->CreateCreature(String("frostling"), vec2i(20, 10), false, nullptr);
    Frostling::UpdateSpawning(1.0f);
    EXPECT_EQ(countKind("frostling_knight"), 1) << "no guard lives: a knight";
    // After a check the timer starts again from the full spawn time; the second left over from the
    // update is not carried across.
    EXPECT_FLOAT_EQ(folk.respawnTimer, 30.0f);
    // 29 of the 30 seconds leave one, so nothing is made yet. The next update of one second brings
    // the second check.
    Frostling::UpdateSpawning(29.0f);
    EXPECT_EQ(registry->GetCreatures().size(), 2u) << "the check waits for its time";
    Frostling::UpdateSpawning(1.0f);
    EXPECT_EQ(countKind("frostling"), 2) << "with the knight alive, a frostling";
    // Each check makes at most one creature. Three live by now, so the first two of these checks
    // bring four and five, and the third must add nothing.
    for (int i = 0; i < 3; ++i)
        Frostling::UpdateSpawning(30.0f);
    EXPECT_EQ(registry->GetCreatures().size(), 5u) << "never beyond the wanted five";
}

// Being sent to hunt is read from the hunt cool-down: it starts when a frostling tries to hunt,
// even though no prey lives here.
TEST_F(FrostlingTest, TheDawnHuntSendsAtMostTwoHuntersOncePerDayInTheFirstSecond)
{
    MonstersManager* registry = MonstersManager::Instance();
    Frostling::LoadSpawnParams(nullptr);
    Frostling::Folk().campCell = vec2i(20, 10);
    Frostling::Folk().respawnTimer = 1000.0f;
    std::vector<Frostling*> folk;
    // The knight comes first on purpose. It must be passed over without using up one of the two
    // places, so the second and third go and the fourth stays.
    for (const char* kind : {"frostling_knight", "frostling", "frostling", "frostling"})
        folk.push_back(dynamic_cast<Frostling*>(registry->CreateCreature(String(kind), vec2i(20, 10), false, nullptr)));
    // The hunt belongs to the start of the day, and everything below depends on the world being in
    // that phase.
    ASSERT_EQ(world.GetDayPhase(), 0);
    // Exactly one second into the day is already too late; the half second further down is in
    // time.
    FakeFolkWorld::phase = 1.0f;
    Frostling::UpdateSpawning(0.1f);
    for (Frostling* frostling : folk)
        EXPECT_LE(frostling->GetHuntCooldown(), 0.0f) << "only in the first second of the day";
    FakeFolkWorld::phase = 0.5f;
    Frostling::UpdateSpawning(0.1f);
    EXPECT_LE(folk[0]->GetHuntCooldown(), 0.0f) << "the guard does not hunt";
    EXPECT_GT(folk[1]->GetHuntCooldown(), 0.0f);
    EXPECT_GT(folk[2]->GetHuntCooldown(), 0.0f);
    EXPECT_LE(folk[3]->GetHuntCooldown(), 0.0f) << "two at most";
    // The fourth has not hunted and has no cool-down left, so nothing but the day's finished hunt
    // can keep it at home in the second update.
    folk[3]->SetHuntCooldown(-5.0f);
    Frostling::UpdateSpawning(0.1f);
    EXPECT_LE(folk[3]->GetHuntCooldown(), 0.0f) << "once per day";
}

// The folk's record grew over time: the rest of the hostility came after 135, the killed dwarf
// with 137, and the stock's names instead of indices with 531. A reader that takes one field too
// many or too few shifts everything behind it, so each layout is tested with its neighbour.
TEST_F(FrostlingTest, TheFolkStateReadsEachLayoutAndTheProjectsOwnFilesBeforeTheSpeciesKeepTheFreshState)
{
    FrostlingFolk& folk = Frostling::Folk();
    // Each field gets a value that differs from the fresh state, so a field that is not read back
    // shows up.
    folk.reserved = 1;
    folk.campCountdown = 12.5f;
    folk.campCell = vec2i(30, 4);
    folk.hostile = true;
    folk.hostilityTimer = 77.0f;
    folk.dwarfKilled = true;
    folk.campStock = {Resource("bone"), Resource("wool")};
    MemoryByteStream out;
    ASSERT_TRUE(Frostling::SaveSpawnState(out));
    const std::vector<uint8_t> current = out.Bytes();

    // Builds the record by hand for a version, independent of SaveSpawnState, so an error made
    // alike in saving and loading cannot hide. The order is one byte, the camp countdown, the camp
    // cell, the hostile flag, the fields by version, then the stock with its count.
    const auto older = [&](int version) {
        Bytes b;
        b.U8(1).F32(12.5f).I32(30).I32(4).U8(1);
        if (version > 135)
            b.F32(77.0f);
        if (version >= 137)
            b.U8(1);
        b.I32(2);
        if (version >= 531)
            b.Str("bone").Str("wool");
        else
            b.I32(Resource("bone")).I32(Resource("wool"));
        return b.v;
    };
    // Where read is false the record is empty and the folk must keep its fresh state without
    // failing. Version 135 is read and hostile, but its timer and killed flag stay at their fresh
    // values because that layout has neither.
    const struct
    {
        int version;
        std::vector<uint8_t> bytes;
        bool read;
        float timer;
        bool killed;
    } cases[] = {
        {135, older(135), true, 0.0f, false},
        {136, older(136), true, 77.0f, false},
        {137, older(137), true, 77.0f, true},
        {530, older(530), true, 77.0f, true},
        {531, older(531), true, 77.0f, true},
        {SaveVersion::kFrostlingSpawnStateMissing, {}, false, 0.0f, false},
        {SaveVersion::kFrostlingSpawnState - 1, {}, false, 0.0f, false},
        {SaveVersion::kFrostlingSpawnState, current, true, 77.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The reference folk always points at the one shared state, so without this reset a case
        // could pass on the values left by the case before it.
        Frostling::ResetFolk();
        Frostling::LoadSpawnParams(nullptr);
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(c.bytes);
        ASSERT_TRUE(Frostling::LoadSpawnState(in));
        // The reader must stop exactly at the end of its record, or whatever follows it in a save
        // would be read from the wrong place.
        EXPECT_EQ(in.Tell(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(folk.campCell, c.read ? vec2i(30, 4) : vec2i(0, 0));
        EXPECT_EQ(folk.hostile, c.read);
        EXPECT_FLOAT_EQ(folk.hostilityTimer, c.timer);
        EXPECT_EQ(folk.dwarfKilled, c.killed);
        EXPECT_EQ(folk.campStock.size(), c.read ? 2u : 0u);
        if (c.read)
        {
            EXPECT_EQ(folk.campStock[1], Resource("wool"));
        }
    }
    // Cut short and counts beyond the stream fail.
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    // Three bytes end inside the camp countdown, which occupies bytes 1 to 4; the other length
    // cuts the last byte of the last name in the stock.
    for (size_t cut : {size_t(3), current.size() - 1})
    {
        MemoryByteStream in(std::vector<uint8_t>(current.begin(), current.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(Frostling::LoadSpawnState(in)) << cut;
    }
    std::vector<uint8_t> huge = current;
    // In front of the stock count stand 1 + 4 + 8 + 1 + 4 + 1 = 19 bytes, so the count lies in
    // bytes 19 to 22 and byte 22 is its highest. The count of 2 becomes 0x7F000002 and must be
    // refused.
    huge[22] = 0x7F;
    MemoryByteStream in(huge);
    EXPECT_FALSE(Frostling::LoadSpawnState(in));
}

// The camp itself is harmless and belongs to the other clan, but a blow against it wakes the folk
// as a blow against a frostling does, except for the killed-dwarf flag. Its destruction is a
// separate call that works on the folk state, not on the camp object.
TEST_F(FrostlingTest, TheCampTurnsTheFolkHostileAndItsDestructionDropsByColonyLevelAndCountsDaysDown)
{
    auto* camp = new FrostlingCampEntity();
    m_objects->FlushPending();
    EXPECT_EQ(camp->GetType(), Frostling::kTypeCamp);
    EXPECT_EQ(camp->GetHostility(), IEnemyBase::kHarmless);
    EXPECT_EQ(camp->GetClan(), IEnemyBase::kClanOther);
    // Set so that the test can see it survive; a blow against a frostling would have cleared it.
    Frostling::Folk().dwarfKilled = true;
    Monster* animal = Other(vec2i(1, 10), 0x4C05, IEnemyBase::kClanIndependent);
    camp->ApplyDamage(animal, 1.0f, 0);
    EXPECT_FALSE(Frostling::Folk().hostile);
    Monster* dwarf = Other(vec2i(2, 10));
    camp->ApplyDamage(dwarf, 1.0f, 0);
    EXPECT_TRUE(Frostling::Folk().hostile);
    EXPECT_TRUE(Frostling::Folk().dwarfKilled) << "a blow to the camp keeps the dwarf-killed flag";

    Frostling::LoadSpawnParams(nullptr);
    Frostling::Folk().campCell = vec2i(12, 10);
    // Forty entries are more than can fall at this level, so the limit shows. The single wool at
    // the front tells whether the stock is taken from its beginning.
    Frostling::Folk().campStock.assign(40, Resource("bone"));
    Frostling::Folk().campStock[0] = Resource("wool");
    FakeFolkWorld::level = 3;
    Frostling::OnCampDestroyed(vec2i(12, 10), false);
    const auto count = [](int32_t resource) {
        return std::count_if(FakeFolkWorld::dropped.begin(), FakeFolkWorld::dropped.end(),
                             [&](const auto& d) { return d.second == resource; });
    };
    EXPECT_EQ(count(Resource("wood")), 1);
    // Fifteen of the stock fall at colony level 3, the wool among them. The stock holds no wood,
    // so the one piece counted above is the camp's own.
    EXPECT_EQ(count(Resource("wool")) + count(Resource("bone")), 15);
    EXPECT_EQ(FakeFolkWorld::dropped[1].second, Resource("wool")) << "the stock falls in order after the wood";
    // 40 entries less the 15 that fell.
    EXPECT_EQ(Frostling::Folk().campStock.size(), 25u) << "what fell is no longer the camp's";
    // The cell (0, 0) means that no camp stands.
    EXPECT_EQ(Frostling::Folk().campCell, vec2i(0, 0));
    // (400 + 100 + 2 x 50) x 2 or 3 days.
    const float countdown = Frostling::Folk().campCountdown;
    // The number of days is drawn at random, so both results are right. The values are whole
    // numbers that a float holds exactly, which makes the comparison with == reliable.
    EXPECT_TRUE(countdown == 1200.0f || countdown == 1800.0f) << countdown;

    // A copy of another machine's camp drops nothing but still starts the countdown.
    FakeFolkWorld::dropped.clear();
    Frostling::Folk().campCell = vec2i(12, 10);
    // The stock still holds 25 entries at this point, so an empty list of drops comes from the
    // flag and not from an empty camp.
    Frostling::OnCampDestroyed(vec2i(12, 10), true);
    EXPECT_TRUE(FakeFolkWorld::dropped.empty());
    EXPECT_EQ(Frostling::Folk().campCell, vec2i(0, 0));
    delete dwarf;
    delete animal;
    delete camp;
}

// The recipe book's goods of a destroyed camp: at most five, only of recipes that name a group and
// are allowed and enabled, each drawn once, and one not for the shop ends them.
TEST_F(FrostlingTest, ADestroyedCampGivesUpAtMostFiveGoodsOfTheRecipeBookAndANoShopGoodEndsThem)
{
    struct Book
    {
        std::vector<const char*> products;
        bool grouped;
        bool enabled;
        size_t least;
        size_t most;
    };
    // Seven goods are cut off at five, and two give just two. Recipes without a group or not
    // enabled give nothing. The crown alone gives nothing; beside the axe the result depends on
    // the draw, either the axe before the crown ends it or nothing at all.
    const Book books[] = {
        {{"axe", "helmet", "lamp", "rope", "boots", "meat", "bone"}, true, true, 5, 5},
        {{"axe", "helmet"}, true, true, 2, 2},
        {{"axe", "helmet", "lamp"}, false, true, 0, 0},
        {{"axe", "helmet", "lamp"}, true, false, 0, 0},
        {{"crown"}, true, true, 0, 0},
        {{"axe", "crown"}, true, true, 0, 1},
    };
    for (const Book& book : books)
        for (uint32_t seed = 1; seed <= 6; ++seed)
        {
            std::vector<Recipe>& recipes = world.GetRecipes();
            recipes.clear();
            recipes.reserve(book.products.size());
            for (const char* product : book.products)
            {
                Recipe& recipe = recipes.emplace_back();
                // The index is the recipe's own place in the vector, hence the size after adding
                // less one.
                recipe.index = static_cast<int32_t>(recipes.size()) - 1;
                recipe.name = HashString(product);
                recipe.product = Resource(product);
                recipe.allowed = true;
                recipe.allowedInData = true;
                recipe.enabled = book.enabled;
                if (book.grouped)
                    recipe.searchGroup = HashString("tools");
            }
            Random::Seed(seed);
            FakeFolkWorld::dropped.clear();
            // With an empty stock, everything that falls after the wood must come from the recipe
            // book.
            Frostling::Folk().campStock.clear();
            // The destruction before this one cleared the camp's cell, so it is set again for each
            // round.
            Frostling::Folk().campCell = vec2i(12, 10);
            Frostling::OnCampDestroyed(vec2i(12, 10), false);
            ASSERT_FALSE(FakeFolkWorld::dropped.empty());
            EXPECT_EQ(FakeFolkWorld::dropped[0].second, Resource("wood"));
            std::vector<int32_t> goods;
            // Starts at 1 to step over the wood checked above.
            for (size_t i = 1; i < FakeFolkWorld::dropped.size(); ++i)
            {
                EXPECT_EQ(FakeFolkWorld::dropped[i].first, vec2i(12, 10));
                goods.push_back(FakeFolkWorld::dropped[i].second);
            }
            EXPECT_GE(goods.size(), book.least) << book.products.size() << " seed " << seed;
            EXPECT_LE(goods.size(), book.most) << book.products.size() << " seed " << seed;
            EXPECT_EQ(std::count(goods.begin(), goods.end(), Resource("crown")), 0);
            // Sorting a copy brings equal goods next to each other, where adjacent_find would see
            // them.
            std::vector<int32_t> sorted = goods;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each good once";
        }
    world.GetRecipes().clear();
}

// A site is three neighbouring columns with standing room at the same height. Steps and pits break
// such a run, and the run's middle must lie further from the start cell than the given distance.
TEST_F(FrostlingTest, CampSitesAreLevelRunsOfThreeBeyondTheDistanceAndNoCampMeansNoPopulation)
{
    // Ground at row 10 with a step at columns 14 to 15 and a pit at 20.
    std::vector<std::string> rows(20, std::string(30, '.'));
    for (int x = 0; x < 30; ++x)
        for (int y = 10; y < 20; ++y)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    rows[9][14] = '#';
    rows[9][15] = '#';
    // The pit is three cells deep, so the floor at column 20 is far below its neighbours and no
    // run may cross it.
    for (int y = 10; y < 13; ++y)
        rows[static_cast<size_t>(y)][20] = '.';
    Paint(rows);
    world.SetStartCell(CellPos{10, 9});
    const IGameWorld* game = IGameWorld::Of(&world);
    ASSERT_NE(game, nullptr);
    const std::vector<std::vector<vec2i>> sites = GoblinCommander::FindCampSites(*game, 2);
    ASSERT_FALSE(sites.empty());
    for (const std::vector<vec2i>& site : sites)
    {
        ASSERT_EQ(site.size(), 3u);
        EXPECT_EQ(site[0].y, site[2].y);
        // The search also walks leftwards, where the columns of a site fall instead of rise, so
        // only the size of the step is tested.
        EXPECT_EQ(std::abs(site[1].x - site[0].x), 1) << "neighbouring columns, in the order walked";
        EXPECT_GT(std::abs(site[1].x - 10), 2) << "beyond the distance";
        // Between the step at 14 to 15 and the pit at 20 only columns 16 to 19 are level, which
        // leaves 17 and 18 as middles. Beyond the pit the first middle is 22, covering 21 to 23;
        // the left side lies below 13.
        EXPECT_TRUE(site[1].x < 13 || site[1].x > 21 || site[1].x == 17 || site[1].x == 18) << site[1].x;
    }
    EXPECT_EQ(sites[0][1], vec2i(17, 9)) << "the right side first, the step's row breaking the runs before it";

    // Without the camp template no camp stands and no frostling is made; the placement is tried
    // again only once the countdown has run again.
    MonstersManager* registry = MonstersManager::Instance();
    Frostling::LoadSpawnParams(nullptr);
    Frostling::Folk().spawnTime = 40.0f;
    // The folk has no camp after the reset in SetUp, so this update tries to place one. It fails,
    // and the countdown takes over the spawn time of 40 instead of trying again at each update.
    Frostling::UpdateSpawning(0.1f);
    EXPECT_EQ(Frostling::Folk().campCell, vec2i(0, 0));
    EXPECT_TRUE(registry->GetCreatures().empty());
    EXPECT_FLOAT_EQ(Frostling::Folk().campCountdown, 40.0f);
}

namespace
{
// The frostling's animation slots filled with test animations, except those left out.
void FillFrostlingSlots(Frostling& frostling, std::initializer_list<int32_t> missing = {})
{
    std::vector<Ref<IAnimation>>& animations = frostling.GetAnimations();
    animations.resize(Frostling::kAnimationSlots);
    // Slot 0 is skipped and stays as the resize left it.
    for (int32_t slot = 1; slot < Frostling::kAnimationSlots; ++slot)
        if (std::find(missing.begin(), missing.end(), slot) == missing.end())
            animations[static_cast<size_t>(slot)] = Ref<IAnimation>(new FakeAnimation());
}
} // namespace

// The animation depends on the state, on the sideways speed and, in a climb, on whether it goes up
// or down. One that already fits is kept and not drawn anew; leaving the state gives it up, or a
// standing frostling would go on walking on the spot.
TEST_F(FrostlingTest, WalkingAttackingAndClimbingShowTheSpeciesAnimationsAndOtherStatesGiveThemUp)
{
    struct Case
    {
        const char* what;
        int32_t state;
        vec2f velocity;
        vec2i next;
        int32_t before;
        int32_t least;
        int32_t most;
        bool looping;
    };
    const vec2i up(5, 4);
    const vec2i down(5, 6);
    // Slots 40 to 42 are walks, 43 and 44 strikes, 45 the climb up and 46 the climb down. Where
    // least and most differ, one of the range is drawn at random; where they are equal, the result
    // is fixed. A walk already playing at 41 must stay 41, although 40 and 42 would fit as well.
    const Case cases[] = {
        {"walking", AI::kStateWalking, {60.0f, 0.0f}, AI::kNoCell, AI::kAnimStop, 40, 42, true},
        {"walking on in a walk animation", AI::kStateWalking, {60.0f, 0.0f}, AI::kNoCell, 41, 41, 41, false},
        {"walking without moving sideways", AI::kStateWalking, {0.0f, 30.0f}, AI::kNoCell, 41, 2, 2, false},
        {"attacking", AI::kStateAttacking, {0.0f, 0.0f}, AI::kNoCell, AI::kAnimStop, 43, 44, false},
        {"climbing up", AI::kStateClimbing, {0.0f, -30.0f}, up, AI::kAnimStop, 45, 45, true},
        {"climbing down", AI::kStateClimbing, {0.0f, 30.0f}, down, AI::kAnimStop, 46, 46, true},
        {"climbing down, still", AI::kStateClimbing, {0.0f, 0.0f}, AI::kNoCell, 46, 46, 46, false},
        {"climbing up after climbing down", AI::kStateClimbing, {0.0f, -30.0f}, up, 46, 45, 45, true},
        {"standing in a walk animation", AI::kStateStanding, {0.0f, 0.0f}, AI::kNoCell, 42, 2, 2, false},
        {"standing in an attack animation", AI::kStateStanding, {0.0f, 0.0f}, AI::kNoCell, 44, 2, 2, false},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 4; ++seed)
        {
            SCOPED_TRACE(c.what);
            Frostling* frostling = Make(vec2i(5, 5));
            FillFrostlingSlots(*frostling);
            frostling->SetAnimation(c.before);
            frostling->SetStateRaw(c.state);
            frostling->SetVelocity(c.velocity);
            frostling->SetTargetCell(c.next);
            // The choice is drawn from std::rand, so the seed is set directly before the event;
            // several seeds show that no draw leaves the range.
            std::srand(seed);
            frostling->OnAnimationEvent(0.0f);
            const int32_t shown = frostling->GetAnimationIndex();
            EXPECT_GE(shown, c.least);
            EXPECT_LE(shown, c.most);
            // The flag marks the cases where a looping animation has to begin. False means only
            // that looping is not checked, as when an animation is kept.
            if (c.looping)
            {
                EXPECT_TRUE(static_cast<FakeAnimation*>(frostling->GetAnimation(shown))->looping);
            }
            delete frostling;
        }

    // A strike plays on until it has finished; a walk animation that does not exist is never shown.
    Frostling* frostling = Make(vec2i(5, 5));
    // Slot 41 is the only walk left, and both the climb down and the step over the ledge are
    // missing.
    FillFrostlingSlots(*frostling, {40, 42, 46, Frostling::kAnimClimbOverLedge});
    frostling->SetStateRaw(AI::kStateAttacking);
    frostling->OnAnimationEvent(0.0f);
    const int32_t strike = frostling->GetAnimationIndex();
    frostling->OnAnimationEvent(0.0f);
    EXPECT_EQ(frostling->GetAnimationIndex(), strike);
    auto* playing = static_cast<FakeAnimation*>(frostling->GetAnimation(strike));
    EXPECT_FALSE(playing->looping);
    // The second event found the strike unfinished and must not have started it again from the
    // beginning; one play proves it.
    EXPECT_EQ(playing->plays, 1);
    frostling->SetStateRaw(AI::kStateWalking);
    frostling->SetVelocity(vec2f(60.0f, 0.0f));
    // Whatever the draw would pick among the three walks, only the existing one may be shown.
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        frostling->SetAnimation(AI::kAnimStop);
        std::srand(seed);
        frostling->OnAnimationEvent(0.0f);
        EXPECT_EQ(frostling->GetAnimationIndex(), 41);
    }
    frostling->SetStateRaw(AI::kStateClimbing);
    frostling->SetTargetCell(vec2i(5, 6));
    frostling->OnAnimationEvent(0.0f);
    EXPECT_EQ(frostling->GetAnimationIndex(), Frostling::kAnimClimb) << "without a climb down, the climb";
    delete frostling;
}

// The layer tells the drawing code whether the loot goes under or over the body. It follows from
// three things: whether there is loot at all, whether the state allows carrying, and which
// animation is showing.
TEST_F(FrostlingTest, TheLootRidesBehindTheFrostlingInFrontOverItsBackAndNotWhenItCannotCarry)
{
    Frostling* frostling = Make(vec2i(5, 5));
    FillFrostlingSlots(*frostling);
    struct Case
    {
        const char* what;
        size_t loot;
        int32_t state;
        int32_t animation;
        Frostling::LootLayer layer;
    };
    // The first two cases differ in the animation and not in the state, so it is the animation
    // that moves the loot to the front. Sleeping and dead frostlings show none even though their
    // loot is not empty.
    const Case cases[] = {
        {"walking", 2, AI::kStateWalking, 41, Frostling::LootLayer::kBehind},
        {"showing its back", 1, AI::kStateWalking, Frostling::kAnimLootInFront, Frostling::LootLayer::kInFront},
        {"asleep", 1, AI::kStateSleeping, AI::kAnimStop, Frostling::LootLayer::kNone},
        {"carrying nothing", 0, AI::kStateWalking, 41, Frostling::LootLayer::kNone},
        {"dead", 3, AI::kStateDead, AI::kAnimStop, Frostling::LootLayer::kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        frostling->GetLoot().assign(c.loot, Resource("bone"));
        frostling->SetStateRaw(c.state);
        frostling->SetAnimation(c.animation);
        EXPECT_EQ(frostling->GetLootLayer(), c.layer);
    }
    frostling->GetLoot().clear();
    delete frostling;
}

TEST_F(FrostlingTest, AFrostlingNeverClimbsALadderWhereAnotherMonsterDoes)
{
    // A ladder in the open from the ground (row 11) up to a ledge of rock at row 5.
    legendFront['l'] = Index("ladder");
    std::vector<std::string> rows(20, std::string(30, '.'));
    rows[11] = std::string(30, '#');
    for (int y = 5; y <= 10; ++y)
        rows[static_cast<size_t>(y)][10] = 'l';
    for (int x = 11; x <= 15; ++x)
        rows[5][static_cast<size_t>(x)] = '#';
    // The letter for the ladder has to be in the legend before the map is painted, because the
    // rows hold nothing but letters.
    Paint(rows);
    const vec2i ledge(13, 4);
    Frostling* frostling = Make(vec2i(6, 10));
    // The monster of another clan is the control: it has the same start, goal and map, so the
    // frostling's failure cannot be blamed on a ledge nobody could reach.
    Monster* other = Other(vec2i(6, 10), 0x8C01, IEnemyBase::kClanOther);
    EXPECT_FALSE(frostling->IsLadderAt(10, 8));
    EXPECT_TRUE(other->IsLadderAt(10, 8));
    // The search budget is shared. It is reset before each search so that a failure means there is
    // no way, not that the search before it used up the allowance.
    PathSearchBudget::Reset();
    EXPECT_TRUE(other->RunPathSearchNow(ledge, AI::kArriveOnGoal)) << "the ladder leads up";
    PathSearchBudget::Reset();
    EXPECT_FALSE(frostling->RunPathSearchNow(ledge, AI::kArriveOnGoal));
    delete other;
    delete frostling;
}

// The two kinds of climber are opposites here: rock faces carry only the frostling and back walls
// only the other monster. Each map is therefore tried by both, so a map that nobody or everybody
// can climb would be noticed.
TEST_F(FrostlingTest, AFrostlingClimbsARockFaceButNeverABackWallAndNothingWithoutAClimbingSpeed)
{
    legendBack['w'] = Index("wall");
    // The ground at row 11; a plateau of rock from column 15 whose top is row 6 (standing row 5).
    std::vector<std::string> cliff(20, std::string(30, '.'));
    cliff[11] = std::string(30, '#');
    for (int y = 6; y <= 10; ++y)
        for (int x = 15; x < 30; ++x)
            cliff[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    // The ground at row 11; a back wall up column 10 to a ledge of rock at row 5 (standing row 4).
    std::vector<std::string> backWall(20, std::string(30, '.'));
    backWall[11] = std::string(30, '#');
    for (int y = 5; y <= 10; ++y)
        backWall[static_cast<size_t>(y)][10] = 'w';
    for (int x = 11; x <= 15; ++x)
        backWall[5][static_cast<size_t>(x)] = '#';
    struct Case
    {
        const char* what;
        const std::vector<std::string>* rows;
        vec2i goal;
        // Applies to the frostling alone; the other monster climbs at 45 in each case.
        int32_t climbSpeed;
        bool frostlingGetsUp;
        bool otherGetsUp;
    };
    const Case cases[] = {
        {"up a rock face, where other monsters find no hold", &cliff, {20, 5}, 45, true, false},
        {"up a back wall", &backWall, {13, 4}, 45, false, true},
        {"without a climbing speed", &cliff, {20, 5}, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Paint(*c.rows);
        Frostling* frostling = Make(vec2i(6, 10));
        frostling->SetClimbSpeed(c.climbSpeed);
        Monster* other = Other(vec2i(6, 10), 0x8C01, IEnemyBase::kClanOther);
        other->SetClimbSpeed(45);
        PathSearchBudget::Reset();
        EXPECT_EQ(other->RunPathSearchNow(c.goal, AI::kArriveOnGoal), c.otherGetsUp);
        PathSearchBudget::Reset();
        EXPECT_EQ(frostling->RunPathSearchNow(c.goal, AI::kArriveOnGoal), c.frostlingGetsUp);
        delete other;
        delete frostling;
    }

    // Up the rock face it goes along its path, climbing, onto the plateau.
    Paint(cliff);
    Frostling* climber = Make(vec2i(6, 10));
    climber->SetClimbSpeed(45);
    climber->SetWalkSpeed(60);
    PathSearchBudget::Reset();
    ASSERT_TRUE(climber->RunPathSearchNow(vec2i(20, 5), AI::kArriveOnGoal));
    climber->StartWalking();
    bool climbed = false;
    // The bound of 600 steps of 0.05 seconds, half a minute of game time, keeps a climber that
    // gets stuck from hanging the test; the checks after the loop then fail instead.
    for (int i = 0; i < 600 && climber->GetCell() != vec2i(20, 5); ++i)
    {
        climber->Update(0.05f);
        // Remembers any moment of climbing, because the frostling is walking again by the time it
        // arrives. Without it, reaching the goal in some other way would pass.
        climbed = climbed || climber->GetState() == AI::kStateClimbing;
    }
    EXPECT_TRUE(climbed);
    EXPECT_EQ(climber->GetCell(), vec2i(20, 5));
    // And down the face again to the ground.
    PathSearchBudget::Reset();
    ASSERT_TRUE(climber->RunPathSearchNow(vec2i(6, 10), AI::kArriveOnGoal));
    climber->StartWalking();
    climbed = false;
    for (int i = 0; i < 600 && climber->GetCell() != vec2i(6, 10); ++i)
    {
        climber->Update(0.05f);
        climbed = climbed || climber->GetState() == AI::kStateClimbing;
    }
    EXPECT_TRUE(climbed);
    EXPECT_EQ(climber->GetCell(), vec2i(6, 10));
    delete climber;
}

namespace
{
// A finishing animation without bones: the climber over an edge is placed by its size.
class FixedFakeAnimation : public FakeAnimation
{
public:
    bool HasFixedPosition() const override { return true; }
};

// Fills the slots like FillFrostlingSlots, but with none left out and with animations that report
// a fixed position, so the places over an edge can be computed from width and height alone.
void FillFixedFrostlingSlots(Frostling& frostling)
{
    std::vector<Ref<IAnimation>>& animations = frostling.GetAnimations();
    animations.resize(Frostling::kAnimationSlots);
    for (int32_t slot = 1; slot < Frostling::kAnimationSlots; ++slot)
        animations[static_cast<size_t>(slot)] = Ref<IAnimation>(new FixedFakeAnimation());
}

// The ground at row 11; a plateau of rock from column 15 whose top block is row 6 (standing row 5).
std::vector<std::string> Cliff()
{
    std::vector<std::string> cliff(20, std::string(30, '.'));
    cliff[11] = std::string(30, '#');
    for (int y = 6; y <= 10; ++y)
        for (int x = 15; x < 30; ++x)
            cliff[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    return cliff;
}

// Steps the climber until the test holds or 600 frames have passed; true when it held.
template <class Test>
bool StepUntil(Frostling& climber, Test test)
{
    // The test is asked before each step, so nothing moves if it already holds, and once more
    // after the last step. Callers put checks of their own into it, which then run on every frame.
    for (int i = 0; i < 600; ++i)
    {
        if (test())
            return true;
        climber.Update(0.05f);
    }
    return test();
}
} // namespace

// A climb passes through phases: on the wall, at the edge while a finishing animation plays, then
// none after the top or the wall again after a step down. During the edge phase the cell is
// detached from the body, and the end of the animation sets it to its new place.
TEST_F(FrostlingTest, AClimbIsHeldAgainstTheWallAndGoesOverTheTopAndDownOverTheLedgeByItsFinishingAnimations)
{
    Paint(Cliff());
    Frostling* climber = Make(vec2i(6, 10));
    FillFixedFrostlingSlots(*climber);
    climber->SetClimbSpeed(45);
    climber->SetWalkSpeed(60);
    const float cs = static_cast<float>(world.GetCellSize());
    const float width = static_cast<float>(climber->GetWidth());
    const float height = static_cast<float>(climber->GetHeight());
    PathSearchBudget::Reset();
    ASSERT_TRUE(climber->RunPathSearchNow(vec2i(20, 5), AI::kArriveOnGoal));
    climber->StartWalking();
    // The position checks sit inside the condition and would be skipped silently if no frame
    // matched; this flag proves that they ran.
    bool onWall = false;
    ASSERT_TRUE(StepUntil(*climber, [&] {
        // Once the wall's own step has run, it holds the frostling against the wall going up.
        if (climber->GetState() == AI::kStateClimbing && climber->GetClimbPhase() == Frostling::kClimbWall &&
            climber->GetVelocity().y != 0.0f)
        {
            onWall = true;
            EXPECT_EQ(climber->GetClimbFacing(), 1);
            // The wall's left side is at 15 cells, and the body's centre is held 0.6 of its width
            // to the left of it: 18 for a width of 30. The height is free to change.
            EXPECT_FLOAT_EQ(climber->GetExactPosition().x, 15.0f * cs - 0.6f * width) << "held against the wall";
            // Rows count downwards, so a negative speed goes up.
            EXPECT_LT(climber->GetVelocity().y, 0.0f);
        }
        return climber->GetClimbPhase() == Frostling::kClimbEdge;
    }));
    EXPECT_TRUE(onWall);
    // Over the top: the edge of the wall's top block.
    EXPECT_EQ(climber->GetClimbTargetCell(), vec2i(15, 6));
    // The target point is the top left corner of the block, the edge that both finishing
    // animations are placed by.
    EXPECT_EQ(climber->GetClimbTargetPoint(), vec2f(15.0f * cs, 6.0f * cs));
    EXPECT_FALSE(climber->CellFollowsPosition());
    // The cell at the start of the finishing animation, kept to show that it does not change while
    // the body is already drawn over the top.
    const vec2i hanging = climber->GetCell();
    climber->Update(0.05f);
    ASSERT_EQ(climber->GetAnimationIndex(), Frostling::kAnimClimbOverTop);
    auto* overTop = static_cast<FakeAnimation*>(climber->GetAnimation(Frostling::kAnimClimbOverTop));
    EXPECT_FALSE(overTop->looping) << "played once";
    // Half a width to the right of the corner and half a height above it, the body's centre as it
    // would stand on the block. With a size of 30 by 30 that is 15 each way.
    EXPECT_EQ(climber->GetExactPosition(), vec2f(15.0f * cs + width / 2.0f, 6.0f * cs - height / 2.0f));
    EXPECT_EQ(climber->GetCell(), hanging) << "the cell waits for the animation";
    climber->Update(0.05f);
    EXPECT_EQ(climber->GetClimbPhase(), Frostling::kClimbEdge) << "it plays to its end";
    // The test ends the fake animation by hand, which lets it look at the states before and after
    // the end separately.
    overTop->finished = true;
    climber->Update(0.05f);
    EXPECT_EQ(climber->GetClimbPhase(), Frostling::kClimbNone);
    EXPECT_EQ(climber->GetCell(), vec2i(15, 5)) << "the cell above the block";
    // The edge phase is over, so the cell must follow the body again; otherwise the frostling
    // would walk on while its cell stayed at the ledge.
    EXPECT_TRUE(climber->CellFollowsPosition());
    EXPECT_TRUE(climber->Collides());
    EXPECT_TRUE(StepUntil(*climber, [&] { return climber->GetCell() == vec2i(20, 5); }));

    // Back down: over the ledge with the step down, then down the wall.
    PathSearchBudget::Reset();
    ASSERT_TRUE(climber->RunPathSearchNow(vec2i(6, 10), AI::kArriveOnGoal));
    climber->StartWalking();
    ASSERT_TRUE(StepUntil(*climber, [&] { return climber->GetClimbPhase() == Frostling::kClimbEdge; }));
    EXPECT_EQ(climber->GetClimbTargetCell(), vec2i(15, 6));
    EXPECT_EQ(climber->GetClimbTargetPoint(), vec2f(15.0f * cs, 6.0f * cs));
    EXPECT_EQ(climber->GetClimbVertical(), 1);
    // It came from the right and was walking left, so facing right means that it turned round to
    // have the wall before it on the way down.
    EXPECT_EQ(climber->GetFacing(), 1) << "it turns to face the wall";
    climber->Update(0.05f);
    ASSERT_EQ(climber->GetAnimationIndex(), Frostling::kAnimClimbOverLedge);
    auto* overLedge = static_cast<FakeAnimation*>(climber->GetAnimation(Frostling::kAnimClimbOverLedge));
    EXPECT_FALSE(overLedge->looping);
    // Placed by the same corner as on the way up, but half a width to its left and a whole height
    // below it, so the body hangs beside the block and not on top of it.
    EXPECT_EQ(climber->GetExactPosition(), vec2f(15.0f * cs - width / 2.0f, 6.0f * cs + height));
    overLedge->finished = true;
    climber->Update(0.05f);
    // Going down, the edge comes first and the wall afterwards, the reverse of the way up, so the
    // climb is not over when the animation ends.
    EXPECT_EQ(climber->GetClimbPhase(), Frostling::kClimbWall) << "down the wall it goes on";
    EXPECT_EQ(climber->GetCell(), vec2i(14, 6)) << "the cell beside the block";
    bool downWall = false;
    EXPECT_TRUE(StepUntil(*climber, [&] {
        if (climber->GetState() == AI::kStateClimbing && climber->GetClimbPhase() == Frostling::kClimbWall &&
            climber->GetVelocity().y > 0.0f)
        {
            downWall = true;
            EXPECT_FLOAT_EQ(climber->GetExactPosition().x, 15.0f * cs - 0.6f * width);
        }
        return climber->GetCell() == vec2i(6, 10);
    }));
    EXPECT_TRUE(downWall);
    delete climber;
}

// The map can change under a climber. Whichever phase it is in, the loss of its hold must end the
// climb within one update and leave it an ordinary walker, with its cell following and collisions
// on.
TEST_F(FrostlingTest, AClimbingFrostlingLetsGoWhereTheWallBesideItOrTheLedgeUnderItsStepDownIsGone)
{
    struct Case
    {
        const char* what;
        vec2i from;
        vec2i to;
        int32_t phase;
        vec2i dug;
    };
    const Case cases[] = {
        {"the wall beside it on the way up", {6, 10}, {20, 5}, Frostling::kClimbWall, {15, 9}},
        {"the ledge under its step down", {20, 5}, {6, 10}, Frostling::kClimbEdge, {15, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Painted anew for each case because the case before has dug a block out of the cliff.
        Paint(Cliff());
        Frostling* climber = Make(c.from);
        FillFixedFrostlingSlots(*climber);
        climber->SetClimbSpeed(45);
        climber->SetWalkSpeed(60);
        PathSearchBudget::Reset();
        ASSERT_TRUE(climber->RunPathSearchNow(c.to, AI::kArriveOnGoal));
        climber->StartWalking();
        // For the wall the climber must be in the row of the block about to go, so that (15, 9) is
        // the very one beside it. At the edge the phase is enough, because the ledge block is
        // fixed.
        ASSERT_TRUE(StepUntil(*climber, [&] {
            return climber->GetState() == AI::kStateClimbing && climber->GetClimbPhase() == c.phase &&
                   (c.phase == Frostling::kClimbEdge || climber->GetCell().y == c.dug.y);
        }));
        // Takes the front block away directly, with no digging and no notice to the climber, which
        // has to find out by itself.
        world.GetCell(c.dug.x, c.dug.y)->front = -1;
        climber->Update(0.05f);
        EXPECT_EQ(climber->GetClimbPhase(), Frostling::kClimbNone);
        EXPECT_NE(climber->GetState(), AI::kStateClimbing);
        EXPECT_TRUE(climber->CellFollowsPosition());
        EXPECT_TRUE(climber->Collides());
        delete climber;
    }
}

// The edge phase of a climb detaches the cell from the body. If the climb breaks off into another
// state, that state must restore the link, while entering the climbing state must leave it alone
// or the finishing animations could not work.
TEST_F(FrostlingTest, EveryStateButClimbingMakesTheCellFollowTheBody)
{
    const int32_t states[] = {AI::kStateWalking, AI::kStateStanding, AI::kStateAttacking, AI::kStateWaitingForPath};
    for (const int32_t state : states)
    {
        SCOPED_TRACE(state);
        Frostling* frostling = Make(vec2i(5, 5));
        // Detached by hand, so no real climb is needed to reach the situation.
        frostling->SetCellFollowsPosition(false);
        frostling->SetState(AI::kStateClimbing);
        EXPECT_FALSE(frostling->CellFollowsPosition()) << "climbing leaves it";
        frostling->SetState(state);
        EXPECT_TRUE(frostling->CellFollowsPosition());
        delete frostling;
    }
}

// A block in the foreground counts as something to stand on only during a climb to the cell
// directly above. If it held a standing or sideways moving frostling too, it would act as a floor
// in the air.
TEST_F(FrostlingTest, AFrontBlockGivesFootingOnlyToAFrostlingMovingStraightUpInsideIt)
{
    legendFront['v'] = Index("ladder");
    struct Case
    {
        const char* what;
        bool frontBlock;
        int32_t state;
        vec2i next;
        bool footing;
    };
    // The first case has everything that is needed and each of the others lacks something: the
    // upward movement or the block. The frostling is in (5, 5), so (5, 4) is straight up and (6,
    // 5) is sideways.
    const Case cases[] = {
        {"moving straight up in a front block", true, AI::kStateClimbing, {5, 4}, true},
        {"standing in a front block", true, AI::kStateStanding, {5, 4}, false},
        {"moving sideways in a front block", true, AI::kStateWalking, {6, 5}, false},
        {"moving straight up in the open", false, AI::kStateClimbing, {5, 4}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows(20, std::string(30, '.'));
        if (c.frontBlock)
            rows[5][5] = 'v';
        Paint(rows);
        Frostling* frostling = Make(vec2i(5, 5));
        frostling->SetStateRaw(c.state);
        frostling->SetTargetCell(c.next);
        // A cell far from any ladder, so only the climb's own footing can answer.
        EXPECT_EQ(frostling->HasPlatformAt(20, 10), c.footing);
        delete frostling;
    }
}

// CanMoveUp decides on one step of the path search from the node alone: whether one can stand
// there, which wall side the path has been climbing, and where the path came from. No frostling
// has to be in the place, so it stays at its start.
TEST_F(FrostlingTest, TheSearchClimbsBesideRockFromAnOpenStepAlongTheWallSideItCameByOrInFromTheSide)
{
    // Rock in column 4 from row 2 down; a block at (10, 3) beside the open column 9.
    std::vector<std::string> rows(12, std::string(20, '.'));
    rows[11] = std::string(20, '#');
    for (int y = 2; y <= 10; ++y)
        rows[static_cast<size_t>(y)][4] = '#';
    rows[3][10] = '#';
    Paint(rows);
    Frostling* frostling = Make(vec2i(7, 10));
    struct Case
    {
        const char* what;
        vec2i node;
        vec2i neighbour;
        bool standable;
        uint32_t moveFlags;
        bool hasParent;
        vec2i parent;
        int32_t climbSpeed;
        bool climbs;
    };
    // From (5, 6) up to (5, 5) the rock at (4, 5) is on the left, so the left flag permits the
    // step and the right flag does not. At (12, 6) there is no rock on either side. At (9, 4) the
    // parent's column 8 shows an arrival from the side, and the block at (10, 3) gives the hold
    // above.
    const Case cases[] = {
        {"an open step with rock beside the cell above", {5, 6}, {5, 5}, true, 0, false, {0, 0}, 45, true},
        {"an open step with no rock beside", {12, 6}, {12, 5}, true, 0, false, {0, 0}, 45, false},
        {"along the left wall it came by", {5, 6}, {5, 5}, false, Monster::kClimbWallLeft, false, {0, 0}, 45, true},
        {"along a wall side it did not come by",
         {5, 6},
         {5, 5},
         false,
         Monster::kClimbWallRight,
         false,
         {0, 0},
         45,
         false},
        {"in from the side onto an enterable cell", {9, 4}, {9, 3}, false, 0, true, {8, 10}, 45, true},
        {"without a climbing speed", {5, 6}, {5, 5}, true, 0, false, {0, 0}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The one frostling serves all cases, so its climbing speed has to be set for each of
        // them.
        frostling->SetClimbSpeed(c.climbSpeed);
        AI::SearchNode node;
        node.node = c.node;
        node.standable = c.standable;
        node.moveFlags = c.moveFlags;
        // The node holds a pointer only. It points into the table, which outlives the call, and is
        // null where the parent cell in the case has no meaning.
        node.parent = c.hasParent ? &c.parent : nullptr;
        EXPECT_EQ(frostling->CanMoveUp(c.neighbour, node), c.climbs);
    }
    delete frostling;
}

TEST_F(FrostlingTest, AFrozenIdleKeepsTheAnimationThatPlays)
{
    for (const bool freeze : {false, true})
    {
        SCOPED_TRACE(freeze ? "frozen" : "not frozen");
        Frostling* frostling = Make(vec2i(5, 5));
        FillFrostlingSlots(*frostling);
        // A climb animation does not fit a standing frostling, so the next animation event would
        // normally replace it; only the freeze can keep it.
        frostling->SetAnimation(Frostling::kAnimClimb);
        frostling->ResetToIdle(1.0f, AI::kActivityNone, AI::kStateStanding, freeze);
        frostling->OnAnimationEvent(0.0f);
        EXPECT_EQ(frostling->GetAnimationIndex(), freeze ? Frostling::kAnimClimb : AI::kAnimStop);
        delete frostling;
    }
}

TEST_F(FrostlingTest, AFrostlingEntersCellsByTheWallClimbersRule)
{
    // The ground at row 11; a pillar of rock at (8, 8) to (8, 10), its top cell (8, 7); open air
    // beside it, no rock face anywhere near (9, 6).
    std::vector<std::string> rows(20, std::string(30, '.'));
    rows[11] = std::string(30, '#');
    for (int y = 8; y <= 10; ++y)
        rows[static_cast<size_t>(y)][8] = '#';
    Paint(rows);
    // In the air at (9, 7) just after a sideways step off the pillar's top: the step straight up.
    auto offersTheStepUp = [](AI& mover) {
        PathMaker maker(&mover, new PathContainer());
        Ref<PathPoint> top(new PathPoint(8, 7, nullptr));
        // The point's parent is the pillar's top, which is what makes the arrival at (9, 7) a
        // sideways step. The top is held in its own reference so that it outlives the point that
        // refers to it.
        Ref<PathPoint> air(new PathPoint(9, 7, top.Get()));
        std::vector<PathPoint*> out;
        mover.CollectPathNeighbours(out, air.Get(), nullptr, maker);
        return std::any_of(out.begin(), out.end(), [](const PathPoint* p) { return p->IsAt(9, 6); });
    };
    Frostling* frostling = Make(vec2i(6, 10));
    frostling->SetClimbSpeed(45);
    Monster* other = Other(vec2i(6, 10), 0x8C01, IEnemyBase::kClanOther);
    other->SetClimbSpeed(45);
    EXPECT_TRUE(offersTheStepUp(*frostling));
    EXPECT_FALSE(offersTheStepUp(*other)) << "another monster finds no hold there";
    frostling->SetClimbSpeed(0);
    EXPECT_FALSE(offersTheStepUp(*frostling)) << "nothing without a climbing speed";
    delete other;
    delete frostling;
}

// Frostlings live on when no dwarf has lived for the despawn delay, where a plain monster is
// dismissed.
TEST_F(FrostlingTest, FrostlingsLiveOnWhenNoDwarfIsLeft)
{
    std::vector<std::string> rows(20, std::string(70, '.'));
    rows[11] = std::string(70, '#');
    Paint(rows);
    // Replaces the source from SetUp for this test: from the first update on, no dwarf is alive.
    Monster::SetLivingDwarvesSource([] { return 0; });
    Frostling* frostling = Make(vec2i(7, 10));
    auto* plain = new Monster(String("plain"), &world);
    plain->LoadParams();
    plain->SetCell(9, 10);
    m_objects->FlushPending();
    // 140 steps of 0.05 seconds are seven seconds, which has to be longer than the despawn delay;
    // the plain monster's death below confirms that it was.
    for (int i = 0; i < 140; ++i)
    {
        // Calls the base class's update by name and so goes around the frostling's own. Both
        // creatures run the same code, and the difference in the end lies in what that code makes
        // of a frostling.
        frostling->Monster::Update(0.05f);
        plain->Update(0.05f);
    }
    EXPECT_NE(frostling->GetState(), AI::kStateDead);
    EXPECT_EQ(plain->GetState(), AI::kStateDead);
    Monster::SetLivingDwarvesSource(nullptr);
    delete plain;
    delete frostling;
}

// Delivered loot joins the camp stock only while it holds fewer than 300 entries; what does not
// fit is lost, and the frostling's loot is emptied either way.
TEST_F(FrostlingTest, DeliveredLootFillsTheCampStockUpToThreeHundredEntriesAndTheRestIsLost)
{
    // Three pieces are delivered each time. From 297 all of them fit exactly, from 299 only one
    // does and from 300 none, so the limit is tested for each entry and not once for the whole
    // load.
    const struct
    {
        size_t before;
        size_t after;
    } cases[] = {{0, 3}, {297, 300}, {299, 300}, {300, 300}};
    Frostling* carrier = Make(vec2i(7, 10));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before);
        // The stock is filled with wool and the delivery is meat, so the last entry shows that the
        // new goods were added at the end.
        Frostling::Folk().campStock.assign(c.before, Resource("wool"));
        carrier->GetLoot() = {Resource("meat"), Resource("meat"), Resource("meat")};
        carrier->DeliverLoot();
        EXPECT_EQ(Frostling::Folk().campStock.size(), c.after);
        EXPECT_TRUE(carrier->GetLoot().empty());
        // With a full stock nothing is added and the last entry is still wool, so the check
        // applies only where something fitted.
        if (c.after > c.before)
        {
            EXPECT_EQ(Frostling::Folk().campStock.back(), Resource("meat"));
        }
    }
    delete carrier;
}
