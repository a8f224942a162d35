// Dwarves that fight, staged on a small world with the creature base: the target choice, engaging,
// melee and ranged rounds with ammunition, the damage rules with their caps and the shield, kill
// credit and the kills achievement, help calls, fleeing and avoided jobs, and ranged positioning.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileLaunch.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/combat/WaveLossHook.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/SimpleVariant.h"
#include "core/XmlLoader.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include <string>
#include <vector>

namespace
{
// A creature of the combat layer that stays where it is put.
class Foe : public Battle
{
public:
    // Gravity is off so that a creature holds the cell a test gives it, even in the air: the
    // ranged positioning test puts one at row 1, seven rows above the standing row.
    Foe()
    {
        SetGravity(false);
        SetSize(40, 40);
    }
};

// Type codes of the staged creatures: a plain monster, and the animal category.
constexpr int32_t kMonster = 0x8C00 | 0x01;
constexpr int32_t kAnimal = 0x4C00 | 0x02;

// The stage the tests share: a small world, the resource tables and several process-wide
// singletons. SetUp builds them and TearDown takes them down, so a test that sets another global,
// such as a hook, a session source or the counters, has to put it back itself. A creature must
// pass through Index() before a search by sight can meet it.
class WorkerFightTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the directory and the world used below belong to it.
        WorldDataTest::SetUp();
        // The skills file has to be on disk before LoadDefinitions reads it; the kill and message
        // tests later look these skills up by name.
        dir.Write(Skills::kFile, R"(<skills>
            <skill name="swordsman" title="Swordsman" properties="swordsman=1"/>
            <skill name="archer" title="Archer" properties="archer=1"/>
            <skill name="hunter" title="Hunter" properties="hunter=1"/>
        </skills>)");
        Skills::LoadDefinitions();
        // The tests compute with these figures, so a change here moves their expectations. The bow
        // launches three missiles a round through heavy=3 and adds its attack of 4 to the arrow's
        // 2. The long_sword carries the sword property that the plain sword lacks, and the
        // venom_blade joins an attack of 10 with poison and life stealing.
        Resources(R"(<resource name="stone"/>
            <resource name="sword" class="weapon" properties="attack=10"/>
            <resource name="long_sword" class="weapon" properties="sword,attack=10"/>
            <resource name="venom_blade" class="weapon" properties="attack=10,poison=3,get_healt=50%"/>
            <resource name="bow" class="weapon" properties="missile,heavy=3,attack=4"><params><param name="ammo" value="arrow"/></params></resource>
            <resource name="arrow" properties="arrow,attack=2"/>
            <resource name="spare_arrow" properties="arrow,infinity_count"/>
            <resource name="shield" class="item" properties="armor=1"/>
            <resource name="buckler" class="item" properties="armor=0.5"/>
            <resource name="bag" class="item" properties="capacity=2"/>
            <resource name="big_bag" class="item" properties="capacity=4"/>
            <resource name="tunic" class="armor" properties="base_cloth"/>
            <resource name="plate" class="armor" properties="armor=1"/>
            <resource name="charm" class="item" properties="undead_armor=50%"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        // Columns run from 0 to 19 and rows from 0 to 9. With the floor on row 9, creatures that
        // stand are staged on row 8.
        world.Create(20, 10);
        // A floor on row 9.
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t x = 0; x < 20; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(rock);
        // The dwarf's width of the game's data: the attack cycle reaches by the fighters' widths.
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="40"/>
            <width value="30"/><height value="50"/></params></creature></creatures>)");
        // The loader is dropped once the creature file is written, so that the next LoadParams
        // reads this text and not one loaded earlier. The monk test rewrites the file and does the
        // same.
        XmlLoader::ReleaseInstance();
        Config* config = Config::Instance();
        config->doagaintime = 3.0f;
        config->fearlistvalidtime = 30.0f;
        // The avoided-job test depends on this count: it expects a job to be avoided at the third
        // scare there and not at the second.
        config->fearlistchangetaskcount = 3;
        config->fearexcludetasktime = 20.0f;
        config->cancelmisscount = 3;
        // The order matters. The achievements are attached to a running store before the callbacks
        // run, so they are in place when the statistics are delivered.
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        objects = GameObjectManager::Instance();
        manager = AIManager::Instance();
        // Launches and arrow kills are static and outlive a test. Without the reset, exact counts
        // such as three launches or one arrow kill would include those of the test before.
        MissileWeapon::Launches().clear();
        Worker::ResetArrowKills();
    }
    void TearDown() override
    {
        // The achievements are cleared while the store still runs. One left unlocked would break
        // the tests that first expect it to be locked, such as the 99 kills that must not yet
        // reach ACH_DWARF_KILLS.
        for (const char* name : {"ACH_DWARF_KILLS", "ACH_DWARF_KILLED_BY_MITE", "ACH_ARCHERS_KILLS"})
            Store::ClearAchievement(name);
        StoreAchievements::Shutdown();
        Store::Shutdown();
        // The objects go before the managers they are listed with, and the base's TearDown runs
        // last, in the reverse of the order in SetUp.
        delete GameObjectManager::InstanceIfExists();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CharLevels::ReleaseInstance();
        Config::ReleaseInstance();
        Worker::ResetSharedTables();
        MissileWeapon::Launches().clear();
        WorldDataTest::TearDown();
    }
    // Returns the index into the world's resource table, the number that slots, the held weapon
    // and ammunition lists store. In those places -1 stands for nothing.
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // The stock belongs to the resource and not to a dwarf, so a count set here is shared by every
    // dwarf of the test.
    void Stock(const char* name, int32_t count) { VoduvResource::Get(Res(name))->SetStockCount(count); }

    // A dwarf of the definition on the cell, listed with the job system, health 40 of 40.
    Worker* Dwarf(int32_t x, int32_t y)
    {
        // The caller gets a plain pointer. Tests that stage one dwarf per case delete it or take
        // it off the job system at the end of the case, so that it does not take part in the next
        // one.
        auto* dwarf = new Worker(String("worker"), &world);
        dwarf->SetGravity(false);
        dwarf->LoadParams();
        dwarf->SetTypeCode(Worker::kTypeDwarf);
        dwarf->SetSide(1);
        dwarf->SetCell(x, y);
        dwarf->SetHealth(40.0f, 40.0f);
        manager->AddWorker(dwarf);
        return dwarf;
    }
    Worker* Armed(int32_t x, int32_t y, const char* weapon)
    {
        // Only the weapon slot is filled; the hand stays as it was. EngageTarget is what takes the
        // weapon into the hand, so a test that skips engaging has to call SetHeldWeapon itself.
        Worker* dwarf = Dwarf(x, y);
        dwarf->SetSlotItem(Worker::kWeaponSlot, Res(weapon));
        return dwarf;
    }
    // A hostile fighter of the type on the cell, with its attack figures.
    Foe* Creature(int32_t x, int32_t y, int32_t type = kMonster, int32_t kind = 2)
    {
        auto* foe = new Foe();
        foe->SetLayerMask(8);
        foe->SetCell(x, y);
        foe->SetTypeCode(type);
        // Side 2 makes the creature hostile to the dwarves of side 1. A case that needs another
        // side sets it afterwards.
        foe->SetSide(2);
        foe->SetKind(kind);
        // Two damage with an interval of 1, so 2 a second. Together with the 20 health below, this
        // is the arithmetic of the courage and experience tests.
        foe->SetAttack(2.0f, 1.0f);
        foe->SetCurrentHealth(20.0f);
        foe->SetMaxHealth(20.0f);
        return foe;
    }
    void Mark(IEnemyBase* object)
    {
        // A marked object needs both the flag on itself and its entry in the active list. The
        // target choice goes through the marked ones apart from those in sight, which is why
        // distance does not exclude them and why one in sight is counted twice.
        object->SetMark(true, IEnemyBase::kMarkTarget);
        EnemyManager::Instance()->AddActive(object);
    }
    // The dwarf's current animation: a bare one whose markers the test sets.
    static AnimationEntity* Playing(Worker& dwarf)
    {
        Ref<AnimationEntity> animation(new AnimationEntity(nullptr));
        dwarf.GetAnimations().push_back(Ref<IAnimation>(animation.Get()));
        dwarf.AI::SetAnimation(static_cast<int32_t>(dwarf.GetAnimations().size()) - 1);
        return animation.Get();
    }
    // The dwarf's animation in the named slot: a bare one whose markers the test sets.
    static AnimationEntity* PlayingAt(Worker& dwarf, const char* slot)
    {
        Ref<AnimationEntity> animation(new AnimationEntity(nullptr));
        const auto index = static_cast<size_t>(Worker::AnimationSlot(slot));
        // The list grows only when the slot lies beyond its end, and slots skipped on the way hold
        // empty references. The returned pointer stays usable because the list keeps a reference;
        // putting another animation into the slot drops it.
        if (dwarf.GetAnimations().size() <= index)
            dwarf.GetAnimations().resize(index + 1);
        dwarf.GetAnimations()[index] = Ref<IAnimation>(animation.Get());
        return animation.Get();
    }
    // Puts the new objects into the spatial index.
    void Index() { objects->FlushPending(); }

    // Both pointers are fetched in SetUp and are valid only until TearDown releases what they
    // point to.
    GameObjectManager* objects = nullptr;
    AIManager* manager = nullptr;
};
} // namespace

// The fighters find the colony's dwarves by their type code and clan: a dwarf of this machine
// answers 1 for both without anyone setting them, so a monster's search for type 1 finds it.
TEST_F(WorkerFightTest, ADwarfAnswersTheColonysTypeAndClan)
{
    Worker* dwarf = Dwarf(2, 8);
    EXPECT_EQ(dwarf->GetTypeCode(), Worker::kTypeDwarf);
    EXPECT_TRUE(dwarf->IsType(1));
    EXPECT_EQ(dwarf->GetSide(), IEnemyBase::kClanColony);
    dwarf->SetTypeCode(Worker::kTypeOpposingDwarf);
    EXPECT_EQ(dwarf->GetTypeCode(), Worker::kTypeOpposingDwarf) << "a code set on the dwarf comes first";
}

// One dwarf at column 2 and one foe per case, so each row shows a single rule. The rows come in
// contrasting pairs: a fighter at 3 cells is chosen and one at 6 is not, while a mark lifts the
// limit at 12; a ghost counts at 2 cells but not at 3, although 3 is within the sight radius of 4.
TEST_F(WorkerFightTest, TheTargetChoiceWeighsMarksDistanceAndKind)
{
    struct Case
    {
        const char* what;
        bool marked;
        // Cells to the right of the dwarf's column 2. The largest, 12, gives column 14, still
        // inside the world of 20 columns.
        int32_t dx;
        int32_t type;
        int32_t kind;
        int32_t side;
        bool chosen;
    };
    // The dwarf's sight radius is 4 cells.
    const Case cases[] = {
        {"a fighter in sight", false, 3, kMonster, 2, 2, true},
        {"a fighter beyond the sight radius", false, 6, kMonster, 2, 2, false},
        {"a marked fighter at any distance", true, 12, kMonster, 2, 2, true},
        {"an unmarked animal", false, 1, kAnimal, 8, 2, false},
        {"a marked animal, hunted by the idle dwarf nearest to it", true, 10, kAnimal, 8, 2, true},
        {"an unmarked object of class 4", false, 1, kMonster, 4, 2, false},
        {"a ghost two cells away", false, 2, Worker::kTypeGhost, 16, 2, true},
        {"a ghost three cells away", false, 3, Worker::kTypeGhost, 16, 2, false},
        {"an object of the colony's side", false, 1, kMonster, 2, 1, false},
        {"an allied dwarf", false, 1, Worker::kTypeAlliedDwarf, 2, 2, false},
        {"no attackable object", false, 1, 0x0401, 2, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker* dwarf = Dwarf(2, 8);
        Foe* foe = Creature(2 + c.dx, 8, c.type, c.kind);
        foe->SetSide(c.side);
        if (c.marked)
            Mark(foe);
        // The search reads the spatial index, so the foe's cell, type, side and mark must be set
        // before this point and FindTarget called after it.
        Index();
        IEnemyBase* found = dwarf->FindTarget();
        EXPECT_EQ(found, c.chosen ? foe : nullptr);
        // The count covers marked foes too: the one 12 cells away counts as 1 although it is far
        // outside the sight radius.
        EXPECT_EQ(dwarf->GetVisibleEnemyCount(), c.chosen ? 1 : 0);
        if (c.chosen)
        {
            EXPECT_EQ(foe->GetSelectionCount(), 1);
        }
        // The active list is dropped together with the foe it may hold. Otherwise a marked foe of
        // this case would still be listed, after its deletion, when the next case searches.
        EnemyManager::ReleaseInstance();
        delete foe;
        delete dwarf;
    }
}

// The same foe two cells off is ignored while the dwarf builds with stone and chosen while it
// builds with a sword. The resource the task places is the only difference between the two rounds.
TEST_F(WorkerFightTest, ABuildingDwarfFightsOnlyWhatStandsInItsWayUnlessItsProductIsAWeapon)
{
    for (const char* product : {"stone", "sword"})
    {
        SCOPED_TRACE(product);
        Worker* dwarf = Dwarf(2, 8);
        Ref<CharTask> job(new CharTask(2, 8, CharTask::kBuild));
        job->placeResource = Res(product);
        dwarf->SetTask(job.Get());
        // The qualified name calls AI's own SetActivity without virtual dispatch, so the build
        // activity is set directly, whatever Worker does under that name.
        dwarf->AI::SetActivity(Worker::kActivityBuild);
        Foe* foe = Creature(4, 8);
        Index();
        const bool weapon = std::string(product) == "sword";
        EXPECT_EQ(dwarf->FindTarget(), weapon ? foe : nullptr) << "a foe two cells off, not on the way";
        EnemyManager::ReleaseInstance();
        delete foe;
        delete dwarf;
    }
}

// Distances are compared as squares, and a mark takes 20 off. The plain foe stands 3 cells away,
// which makes 9. A marked one at 5 cells weighs 25 - 20 = 5 and wins; at 6 cells it weighs 36 - 20
// = 16 and loses.
TEST_F(WorkerFightTest, AMarkedTargetWinsWhenLessThanTwentyCellsSquaredFarther)
{
    for (int32_t far : {5, 6})
    {
        SCOPED_TRACE(far);
        Worker* dwarf = Dwarf(2, 8);
        Foe* near = Creature(5, 8);
        Foe* marked = Creature(2 + far, 8);
        Mark(marked);
        Index();
        // 25 - 20 = 5 beats 9; 36 - 20 = 16 does not.
        EXPECT_EQ(dwarf->FindTarget(), far == 5 ? marked : near);
        // The plain foe counts once. The marked one at 5 cells is met in the marked list and again
        // in sight, which makes 3; at 6 cells only the list meets it, which makes 2.
        EXPECT_EQ(dwarf->GetVisibleEnemyCount(), far == 5 ? 3 : 2) << "a marked one in sight is met twice";
        EnemyManager::ReleaseInstance();
        delete near;
        delete marked;
        delete dwarf;
    }
}

// The animal is 8 cells from one dwarf and 2 from the other. A search by the farther dwarf finds
// nothing although the animal is marked, because the choice also looks at the other idle dwarves.
TEST_F(WorkerFightTest, AMarkedAnimalHasOneHunterAndRemembersFailedApproaches)
{
    Worker* far = Dwarf(2, 8);
    Worker* near = Dwarf(8, 8);
    Foe* animal = Creature(10, 8, kAnimal, 8);
    Mark(animal);
    Index();
    EXPECT_EQ(far->FindTarget(), nullptr) << "the nearer idle dwarf hunts it";
    EXPECT_EQ(near->FindTarget(), animal);
    animal->SetHunterCount(1);
    EXPECT_EQ(near->FindTarget(), nullptr) << "a counted hunter keeps others away";
}

// EngageTarget acts on the target set just before it. Next to the foe it takes the slot's weapon
// into the hand and starts the fight; without a weapon in the slot it leaves the activity at none,
// even with a target set.
TEST_F(WorkerFightTest, EngagingStrikesNextToTheTargetAndAnUnarmedDwarfDoesNotFight)
{
    Worker* dwarf = Armed(2, 8, "sword");
    Foe* foe = Creature(3, 8);
    Index();
    dwarf->SetAttackTarget(foe);
    dwarf->EngageTarget();
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityFight);
    EXPECT_EQ(dwarf->GetState(), AI::kStateWalking) << "the strike stance";
    EXPECT_EQ(dwarf->GetHeldWeapon(), Res("sword"));

    Worker* bare = Dwarf(5, 8);
    bare->SetAttackTarget(foe);
    bare->EngageTarget();
    EXPECT_EQ(bare->GetActivity(), Worker::kActivityNone);

    // A dwarf never attacks a worm next to it, and breaks off from it.
    Foe* worm = Creature(6, 8, Worker::kTypeWorm);
    EXPECT_FALSE(dwarf->WantsToAttack(worm));
    EXPECT_TRUE(dwarf->ShouldRetreat(worm));
    dwarf->SetAlwaysEngage(true);
    EXPECT_FALSE(dwarf->ShouldRetreat(worm)) << "always engage never retreats";
}

// No target is set by hand here: Update has to find the foe, engage it and reach the attacking
// state by itself. The test supplies only the animation's markers, because the bare animation has
// none of its own.
TEST_F(WorkerFightTest, AStagedMeleeFightHurtsTheCreatureOnEveryAttackMarker)
{
    Worker* dwarf = Armed(2, 8, "long_sword");
    Foe* foe = Creature(3, 8);
    Index();
    // The sword's swing, which the dwarf shows in its attack.
    AnimationEntity* swing = PlayingAt(*dwarf, "attack_sword");
    // Two seconds of fighting; the swing passes its attack marker every half second.
    int32_t markers = 0;
    // Forty frames of 0.05 s. Markers fall on frames 9, 19, 29 and 39, so there are at most four,
    // and at least three are asked for because the first may come before the dwarf is attacking. A
    // marker set outside the attacking state is not counted, so hits and markers can be compared
    // exactly.
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        if (frame % 10 == 9 && dwarf->GetState() == AI::kStateAttacking)
        {
            // The event is set before Update so that the same frame already sees it.
            swing->SetEvent(String("attack"));
            ++markers;
        }
        dwarf->Update(0.05f);
    }
    EXPECT_EQ(dwarf->GetAttackTarget(), foe);
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityFight);
    EXPECT_GE(markers, 3);
    EXPECT_EQ(foe->GetHitCount(), markers);
    EXPECT_FLOAT_EQ(foe->GetDamageTaken(), 10.0f * static_cast<float>(foe->GetHitCount()));
}

TEST_F(WorkerFightTest, AMeleeBlowPoisonsStealsLifeAndPicksTheHitSound)
{
    Worker* dwarf = Armed(2, 8, "venom_blade");
    // The dwarf starts below its maximum so that the healing can show.
    dwarf->SetHealth(20.0f, 40.0f);
    Foe* foe = Creature(3, 8);
    Index();
    dwarf->SetAttackTarget(foe);
    dwarf->EngageTarget();
    dwarf->Hit();
    EXPECT_EQ(foe->GetHitCount(), 2) << "poison first, then the blow";
    // The poison's 3 and the blow's 10. Only the blow counts for the healing: half of 10 raises
    // the health from 20 to 25, where half of 13 would give 26.5.
    EXPECT_FLOAT_EQ(foe->GetDamageTaken(), 13.0f);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 25.0f) << "half the blow healed";
    EXPECT_EQ(dwarf->GetLastHitSoundKey(), "sound_hit_body");

    struct Case
    {
        int32_t type;
        const char* key;
    };
    for (const Case& c : {Case{Worker::kTypePirate, "sound_hit_metall"}, Case{Worker::kTypeGolem, "sound_hit_metall"},
                          Case{0x1801, "sound_hit_metall"}, Case{Worker::kTypeTrainingDevice, "sound_hit_other"},
                          Case{0x0801, "sound_hit_other"}})
    {
        foe->SetTypeCode(c.type);
        dwarf->Hit();
        EXPECT_EQ(dwarf->GetLastHitSoundKey(), c.key) << c.type;
    }
    // A monk's bare-handed blow has a sound of its own.
    Worker* monk = Dwarf(4, 8);
    // Kind 2 strikes by hand and carries no weapon. Kinds 0, 1 and 3 cast spells and are staged in
    // the monk test further down.
    monk->SetMonkKind(2);
    monk->SetAttackTarget(foe);
    monk->Hit();
    EXPECT_EQ(monk->GetLastHitSoundKey(), "gnome_monk_hit");
}

TEST_F(WorkerFightTest, AnEnemyWakesASleepingDwarfTheWayAnyWakingDoes)
{
    // The fixture leaves this setting alone, so it is set here; waking copies it into the dwarf's
    // rest countdown, which the test then reads back.
    Config::Instance()->resttimeinterval = 240.0f;
    Worker* sleeper = Dwarf(2, 8);
    sleeper->SetState(AI::kStateSleeping);
    sleeper->WakeForCombat();
    EXPECT_EQ(sleeper->GetState(), AI::kStateStanding);
    EXPECT_FLOAT_EQ(sleeper->GetRestCountdown(), 240.0f) << "its rest countdown starts as on any waking";
    Worker* walker = Dwarf(4, 8);
    walker->SetStateRaw(AI::kStateWalking);
    walker->WakeForCombat();
    EXPECT_EQ(walker->GetState(), AI::kStateWalking) << "an awake dwarf is left as it is";
}

TEST_F(WorkerFightTest, ARangedRoundSpendsAmmunitionPerShot)
{
    Worker* dwarf = Armed(2, 8, "bow");
    Foe* foe = Creature(6, 8);
    Index();
    Stock("arrow", 5);
    // The arrows are chosen by hand because the bow was put straight into the slot. Equip would
    // have chosen them itself, as the equipping test shows.
    dwarf->SetChosenAmmunition({Res("arrow")});
    dwarf->SetAttackTarget(foe);
    dwarf->EngageTarget();
    ASSERT_TRUE(dwarf->IsRangedStance());
    dwarf->Hit();
    const std::vector<MissileWeapon::Launch>& launches = MissileWeapon::Launches();
    ASSERT_EQ(launches.size(), 3u) << "heavy 3";
    // One arrow per missile: 5 - 3 = 2. The following round can therefore fill only two of its
    // three shots.
    EXPECT_EQ(VoduvResource::Get(Res("arrow"))->GetStockCount(), 2);
    for (size_t i = 0; i < launches.size(); ++i)
    {
        // Each missile of the volley gets its own narrow band of elevation: the first between
        // -0.025 and -0.02, the second between -0.035 and -0.03, the third between -0.045 and
        // -0.04. The bands do not overlap, so the volley spreads whatever the random part gives.
        const float top = -0.02f - 0.01f * static_cast<float>(i);
        EXPECT_LE(launches[i].elevation, top);
        EXPECT_GE(launches[i].elevation, top - 0.005f);
        EXPECT_EQ(launches[i].ammunition, Res("arrow"));
        EXPECT_FLOAT_EQ(launches[i].damage, 2.0f + 4.0f) << "the arrow's attack plus the bow's";
        EXPECT_FLOAT_EQ(launches[i].hitChance, 0.5f) << "the default accuracy without archery";
        EXPECT_EQ(launches[i].fullAccuracyCells, 10);
    }
    // The round counts as one miss on the target at the moment of shooting, not one per missile.
    EXPECT_EQ(foe->GetMissCount(), 1);
    EXPECT_EQ(foe->GetHitCount(), 0) << "the missiles hurt on arrival";

    // Two arrows left: the third shot is refused; then the spent kind leaves the chosen list and
    // the group's unlimited arrows take over.
    MissileWeapon::Launches().clear();
    dwarf->Hit();
    EXPECT_EQ(MissileWeapon::Launches().size(), 2u);
    EXPECT_EQ(VoduvResource::Get(Res("arrow"))->GetStockCount(), 0);
    MissileWeapon::Launches().clear();
    // With the stock at 0, this round launches nothing, and the spent arrows leave the chosen
    // list.
    dwarf->Hit();
    EXPECT_TRUE(MissileWeapon::Launches().empty()) << "the group names only the spent arrows";
    EXPECT_TRUE(dwarf->GetChosenAmmunition().empty());
}

// The maximum is 40, so a single blow is cut to half of that: 30 becomes 20. The second row is a
// plain blow of 10, the measure for the two rows after it: fleeing leaves a fifth, 2, and armour 1
// leaves half, 5.
TEST_F(WorkerFightTest, TheDamageRulesCapAndLowerBlows)
{
    struct Case
    {
        const char* what;
        float blow;
        int32_t kind;
        bool fleeing;
        const char* armour;
        float lost;
    };
    const Case cases[] = {
        {"a blow above half the maximum", 30.0f, 0, false, nullptr, 20.0f},
        {"a fleeing dwarf takes a fifth", 10.0f, 0, false, nullptr, 10.0f},
        {"fleeing", 10.0f, 0, true, nullptr, 2.0f},
        {"armour 1 halves the damage", 10.0f, 0, false, "plate", 5.0f},
        {"an arrow", 6.0f, Prop_arrow, false, nullptr, 6.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a new dwarf. On a single one, the 20 lost in the first case and the next
        // blow of 10 would add up to 30 within five seconds, and the burst rule would drop the
        // second blow.
        Worker* dwarf = Dwarf(2, 8);
        if (c.armour)
            dwarf->SetSlotItem(2, Res(c.armour));
        if (c.fleeing)
            dwarf->SetActivity(Battle::kActivityFleeing);
        dwarf->ApplyDamage(nullptr, c.blow, c.kind);
        EXPECT_FLOAT_EQ(dwarf->GetHealth(), 40.0f - c.lost);
        EXPECT_FLOAT_EQ(dwarf->GetUnderAttackTimer(), 5.0f);
        delete dwarf;
    }
}

// Blows are summed over a window of five seconds. One that would lift the sum above half the
// maximum is dropped whole and not cut down: 15 + 15 = 30 is above 20, so the health stays at 25
// and does not fall to 20.
TEST_F(WorkerFightTest, ABurstAboveHalfTheMaximumWithinFiveSecondsIsDropped)
{
    Worker* dwarf = Dwarf(2, 8);
    dwarf->ApplyDamage(nullptr, 15.0f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 25.0f);
    WorldClock += 1.0f;
    dwarf->ApplyDamage(nullptr, 15.0f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 25.0f) << "30 within 5 s is above 20";
    WorldClock += 6.0f;
    dwarf->ApplyDamage(nullptr, 5.0f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 20.0f) << "the window has passed";

    // Dead dwarves take nothing more.
    dwarf->ApplyDamage(nullptr, 20.0f, 0);
    // The blow of 20 just before this comes at the same moment as the 5, and 25 is above 20, so it
    // is dropped. After six more seconds the same blow counts and takes the last 20 health.
    WorldClock += 6.0f;
    dwarf->ApplyDamage(nullptr, 20.0f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 0.0f);
    EXPECT_FALSE(dwarf->IsAlive());
    const int32_t hits = dwarf->GetHitCount();
    WorldClock += 6.0f;
    dwarf->ApplyDamage(nullptr, 5.0f, 0);
    EXPECT_EQ(dwarf->GetHitCount(), hits);
}

TEST_F(WorkerFightTest, AnAttackedDwarfMarksTheMinimapOncePerFight)
{
    engine.AddPicture(u"gfx/particles/dot", 16, 16);
    Exists(u"gfx/particles/dot.png");
    particletest::EffectText effect;
    effect.systems[0].number = 1;
    dir.Write("gfx/particles/minimap_attack.xml", effect.Text());
    // The minimap is given the address of this local catalogue, so the map has to be released
    // before the test's scope ends, as happens below.
    engParticleManager catalogue;
    MiniMap* map = MiniMap::Instance();
    map->SetCatalogue(&catalogue);

    // A blow without an attacker is no fight.
    Worker* dwarf = Dwarf(2, 8);
    dwarf->ApplyDamage(nullptr, 5.0f, 0);
    EXPECT_TRUE(map->GetMarkers().empty());

    Foe* foe = Creature(3, 8);
    Worker* other = Dwarf(40, 8);
    dwarf->ApplyDamage(foe, 5.0f, 0);
    ASSERT_EQ(map->GetMarkers().size(), 1u);
    EXPECT_EQ(map->GetMarkers()[0].cell, vec2i(2, 8));
    // The second blow of the same fight adds nothing; another dwarf's fight far off is marked.
    dwarf->ApplyDamage(foe, 5.0f, 0);
    // Three blows of 5 on the first dwarf make 15, which stays under the burst limit of 20, so
    // none of them is missing from the marker count for that reason.
    other->ApplyDamage(foe, 5.0f, 0);
    ASSERT_EQ(map->GetMarkers().size(), 2u);
    EXPECT_EQ(map->GetMarkers()[1].cell, vec2i(40, 8));

    MiniMap::ReleaseInstance();
    delete other;
    delete dwarf;
    delete foe;
}

TEST_F(WorkerFightTest, AShieldBlocksTheNextCloseBlowOnly)
{
    EXPECT_FLOAT_EQ(Worker::ShieldBlockChance(0.0f), 0.1f);
    // The four values fit 0.4 times the square root of the level over 100, held between 0.1 and
    // 0.4. At 50 that is 0.4 * 0.7071 = 0.2828; at 0 the lower bound applies and at 250 the upper
    // one.
    EXPECT_NEAR(Worker::ShieldBlockChance(50.0f), 0.2828f, 1e-4f);
    EXPECT_FLOAT_EQ(Worker::ShieldBlockChance(100.0f), 0.4f);
    EXPECT_FLOAT_EQ(Worker::ShieldBlockChance(250.0f), 0.4f);

    Worker* dwarf = Dwarf(2, 8);
    dwarf->SetShieldReady(true);
    // The pending block is set by hand, which skips the random roll that OnAttackBegin would make.
    dwarf->SetShieldBlockPending(true);
    dwarf->ApplyDamage(nullptr, 0.5f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 40.0f);
    EXPECT_FALSE(dwarf->IsShieldReady());
    EXPECT_TRUE(dwarf->IsShieldBlockPending()) << "shown until \"shield_block\" has played";
    // The block is still pending from the blow before, but the shield is no longer ready, and a
    // block needs both. The damage therefore goes through: 40 - 1 = 39.
    dwarf->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 39.0f) << "the shield is not readied again";

    dwarf->SetShieldReady(true);
    dwarf->SetShieldBlockPending(true);
    dwarf->ApplyDamage(nullptr, 3.0f, Prop_arrow);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 36.0f) << "an arrow is not blocked";
    EXPECT_FALSE(dwarf->IsShieldReady()) << "but uses up the readied shield";

    // The roll needs a readied shield in a hand slot and a blow from the front.
    Foe* behind = Creature(1, 8);
    Index();
    // Facing 1 looks to the right, away from the foe on column 1, and facing -1 turns the dwarf
    // towards it.
    dwarf->SetFacing(1);
    dwarf->SetShieldBlockPending(false);
    dwarf->SetShieldReady(true);
    // Slot 7 is one of the two slots, 6 and 7, in which the tests place shields. A readied flag
    // without a worn shield would not be enough for the roll.
    dwarf->SetSlotItem(7, Res("shield"));
    for (int i = 0; i < 50; ++i)
        dwarf->OnAttackBegin(behind);
    // Were the direction ignored, each try would block with a chance of at least 0.1, and fifty
    // tries without a block would happen only about once in two hundred runs.
    EXPECT_FALSE(dwarf->IsShieldBlockPending()) << "a blow from behind is never blocked";
    dwarf->SetFacing(-1);
    // At the lowest chance of 0.1, two hundred tries without a block have odds below one in a
    // billion, so the random roll does not make the test unsteady. The loop stops at the first
    // block.
    for (int i = 0; i < 200 && !dwarf->IsShieldBlockPending(); ++i)
        dwarf->OnAttackBegin(behind);
    EXPECT_TRUE(dwarf->IsShieldBlockPending());
}

TEST_F(WorkerFightTest, AHeldDwarfNeitherFightsBackNorBlocksWhileARiderCarriesIt)
{
    struct Case
    {
        const char* what;
        const char* seizure;
        // Whether the readied shield takes the first blow. If it does, the health reads 40 and
        // then 39; if not, 39 and then 38.
        bool blocks;
        // Whether the dwarf takes its attacker as a target and remembers it. A dwarf held by a
        // zombie still blocks but does not answer, so the two columns are independent.
        bool answers;
    } cases[] = {
        {"a free dwarf", nullptr, true, true},
        {"carried by a rider", "catch_by_rider", false, false},
        {"held by a zombie", "catch_by_zombie", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker* dwarf = Armed(2, 8, "sword");
        Foe* foe = Creature(3, 8);
        Index();
        if (c.seizure && std::string(c.seizure) == "catch_by_rider")
            dwarf->OnMessage(String(c.seizure), SimpleVariant());
        else if (c.seizure)
            dwarf->Post(String(c.seizure));
        dwarf->SetShieldReady(true);
        dwarf->SetShieldBlockPending(true);
        // The first blow lands on a readied shield, the second one hits.
        dwarf->ApplyDamage(foe, 1.0f, 0);
        EXPECT_FLOAT_EQ(dwarf->GetHealth(), c.blocks ? 40.0f : 39.0f);
        dwarf->ApplyDamage(foe, 1.0f, 0);
        EXPECT_FLOAT_EQ(dwarf->GetHealth(), c.blocks ? 39.0f : 38.0f);
        EXPECT_EQ(dwarf->GetAttackTarget() == foe, c.answers);
        EXPECT_EQ(dwarf->IsRememberedAttacker(foe), c.answers);
        // The dwarf leaves the job system's list, so the next case's dwarf does not count it among
        // its comrades. The checks compare with the foe of their own case, so the earlier foes
        // that remain do not affect them.
        manager->RemoveWorker(dwarf);
    }
}

TEST_F(WorkerFightTest, AMarkedFoeThatFightsIsLeftOnlyForAnotherMarkedAttacker)
{
    struct Case
    {
        const char* what;
        int32_t targetKind;
        // The tag makes a passive foe count like a fighter. The rows together say that the dwarf
        // turns to its attacker when the attacker is marked, or when its present target is neither
        // a fighter nor tagged.
        bool priorityTag;
        bool attackerMarked;
        bool switches;
    } cases[] = {
        {"a marked fighter, an unmarked attacker", 2, false, false, false},
        {"a marked fighter, a marked attacker", 2, false, true, true},
        {"a marked passive foe, an unmarked attacker", 8, false, false, true},
        {"a marked foe to be fought first, an unmarked attacker", 8, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker* dwarf = Armed(2, 8, "sword");
        Foe* target = Creature(5, 8, kMonster, c.targetKind);
        if (c.priorityTag)
            target->AddTag(HashString("enemy_priority"));
        Mark(target);
        Foe* attacker = Creature(3, 8);
        if (c.attackerMarked)
            Mark(attacker);
        Index();
        dwarf->SetAttackTarget(target);
        dwarf->ApplyDamage(attacker, 1.0f, 0);
        EXPECT_EQ(dwarf->GetAttackTarget(), c.switches ? static_cast<IEnemyBase*>(attacker) : target);
        manager->RemoveWorker(dwarf);
    }
}

TEST_F(WorkerFightTest, UndeadArmourProtectsOnlyAgainstTheUndead)
{
    Worker* dwarf = Armed(2, 8, "sword");
    // The charm takes half of an undead's blow: 8 becomes 4 and 40 falls to 36. The same blow from
    // the other creature costs the full 8, down to 28.
    dwarf->SetSlotItem(6, Res("charm"));
    Foe* zombie = Creature(3, 8, Worker::kUndeadTypes[0]);
    Foe* orc = Creature(3, 8);
    dwarf->ApplyDamage(zombie, 8.0f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 36.0f);
    WorldClock += 6.0f;
    dwarf->ApplyDamage(orc, 8.0f, 0);
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 28.0f);
}

TEST_F(WorkerFightTest, DamageDealtGivesExperienceAndKillsCountForSkillsAndAchievements)
{
    Worker* dwarf = Armed(2, 8, "sword");
    Foe* foe = Creature(3, 8);
    // Experience is kept once for the colony and not per dwarf, so the test starts it at zero to
    // read absolute values.
    CharLevels::Instance()->SetExperience(0.0f);
    foe->ApplyDamage(dwarf, 50.0f, 0);
    // Each point of damage gives 20 experience. The blow of 50 counts as 20, which gives 400, and
    // the blow of 5 that follows adds 100.
    EXPECT_FLOAT_EQ(CharLevels::Instance()->GetExperience(), 400.0f) << "capped at the victim's maximum 20";
    foe->ApplyDamage(dwarf, 5.0f, 0);
    EXPECT_FLOAT_EQ(CharLevels::Instance()->GetExperience(), 500.0f);

    ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("swordsman", 10.0f));
    ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("archer", 10.0f));
    const float sword = dwarf->GetSkills().FindByFlag(Prop_swordsman)->value.Get();
    const float bow = dwarf->GetSkills().FindByFlag(Prop_archer)->value.Get();
    // The second argument is the kind of damage that killed. Kind 0 trains the sword skill here,
    // while Prop_arrow trains archery and adds to the shared count of arrow kills.
    dwarf->OnKill(foe, 0);
    EXPECT_GT(dwarf->GetSkills().FindByFlag(Prop_swordsman)->value.Get(), sword);
    dwarf->OnKill(foe, Prop_arrow);
    EXPECT_GT(dwarf->GetSkills().FindByFlag(Prop_archer)->value.Get(), bow);
    EXPECT_EQ(Worker::GetArrowKills(), 1);
    // Two kills are already counted, so the loop runs from 3 to 99 and adds 97. That stops one
    // short of the hundredth, which unlocks the achievement. OnKill takes the same foe again and
    // again, as it counts calls and not different victims.
    for (int32_t kill = 3; kill < 100; ++kill)
        dwarf->OnKill(foe, 0);
    EXPECT_EQ(dwarf->GetKills(), 99);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_DWARF_KILLS"));
    dwarf->OnKill(foe, 0);
    EXPECT_FLOAT_EQ(dwarf->GetKillScore(), 100.0f);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_DWARF_KILLS"));
}

TEST_F(WorkerFightTest, ABiomeLevelsMatchCountsTheDamageAndTheKillsOfPlayersAndBuildings)
{
    // A stand-alone session that differs from a plain one only in being a biome level, which is
    // what switches the counting on.
    struct BiomeSource final : GameSession::ISource
    {
        int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
        GameSession::Peers GetPeers() const override { return {}; }
        bool IsBiomeLevel() const override { return true; }
        bool IsFullLight() const override { return false; }
        bool IsPointerLightOff() const override { return false; }
        bool IsCrasherMode() const override { return false; }
    } biome;
    Worker* dwarf = Armed(2, 8, "sword");
    Foe* monster = Creature(3, 8);
    Foe* player = Creature(4, 8, WorkerTypes::kTypeOpposingDwarf);
    Foe* building = Creature(5, 8, WorkerTypes::kTypeBattleEntity);
    MatchCounters.fill(0.0f);

    // Off a biome level nothing is counted.
    monster->ApplyDamage(dwarf, 5.0f, 0);
    dwarf->OnKill(player, 0);
    EXPECT_FLOAT_EQ(MatchCounters[MatchStatistics::kDamageDealt], 0.0f);
    EXPECT_FLOAT_EQ(MatchCounters[MatchStatistics::kPartnerDwarvesKilled], 0.0f);

    GameSession::SetSource(&biome);
    monster->ApplyDamage(dwarf, 5.0f, 0);
    monster->ApplyDamage(dwarf, 3.0f, 0);
    dwarf->OnKill(monster, 0);
    dwarf->OnKill(player, 0);
    dwarf->OnKill(building, 0);
    dwarf->OnKill(building, 0);
    // The session keeps a pointer to a local object, so it is reset before the scope ends. No
    // ASSERT stands between setting and resetting the source, since a failing one would leave the
    // function with the pointer still set.
    GameSession::SetSource(nullptr);
    EXPECT_FLOAT_EQ(MatchCounters[MatchStatistics::kDamageDealt], 8.0f);
    EXPECT_FLOAT_EQ(MatchCounters[MatchStatistics::kPartnerDwarvesKilled], 1.0f);
    // Two buildings at 20 points each. The monster and the player were killed in the same stretch,
    // so the total also shows that neither of them gives points.
    EXPECT_FLOAT_EQ(MatchCounters[MatchStatistics::kPoints], 40.0f) << "20 points a building";
    MatchCounters.fill(0.0f);
    delete building;
    delete player;
    delete monster;
    delete dwarf;
}

TEST_F(WorkerFightTest, AKilledDwarfCreditsItsKillerAndAMiteUnlocksItsAchievement)
{
    Worker* victim = Armed(2, 8, "sword");
    Worker* killer = Armed(3, 8, "sword");
    killer->SetTypeCode(Worker::kTypeOpposingDwarf);
    // Killing a dwarf with 40 health takes two blows: a single one is limited to 20, and a second
    // within five seconds would be dropped as a burst. That is why the clock moves on by six
    // seconds in between.
    victim->ApplyDamage(killer, 20.0f, 0);
    WorldClock += 6.0f;
    victim->ApplyDamage(killer, 20.0f, 0);
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_EQ(killer->GetKills(), 1);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_DWARF_KILLED_BY_MITE"));

    Worker* second = Armed(5, 8, "sword");
    Foe* mite = Creature(6, 8, Worker::kTypeMite);
    second->ApplyDamage(mite, 20.0f, 0);
    WorldClock += 6.0f;
    second->ApplyDamage(mite, 20.0f, 0);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_DWARF_KILLED_BY_MITE"));
}

namespace
{
// The hook is a plain function pointer and cannot carry a capture, so the recorder writes to this
// variable of the file. It outlives the test, and each stage clears it first.
std::vector<IEnemyBase*> s_lossAttackers;
void RecordLoss(IEnemyBase* attacker) { s_lossAttackers.push_back(attacker); }
} // namespace

TEST_F(WorkerFightTest, OnlyTheKillingBlowReportsItsAttackerAsAWaveLoss)
{
    // The hook in place is kept and put back at the end, because it is shared by the whole
    // process.
    const WaveLossHook::CountFn previous = WaveLossHook::Get();
    WaveLossHook::Set(&RecordLoss);
    s_lossAttackers.clear();
    Worker* victim = Armed(2, 8, "sword");
    Foe* foe = Creature(3, 8);
    victim->ApplyDamage(foe, 20.0f, 0);
    EXPECT_TRUE(s_lossAttackers.empty()) << "a wounded dwarf is no loss";
    WorldClock += 6.0f;
    victim->ApplyDamage(foe, 20.0f, 0);
    ASSERT_FALSE(victim->IsAlive());
    EXPECT_EQ(s_lossAttackers, std::vector<IEnemyBase*>{foe});
    victim->ApplyDamage(foe, 20.0f, 0);
    EXPECT_EQ(s_lossAttackers.size(), 1u) << "a dead dwarf is not killed again";

    // A dwarf that falls without an attacker reports nothing.
    s_lossAttackers.clear();
    Worker* lone = Armed(5, 8, "sword");
    lone->ApplyDamage(nullptr, 20.0f, 0);
    WorldClock += 6.0f;
    lone->ApplyDamage(nullptr, 20.0f, 0);
    ASSERT_FALSE(lone->IsAlive());
    EXPECT_TRUE(s_lossAttackers.empty());
    WaveLossHook::Set(previous);
}

TEST_F(WorkerFightTest, TheResearchBonusRaisesTheMaximumHealth)
{
    Worker* dwarf = Dwarf(2, 8);
    ASSERT_FLOAT_EQ(dwarf->GetBaseMaxHealth(), 40.0f);
    // The value is a percentage of the base maximum: 40 and 25 per cent make 50. Going back to 0
    // gives 40 again, because the result is worked out from the base each time and does not build
    // on the last one.
    dwarf->OnHealthBonusChanged(SimpleVariant(25.0f));
    EXPECT_FLOAT_EQ(dwarf->GetMaxHealth(), 50.0f);
    dwarf->OnHealthBonusChanged(SimpleVariant(0.0f));
    EXPECT_FLOAT_EQ(dwarf->GetMaxHealth(), 40.0f);

    // Started dwarves hear the blackboard; a dwarf gone leaves a listener that does nothing.
    auto* holder = new GameObject(String("board"), true, false);
    holder->AddComponent(new Blackboard());
    // Start is what makes the dwarf listen to the blackboard; the dwarf from the helper does not
    // do so yet.
    dwarf->Start();
    Worker* gone = Dwarf(4, 8);
    gone->Start();
    delete gone;
    Blackboard::SetValue(HashString("library_healt"), SimpleVariant(50.0f));
    // No frame loop runs here, so the test runs the blackboard's late update by hand to deliver
    // the value. The deleted dwarf had subscribed as well, so this also shows that its old
    // subscription does no harm; the living one goes to 40 * 1.5 = 60.
    Blackboard::Find()->LateUpdate(0.0f);
    EXPECT_FLOAT_EQ(dwarf->GetMaxHealth(), 60.0f);
}

TEST_F(WorkerFightTest, AnAttackedDwarfCallsArmedComradesOnceInItsCoolDown)
{
    Worker* victim = Armed(2, 8, "sword");
    Worker* comrade = Armed(4, 8, "sword");
    Worker* farAway = Armed(19, 8, "sword");
    Foe* ghost = Creature(3, 8, Worker::kTypeGhost, 16);
    Foe* foe = Creature(3, 8);
    Index();
    victim->UpdateFightFrame(0.1f);
    // The frame's count-down has run the cool-down out.
    victim->SetHelpCallCooldown(-0.1f);

    victim->ApplyDamage(ghost, 1.0f, 0);
    EXPECT_EQ(comrade->GetAttackTarget(), nullptr) << "a ghost never makes a dwarf call";
    EXPECT_GT(victim->GetHelpCallCooldown(), 0.0f) << "the cool-down restarts anyway";

    // The victim's attack cycle turns it to the ghost beside it while the cool-down runs out.
    for (int32_t frame = 0; frame < 31; ++frame)
        victim->Update(0.1f);
    // The last expectation holds only for a dwarf that is already attacking, so the state is made
    // certain first. The 31 frames of 0.1 s before this are 3.1 s, a little more than the
    // cool-down of 3 s.
    ASSERT_EQ(victim->GetState(), AI::kStateAttacking);
    victim->SetHelpCallCooldown(-0.1f);
    victim->ApplyDamage(foe, 1.0f, 0);
    // The comrade two cells away takes over the attacker as its own target, while the dwarf at
    // column 19, 17 cells off, hears nothing.
    EXPECT_EQ(comrade->GetAttackTarget(), foe);
    EXPECT_EQ(comrade->GetActivity(), Worker::kActivityFight);
    EXPECT_EQ(farAway->GetAttackTarget(), nullptr) << "beyond the call-help radius";
    EXPECT_FLOAT_EQ(victim->GetHelpCallCooldown(), 3.0f);
    EXPECT_EQ(victim->GetAttackTarget(), ghost) << "a dwarf in its attack keeps its target";
}

TEST_F(WorkerFightTest, AnUnarmedDwarfFleesAndThirdScareAtOneJobAvoidsIt)
{
    Worker* dwarf = Dwarf(2, 8);
    Foe* foe = Creature(3, 8);
    Index();
    Ref<CharTask> job(new CharTask(6, 8, CharTask::kTakeToTable));
    Ref<CharTask> other(new CharTask(7, 8, CharTask::kTakeToTable));
    manager->AddTaskUnlessPresent(job);
    manager->AddTaskUnlessPresent(other);
    // Plays one full scare: the dwarf takes the job, is given a path, starts, and flees. The
    // lambda returns nothing, as ASSERT requires, and a failed ASSERT leaves only the lambda and
    // not the test.
    auto scare = [&](CharTask* at) {
        AIManager::Candidate offer;
        offer.worker = dwarf;
        offer.task = Ref<CharTask>(at);
        offer.goal = at->GetCell();
        ASSERT_TRUE(dwarf->TakeTask(offer));
        PathMan* planner = dwarf->GetPathPlanner();
        // No path search runs here, so each request is answered by hand as finished, found and
        // three steps long. UpdateJobStart reads these answers, and without them the dwarf would
        // not receive the task.
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
            planner->At(i)->container->length = 3;
        }
        dwarf->UpdateJobStart();
        ASSERT_EQ(dwarf->GetTask(), at);
        dwarf->Flee(foe);
        EXPECT_EQ(dwarf->GetActivity(), Battle::kActivityFleeing);
        EXPECT_EQ(dwarf->GetTask(), nullptr);
        // The escape ends before the next job.
        dwarf->CancelRequests();
        dwarf->SetActivity(Worker::kActivityNone);
    };
    scare(job.Get());
    scare(other.Get());
    scare(job.Get());
    // Scares are counted per job. After job, other, job the counts are 2 and 1; the fourth scare
    // brings the first job to 3, the configured limit, and leaves the other at 1.
    EXPECT_FALSE(dwarf->IsJobAvoided(job.Get())) << "two scares at the job, one elsewhere";
    scare(job.Get());
    EXPECT_TRUE(dwarf->IsJobAvoided(job.Get()));
    EXPECT_FALSE(dwarf->IsJobAvoided(other.Get()));
    EXPECT_TRUE(Worker::WasSaid("scared"));

    // Attacked while unarmed: no fight, the dwarf runs.
    Worker* bare = Dwarf(10, 8);
    Foe* biter = Creature(11, 8);
    bare->ApplyDamage(biter, 1.0f, 0);
    EXPECT_EQ(bare->GetActivity(), Battle::kActivityFleeing);
}

// The archer stands at column 2. A foe 3 cells away is within the range of 6, one 10 cells away is
// not, and the third hangs in the air with its standable cell out of a range of 4. Request 0 means
// that no move was asked for, and the target is then dropped and remembered.
TEST_F(WorkerFightTest, ARangedDwarfRetreatsApproachesOrGivesUp)
{
    struct Case
    {
        const char* what;
        int32_t range;
        vec2i target;
        int32_t request;
        bool kept;
    };
    const Case cases[] = {
        {"in range: back off to between r - 1 and r + 2", 6, {5, 8}, 3, true},
        {"out of range, a standable cell in range: approach", 6, {12, 8}, 2, true},
        // A target in the air counts half as far again; its standable cell is 7 cells below.
        {"out of range, nothing standable in range: give up", 4, {5, 1}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker* dwarf = Armed(2, 8, "bow");
        dwarf->SetAttackRangeBase(c.range);
        Foe* foe = Creature(c.target.x, c.target.y);
        Index();
        // EngageTarget is not called here, so the bow is put into the hand directly before
        // PositionForShot.
        dwarf->SetHeldWeapon(Res("bow"));
        dwarf->SetAttackTarget(foe);
        dwarf->PositionForShot();
        EXPECT_EQ(dwarf->GetShotRequestKind(), c.request);
        EXPECT_EQ(dwarf->GetAttackTarget() != nullptr, c.kept);
        EXPECT_EQ(dwarf->IsRememberedAttacker(foe), !c.kept);
        if (c.request == 3)
        {
            // The radii are squares: for a range of 6, the nearer bound is (6 - 1) squared, 25,
            // and the farther one (6 + 2) squared, 64.
            EXPECT_EQ(dwarf->GetRetreatRadii(), std::make_pair(25, 64));
        }
        delete foe;
        delete dwarf;
    }
}

TEST_F(WorkerFightTest, TheCourageTestsWeighTheFight)
{
    Worker* dwarf = Armed(2, 8, "sword");
    Foe* weak = Creature(3, 8);
    Index();
    // 10 a blow kills 20 health in 2 s; 2 a second takes 20 s to kill the dwarf.
    EXPECT_TRUE(dwarf->IsBraveEnough(weak));
    // At 30 a second the dwarf's 40 health lasts about 1.3 s, less than the 2 s it needs to kill
    // the foe, so its courage fails.
    weak->SetAttack(30.0f, 1.0f);
    EXPECT_FALSE(dwarf->IsBraveEnough(weak));
    Worker* bare = Dwarf(6, 8);
    EXPECT_FALSE(bare->IsBraveEnough(weak)) << "no weapon, no courage";

    // A wounded dwarf retreats from a strong foe, not from a weak one.
    dwarf->SetHealth(5.0f, 40.0f);
    EXPECT_TRUE(dwarf->ShouldRetreat(weak));
    // At 0.1 a second even 5 health lasts 50 s, so the wounded dwarf stays, where the attack of 30
    // made it retreat.
    weak->SetAttack(0.1f, 1.0f);
    EXPECT_FALSE(dwarf->ShouldRetreat(weak));
}

TEST_F(WorkerFightTest, EquippingFollowsTheSlotRules)
{
    // Two of each, so that a count of 1 means one is worn and 2 means it has come back. Equip
    // takes the item from the stock and returns what it displaces.
    for (const char* name : {"bow", "shield", "buckler", "bag", "big_bag", "tunic", "sword"})
        Stock(name, 2);
    auto stock = [&](const char* name) { return VoduvResource::Get(Res(name))->GetStockCount(); };
    Worker* dwarf = Dwarf(2, 8);

    // A shield and a bow exclude each other.
    ASSERT_TRUE(dwarf->Equip(Res("shield"), 6));
    EXPECT_EQ(stock("shield"), 1);
    ASSERT_TRUE(dwarf->Equip(Res("bow"), 5));
    EXPECT_EQ(dwarf->GetSlotItem(6), -1) << "the bow takes the shield off";
    EXPECT_EQ(stock("shield"), 2);
    // Equipping the bow also chooses the ammunition named in its resource and takes the bow into
    // the hand.
    EXPECT_EQ(dwarf->GetChosenAmmunition(), std::vector<int32_t>{Res("arrow")});
    EXPECT_EQ(dwarf->GetHeldWeapon(), Res("bow"));
    ASSERT_TRUE(dwarf->Equip(Res("shield"), 7));
    EXPECT_EQ(dwarf->GetSlotItem(5), -1) << "the shield takes the bow off";
    EXPECT_EQ(dwarf->GetHeldWeapon(), -1) << "and empties the hand";
    EXPECT_EQ(stock("bow"), 2);

    // Two shields, two bags or the same item are not worn together.
    ASSERT_TRUE(dwarf->Equip(Res("buckler"), 6));
    EXPECT_EQ(dwarf->GetSlotItem(7), -1);
    EXPECT_EQ(stock("shield"), 2);
    ASSERT_TRUE(dwarf->Equip(Res("bag"), 7));
    EXPECT_EQ(dwarf->GetSlotItem(6), Res("buckler")) << "a bag and a shield go together";
    // One call clears two slots: the buckler is replaced in slot 6 itself, and the bag in slot 7
    // has to go because two bags are not worn together.
    ASSERT_TRUE(dwarf->Equip(Res("big_bag"), 6));
    EXPECT_EQ(dwarf->GetSlotItem(7), -1) << "the first bag back to the stock";
    EXPECT_EQ(stock("bag"), 2);
    EXPECT_EQ(stock("buckler"), 2) << "the replaced buckler too";

    // Another slot than the item's kind puts it into its own slot; base clothes become the extra.
    ASSERT_TRUE(dwarf->Equip(Res("sword"), 2));
    EXPECT_EQ(dwarf->GetSlotItem(5), Res("sword"));
    // A slot of -1 leaves the place to the item. The tunic's base_cloth property makes it the
    // default of slot 2, and that is why the next call, which takes the slot's item off, is
    // refused.
    ASSERT_TRUE(dwarf->Equip(Res("tunic"), -1));
    EXPECT_EQ(dwarf->GetSlotDefault(2), Res("tunic"));
    EXPECT_FALSE(dwarf->Equip(-1, 2)) << "a slot holding its extra stays";
    EXPECT_EQ(stock("tunic"), 1);

    // Refused: an empty stock, an item without a slot, a dead dwarf.
    Stock("shield", 0);
    EXPECT_FALSE(dwarf->Equip(Res("shield"), 7));
    EXPECT_FALSE(dwarf->Equip(Res("arrow"), 6));
    dwarf->Die();
    EXPECT_FALSE(dwarf->Equip(Res("bag"), 7));
    // The refused call must not have taken a bag: the count is still the 2 it reached when the
    // first bag came back.
    EXPECT_EQ(stock("bag"), 2);
}

TEST_F(WorkerFightTest, TakingOffABagDropsTheLoadItCarried)
{
    Stock("big_bag", 1);
    Worker* dwarf = Dwarf(2, 8);
    const int32_t base = dwarf->GetCarryCapacity();
    ASSERT_TRUE(dwarf->Equip(Res("big_bag"), 6));
    EXPECT_EQ(dwarf->GetCarryCapacity(), base + 4);
    std::vector<int32_t>& carried = dwarf->GetCarried();
    // Fills the load to the last place, base plus the bag's 4, so that taking the bag off leaves
    // exactly four items too many.
    for (int32_t i = 0; i < base + 4; ++i)
        carried.push_back(i % 2 == 0 ? Res("stone") : Res("arrow"));
    const int32_t last = carried.front();
    ASSERT_TRUE(dwarf->Equip(-1, 6));
    EXPECT_EQ(static_cast<int32_t>(carried.size()), base) << "the excess falls, the last picked up first";
    // With a base of 0 nothing would be left, and front() on an empty vector is undefined.
    if (base > 0)
    {
        EXPECT_EQ(carried.front(), last);
    }
    EXPECT_EQ(VoduvResource::Get(Res("big_bag"))->GetStockCount(), 1);
}

namespace
{
// A message of the id and size for the dwarf's network id, the rest zero.
std::vector<uint8_t> Message(uint8_t id, size_t size, uint64_t dwarf)
{
    // The layout is the message id in byte 0, the dwarf's network id in bytes 1 to 8 with the
    // lowest byte first, and the content from byte 9. For 0x1122334455667788, byte 1 is 0x88 and
    // byte 8 is 0x11.
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = id;
    for (size_t i = 0; i < 8; ++i)
        bytes[1 + i] = static_cast<uint8_t>(dwarf >> (8 * i));
    return bytes;
}
// Writes four bytes, lowest first, over what is there. The vector does not grow, so at + 4 must
// not exceed its size.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// The float travels as its bit pattern. This also lets the tests send infinity and NaN unchanged.
void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) { Put(bytes, at, std::bit_cast<uint32_t>(value)); }
} // namespace

TEST_F(WorkerFightTest, ReceivedMessagesApplyOnlyWhenWellFormedAndForThisDwarf)
{
    Worker* dwarf = Dwarf(2, 8);
    dwarf->SetIdentity(new BaseIdentifierItem(0x1122334455667788ull));
    const uint64_t id = 0x1122334455667788ull;

    // Held weapon and headgear.
    auto held = Message(30, 17, id);
    // The 17 bytes are the 9 of the header, the weapon's index and the headgear's index, with -1
    // for none.
    Put(held, 9, static_cast<uint32_t>(Res("bow")));
    Put(held, 13, static_cast<uint32_t>(-1));
    EXPECT_TRUE(dwarf->HandleNetMessage(held.data(), held.size()));
    EXPECT_EQ(dwarf->GetHeldWeapon(), Res("bow"));

    struct Bad
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto unknown = held;
    Put(unknown, 9, 5000);
    auto other = Message(30, 17, id + 1);
    auto anyone = Message(30, 17, 0);
    auto shortHeld = held;
    shortHeld.resize(16);
    auto skills = Message(76, 33, id);
    // The 33 bytes are the header, three skill names from byte 9 and three values from byte 21,
    // four bytes each. Name and value belong together by position: 9 with 21, 13 with 25.
    Put(skills, 9, HashName("swordsman"));
    PutFloat(skills, 21, 42.0f);
    auto unknownSkill = skills;
    // The second skill is unknown while the first stays valid. The entries must be empty
    // afterwards, so one bad entry rejects the whole message and not just itself.
    Put(unknownSkill, 13, HashName("juggler"));
    PutFloat(unknownSkill, 25, 1.0f);
    auto badValue = skills;
    PutFloat(badValue, 21, std::numeric_limits<float>::quiet_NaN());
    auto heal = Message(104, 37, id);
    PutFloat(heal, 9, 5.0f);
    PutFloat(heal, 13, 2.0f);
    // Copies 20 of the 23 characters, which fills the name field up to the last byte of the
    // message, with no terminator. The reader has to stop at the field's length, which gives
    // "sparkles_that_never_".
    std::memcpy(&heal[17], "sparkles_that_never_end", 20);
    auto badHeal = heal;
    PutFloat(badHeal, 9, std::numeric_limits<float>::infinity());
    const Bad bad[] = {
        {"an unknown resource", unknown},
        {"another dwarf", other},
        {"no id", anyone},
        {"a short message", shortHeld},
        {"an unknown skill", unknownSkill},
        {"a value that is no number", badValue},
        {"a heal that is no number", badHeal},
        {"an empty message", {}},
        {"another id", Message(99, 40, id)},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(dwarf->HandleNetMessage(b.bytes.data(), b.bytes.size()));
    }
    EXPECT_EQ(dwarf->GetHeldWeapon(), Res("bow")) << "nothing changed";
    EXPECT_TRUE(dwarf->GetSkills().GetEntries().empty());
    EXPECT_TRUE(dwarf->GetHeals().empty());

    EXPECT_TRUE(dwarf->HandleNetMessage(skills.data(), skills.size()));
    ASSERT_EQ(dwarf->GetSkills().GetEntries().size(), 1u);
    EXPECT_TRUE(dwarf->HandleNetMessage(heal.data(), heal.size()));
    ASSERT_EQ(dwarf->GetHeals().size(), 1u);
    EXPECT_FLOAT_EQ(dwarf->GetHeals()[0].amount, 5.0f);
    EXPECT_EQ(dwarf->GetHeals()[0].effect, String("sparkles_that_never_")) << "at most 20 bytes";
}

// The target stands four cells away. The three seconds hold at most three markers, on frames 19,
// 39 and 59, each worth three arrows, so the stock of 30 cannot run out and cut a volley short.
TEST_F(WorkerFightTest, AStagedArcherShootsFromWhereItStandsWhileTheTargetIsInSight)
{
    Worker* dwarf = Armed(2, 8, "bow");
    Stock("arrow", 30);
    dwarf->SetChosenAmmunition({Res("arrow")});
    Foe* foe = Creature(6, 8);
    Index();
    // The heavy bow's draw, which the dwarf shows in its attack.
    AnimationEntity* draw = PlayingAt(*dwarf, "bow_heavy");
    // The bow's attack marker once a second: a volley of three each time.
    int32_t markers = 0;
    for (int32_t frame = 0; frame < 60; ++frame)
    {
        if (frame % 20 == 19 && dwarf->GetState() == AI::kStateAttacking)
        {
            draw->SetEvent(String("attack"));
            ++markers;
        }
        dwarf->Update(0.05f);
    }
    EXPECT_EQ(dwarf->GetAttackTarget(), foe);
    EXPECT_TRUE(dwarf->IsRangedStance());
    EXPECT_GE(markers, 1);
    EXPECT_EQ(MissileWeapon::Launches().size(), 3u * static_cast<size_t>(markers));
}

TEST_F(WorkerFightTest, TheAppearanceNoticeAndMovementModeMessagesReachTheDwarf)
{
    const uint64_t id = 0x0102030405060708ull;
    Worker* dwarf = Dwarf(2, 8);
    dwarf->SetIdentity(new BaseIdentifierItem(id));

    // Message 31: another dwarf's appearance record, for this dwarf.
    Worker* owner = Dwarf(3, 8);
    owner->SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    std::array<uint8_t, Worker::kAppearanceRecordSize> record{};
    owner->FillAppearanceRecord(0, 0, record);
    auto appearance = Message(31, Worker::kAppearanceMessageSize, id);
    // The record lies behind the 9 bytes of the header, so the message size has to hold both. A
    // message one byte short is refused whole and leaves the weapon slot empty.
    std::copy(record.begin(), record.end(), appearance.begin() + 9);
    auto shortAppearance = appearance;
    shortAppearance.resize(Worker::kAppearanceMessageSize - 1);
    EXPECT_FALSE(dwarf->HandleNetMessage(shortAppearance.data(), shortAppearance.size()));
    EXPECT_EQ(dwarf->GetSlotItem(Worker::kWeaponSlot), -1);
    EXPECT_TRUE(dwarf->HandleNetMessage(appearance.data(), appearance.size()));
    EXPECT_EQ(dwarf->GetSlotItem(Worker::kWeaponSlot), Res("sword"));

    // Message 37: kinds 0 to 3 fade the dwarf; another kind or a position that is no number is
    // dropped.
    struct Notice
    {
        int32_t kind;
        float x;
        bool applied;
    };
    const Notice notices[] = {{0, 0.0f, true},
                              {1, 10.0f, true},
                              {2, 10.0f, true},
                              {3, 1.5f, true},
                              {4, 0.0f, false},
                              {-1, 0.0f, false},
                              {1, std::numeric_limits<float>::infinity(), false}};
    for (const Notice& n : notices)
    {
        SCOPED_TRACE(n.kind);
        // Fades of the round before are stopped, so that the count below is that of this notice
        // alone.
        dwarf->StopAll();
        auto notice = Message(37, 21, id);
        Put(notice, 9, static_cast<uint32_t>(n.kind));
        PutFloat(notice, 13, n.x);
        PutFloat(notice, 17, 20.0f);
        EXPECT_EQ(dwarf->HandleNetMessage(notice.data(), notice.size()), n.applied);
        EXPECT_EQ(dwarf->Count(), n.applied ? 1u : 0u) << "one fade";
    }
    // The notice of kind 3 carried 1.5 in its first float, and half a second more makes 2. The
    // three rows after it are dropped or leave the timer alone, so the value can still be read
    // after the loop.
    EXPECT_FLOAT_EQ(dwarf->GetIdleTimer(), 2.0f) << "kind 3 waits the value plus half a second";

    // Message 82: the movement mode.
    std::vector<uint8_t> mode(13, 0);
    mode[0] = 82;
    // The first 9 is the position in the message, the second the mode that is sent.
    Put(mode, 9, 9);
    EXPECT_TRUE(dwarf->HandleNetMessage(mode.data(), mode.size()));
    EXPECT_EQ(dwarf->GetMoveMode(), 9);
    mode.resize(12);
    EXPECT_FALSE(dwarf->HandleNetMessage(mode.data(), mode.size()));

    // The held-state parameters of a peer.
    Worker* held = Dwarf(4, 8);
    NetParamValue on;
    on.kind = NetParamValue::kBool;
    on.a = 1;
    held->ReceiveParam(HashName(Worker::kParamCatchByRider), on);
    EXPECT_TRUE(held->IsHeldByRider());
    EXPECT_EQ(held->GetAnimationIndex(), -1);
    EXPECT_FLOAT_EQ(held->GetIdleTimer(), 2.0f);
    held->ReceiveParam(HashName(Worker::kParamCatchByZombie), on);
    EXPECT_TRUE(held->IsHeldByZombie());
    NetParamValue off;
    off.kind = NetParamValue::kBool;
    held->ReceiveParam(HashName(Worker::kParamCatchByRider), off);
    EXPECT_FALSE(held->IsHeldByRider());
}

namespace
{
// The flights the spells' launch was asked for.
struct Flight
{
    vec2f from;
    vec2f to;
    std::string missileClass;
    IEnemyBase* caster = nullptr;
    float power = 0.0f;
    float arcHeight = 0.0f;
};
// Filled through a plain function pointer, which cannot capture, and shared by the process, so the
// test clears it before each stage.
std::vector<Flight> g_flights;

bool RecordFlight(const vec2f& from, const vec2f& to, Item*, IEnemyBase* caster, const char* missileClass, float power,
                  float arcHeight)
{
    g_flights.push_back({from, to, missileClass ? missileClass : "", caster, power, arcHeight});
    // Returning true reports the missile as launched, although nothing flies; the foe takes no
    // damage from it.
    return true;
}
} // namespace

TEST_F(WorkerFightTest, MonksOfFireWaterAndAirSendTheirSpellsAtTheTarget)
{
    // The creature file gains a monk section. The chance of 1 makes the spell come with every Hit,
    // so the test does not depend on a roll, and the attack of 3 is the monk's own blow.
    dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="40"/>
        <width value="30"/><height value="50"/></params><monk><attack value="3"/>
        <super_attack_chance value="1"/></monk></creature></creatures>)");
    XmlLoader::ReleaseInstance();
    // Each item stands for one spell by its property. The spark's healt=2 is the damage of a
    // single strike in the sum at the end.
    dir.Write("data/items.xml", R"(<items><item name="ball" properties="magic_fireball"/>
        <item name="frost" properties="magic_icearrow"/>
        <item name="zap" properties="magic_spark,healt=2,creature=monster"/></items>)");
    world.LoadItems(String("data/items.xml"));
    MissileLaunch::Set(&RecordFlight);
    g_flights.clear();
    Foe* foe = Creature(6, 8);
    Index();
    struct Case
    {
        int32_t kind;
        const char* missileClass;
    };
    for (const Case& c : {Case{1, "MFireball"}, Case{3, "MIceArrow"}})
    {
        SCOPED_TRACE(c.kind);
        g_flights.clear();
        Worker* monk = Dwarf(2, 8);
        monk->SetMonkKind(c.kind);
        monk->SetAttackTarget(foe);
        monk->Hit();
        ASSERT_EQ(g_flights.size(), 1u);
        EXPECT_EQ(g_flights[0].missileClass, c.missileClass);
        EXPECT_EQ(g_flights[0].from, monk->GetExactPosition());
        EXPECT_EQ(g_flights[0].to, foe->GetExactPosition());
        EXPECT_EQ(g_flights[0].caster, static_cast<IEnemyBase*>(monk));
        EXPECT_FLOAT_EQ(g_flights[0].power, 1.0f);
        EXPECT_FLOAT_EQ(g_flights[0].arcHeight, 0.0f) << "a straight flight";
    }
    // The air monk's spark strikes at once: its blow of 3, then the spark's 2 six times over.
    g_flights.clear();
    Worker* air = Dwarf(2, 8);
    air->SetMonkKind(0);
    air->SetAttackTarget(foe);
    // The earlier monks struck at the same foe, so only the difference is looked at: a blow of 3
    // and six strikes of 2 make 15.
    const float before = foe->GetDamageTaken();
    air->Hit();
    EXPECT_TRUE(g_flights.empty());
    EXPECT_FLOAT_EQ(foe->GetDamageTaken() - before, 3.0f + 12.0f);
    // The launch hook is shared by the process and has to go back to none, or later tests would
    // record flights here.
    MissileLaunch::Set(nullptr);
}
