// The skeleton: its parameters, following zombies and seeking goals, the end-of-path rule with
// sentries and rebirth, bone bridges at the gap limit and the builder budget, dig patterns by
// direction, armour, its target choice and open cells, going home at daybreak and sinking, the
// archers' shot and stand, the boss count, its path strategies, the random kinds, the night passes
// and the rise from the bones, and its record and spawn state with their older layouts.
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/ai/PathSkeleton.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/SkeletonCreature.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
constexpr const char* kDefinitions = R"(
    <creature name="skeleton"><params><ai value="skeleton"/><healt value="100"/><height value="56"/>
        <width value="30"/><radius value="5"/><attack value="4"/><distance value="2-4"/>
        <tour_distance value="3.4|5.6"/><armor_arrow value="2"/><armor_tesla value="0"/></params>
        <animations><ani name="move" ani="nothing\walk"/></animations></creature>
    <creature name="skeleton_shielder" from="skeleton"/>
    <creature name="skeleton_builder"><params><ai value="skeleton"/><healt value="100"/><height value="56"/>
        <width value="30"/><builder value="3"/><max_hole value="10"/><no_static value="true"/></params></creature>
    <creature name="skeleton_boss"><params><ai value="skeleton"/><healt value="10"/><height value="56"/>
        <width value="30"/><radius value="5"/><attack value="3"/><archer/></params></creature>
    <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)";

// Filled by the notice hook that SetUp installs and cleared there, so a test sees only its own
// lines. Reading back() needs at least one message, which the night pass provides even when
// nothing rises.
std::vector<std::string> s_messages;

// A creature of the colony's side.
class Colonist : public Monster
{
public:
    using Monster::Monster;
    // The clan is the only difference from a Monster made from the same definition, so a test that
    // sets both up alike shows that the target search goes by clan.
    int32_t GetClan() const override { return kClanDwarfs; }
};

// Each test runs in a small painted world with the skeleton's definitions loaded. The species
// keeps static state (armed flag, spawn timer, rebirth count, services) which outlives a single
// creature, so the fixture resets it on both sides of a test. Creatures from Make belong to the
// world's objects but not to the list of MonstersManager; tests that count that list therefore see
// only what the species code itself created.
class SkeletonTest : public CreatureWorldTest
{
protected:
    // The order matters: the legend needs block indices, which exist only after the blocks are
    // loaded, and Ground paints through the legend. The store must be initialised and its
    // callbacks run before the achievement progress is reset.
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Resources(
            R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/><resource name="bow_arrow"/>)");
        // Each added block isolates one property: solid bones, a bone pile that creatures pass
        // through, a bridge to stand on, a grate that paths may permeate and steel that cannot be
        // broken. The base grid supplies plain rock.
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="bones" properties="bone"/>)" +
               R"(<block name="bone_pile" through="true" properties="bone"/>)" +
               R"(<block name="bone_bridge" stayon="true"/>)" + R"(<block name="grate" properties="path_permeable"/>)" +
               R"(<block name="steel" properties="no_break"/>)");
        LoadResourcesAndBlocks();
        // These three characters can be used in the strings given to Ground, beside the dot for an
        // open cell and the hash for rock.
        legendFront['B'] = Index("bones");
        legendFront['P'] = Index("bone_pile");
        legendFront['='] = Index("bone_bridge");
        Ground(std::string(30, '#'));
        Creatures(kDefinitions);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        StoreAchievements::ResetProgress();
        s_living = 1;
        // The source reads the static on each call instead of taking a copy, so a test may change
        // the number of living dwarves after SetUp, as the night pass test does with 3.
        Monster::SetLivingDwarvesSource([] { return s_living; });
        EnemyManager::Instance();
        MonstersManager::Instance();
        SkeletonCreature::ResetSpecies();
        PathSearchBudget::Reset();
        s_messages.clear();
        // The hook captures nothing and writes to the file-level vector; the position that comes
        // with the text is ignored.
        DwarfNotices::Install(nullptr, nullptr,
                              [](const String& text, int32_t, int32_t) { s_messages.emplace_back(text.c_str()); });
    }
    // Undoes the global hooks before the objects behind them go. The achievement is cleared while
    // the store is still up, and CurrentWorld is set to null before the base fixture tears down
    // the world it points to.
    void TearDown() override
    {
        DwarfNotices::Install(nullptr, nullptr, nullptr);
        SkeletonCreature::ResetSpecies();
        // Puts the default services back, because the spawning tests replace the clock of the day
        // phase with their own lambda and it would otherwise stay in place for the next test.
        SkeletonCreature::GetServices() = SkeletonCreature::Services();
        Monster::SetLivingDwarvesSource(nullptr);
        Store::ClearAchievement(SkeletonCreature::kBossAchievement);
        StoreAchievements::ResetProgress();
        StoreAchievements::Shutdown();
        Store::Shutdown();
        EnemyManager::ReleaseInstance();
        PathSearchBudget::Reset();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Eight open rows over the given ground row; the horizon far below, the start at column 0.
    void Ground(const std::string& ground)
    {
        // The open rows are 0 to 7 and the ground is row 8, so a creature placed in row 7 stands
        // on the ground. This is why nearly all cells in the tests have y 7, and why bones in the
        // ground string lie at y 8.
        std::vector<std::string> rows(8, std::string(ground.size(), '.'));
        rows.push_back(ground);
        // The rows below keep the ground's holes, so that a gap is deep.
        std::string below = ground;
        // Only dots stay open. Bones, piles and bridges turn into rock in the six rows below, so
        // each such block exists once, in row 8, and a pile that creatures pass through still has
        // solid ground under it.
        for (char& c : below)
            c = c == '.' ? '.' : '#';
        for (int i = 0; i < 6; ++i)
            rows.push_back(below);
        Paint(rows);
        // The painted rows are 0 to 14, so a horizon at 20 puts the whole grid above it. Tests
        // about the depth below the horizon set their own value after this call.
        world.SetHorizonRow(20);
        world.SetStartCell(CellPos{0, 8});
        CurrentWorld = &world;
    }
    // Parameters are loaded before the creature is placed, and the flush takes it out of the
    // pending objects so that it is part of the world when the test goes on. Placing it also sets
    // its home cell: a later SetCell moves the home along, which the daybreak test relies on.
    SkeletonCreature* Make(const char* kind, const vec2i& cell)
    {
        auto* skeleton = new SkeletonCreature(String(kind), &world);
        skeleton->LoadParams();
        skeleton->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return skeleton;
    }
    // Steps the skeleton's searches until its state leaves the wait for paths.
    void Search(SkeletonCreature& skeleton)
    {
        for (int i = 0; i < 50 && skeleton.GetState() == Activities::kStateWaitingForPath; ++i)
        {
            PathSearchBudget::Reset();
            skeleton.Update(0.0f);
        }
    }

    // Static so that the captureless lambda in SetUp can read it. It keeps its value between
    // tests, hence the reset to 1 there.
    static inline int32_t s_living = 1;
};

// Compares a definition with many parameters against one that leaves several out, so both the
// parsed values and the defaults are pinned.
TEST_F(SkeletonTest, ParametersAndTheirDefaults)
{
    SkeletonCreature* plain = Make("skeleton", vec2i(3, 7));
    EXPECT_EQ(plain->GetDistanceRange(), vec2f(2.0f, 4.0f));
    // The text is 3.4|5.6, and the upper end tells rounding from truncation: 5.6 gives 6, where
    // cutting off the fraction would give 5.
    EXPECT_EQ(plain->GetTourDistance(), vec2i(3, 6)) << "each end rounded to the nearest";
    EXPECT_EQ(plain->GetBridgeBudget(), 0);
    EXPECT_EQ(plain->GetMaxHole(), SkeletonCreature::kDefaultMaxHole);
    EXPECT_FALSE(plain->IsArcher());
    EXPECT_FALSE(plain->HasNoStatic());
    EXPECT_EQ(plain->GetMoveAnimation(), SkeletonCreature::kNoMoveAnimation)
        << "its move animation names no drawable file: no draw, the number kept";
    // The factor is drawn at random for each skeleton, so only its range can be checked: above 0.8
    // and up to and including 1.2.
    EXPECT_GT(plain->GetSpeedFactorDrawn(), 0.8f);
    EXPECT_LE(plain->GetSpeedFactorDrawn(), 1.2f);
    // The table has its full size although the definition names a single animation, so the
    // skeleton's own animation numbers remain valid indices.
    EXPECT_GE(plain->GetAnimations().size(), static_cast<size_t>(SkeletonCreature::kAnimTableSize));

    SkeletonCreature* builder = Make("skeleton_builder", vec2i(5, 7));
    EXPECT_EQ(builder->GetBridgeBudget(), 3);
    EXPECT_TRUE(builder->HasNoStatic());
    EXPECT_EQ(builder->GetMoveAnimation(), SkeletonCreature::kNoMoveAnimation);
    EXPECT_TRUE(Make("skeleton_boss", vec2i(7, 7))->IsArcher());
    EXPECT_EQ(SkeletonCreature::OwnAnimationNumber(String("shield_down")), SkeletonCreature::kAnimShieldDown);
    // A name that is not one of the skeleton's own animations gives -1, not some default number.
    EXPECT_EQ(SkeletonCreature::OwnAnimationNumber(String("stop")), -1);
}

// The armour value is a divisor: a hit of 10 against arrow armour 2 costs 10 / 2 = 5 health. A
// value of 0 leaves the damage as it is instead of dividing by it, and damage without an attacker
// skips the armour altogether, so the same arrow then costs the full 10.
TEST_F(SkeletonTest, ArmourDividesTheDamageOfItsKindOnlyWithAnAttacker)
{
    auto* attacker = new Monster(String("plain"), &world);
    attacker->LoadParams();
    attacker->SetCell(10, 7);
    struct Case
    {
        int32_t kind;
        bool withAttacker;
        float expectedLoss;
    };
    // armor_arrow 2, armor_tesla 0 (unchanged), fireball 1 by default.
    const Case cases[] = {{SkeletonCreature::kDamageArrow, true, 5.0f},
                          {SkeletonCreature::kDamageArrow, false, 10.0f},
                          {SkeletonCreature::kDamageTesla, true, 10.0f},
                          {SkeletonCreature::kDamageFireball, true, 10.0f},
                          {0, true, 10.0f}};
    for (const Case& c : cases)
    {
        // A new skeleton for each case starts at the full 100 health, so the loss can be read as
        // 100 minus what is left, without the damage of earlier cases.
        SkeletonCreature* skeleton = Make("skeleton", vec2i(3, 7));
        skeleton->ApplyDamage(c.withAttacker ? attacker : nullptr, 10.0f, c.kind);
        EXPECT_FLOAT_EQ(100.0f - skeleton->GetHealth(), c.expectedLoss) << "kind " << c.kind;
    }
}

TEST_F(SkeletonTest, AtDaybreakOnlyASkeletonNearTheSurfaceGoesHomeAndItSinksWhereItsWalkEnds)
{
    // The limit is two rows below the horizon: in row 7 a horizon at 5 gives 7 - 5 = 2 and the
    // skeleton goes, a horizon at 4 gives 3 and it stays. The last two cases use horizon 20, where
    // depth is no obstacle, so only the third-layer block or the fight can hold it back.
    struct Case
    {
        const char* what;
        int32_t horizon;
        bool thirdLayer;
        int32_t activity;
        bool goes;
    };
    // The skeletons stand in row 7.
    const Case cases[] = {
        {"two rows below the horizon", 5, false, Activities::kActivityNone, true},
        {"three rows below the horizon", 4, false, Activities::kActivityNone, false},
        {"under a third-layer block", 20, true, Activities::kActivityNone, false},
        {"fighting", 20, false, Activities::kActivityAttack, false},
    };
    for (const Case& c : cases)
    {
        world.SetHorizonRow(c.horizon);
        // An index of -1 means that the cell has no third-layer block; the same convention holds
        // for the front layer in the tests below.
        world.GetCell(3, 7)->third = static_cast<int16_t>(c.thirdLayer ? Index("rock") : -1);
        SkeletonCreature* skeleton = Make("skeleton", vec2i(3, 7));
        skeleton->SetActivity(c.activity);
        skeleton->ReturnHome();
        EXPECT_EQ(skeleton->GetActivity() == SkeletonCreature::kActivityGoingHome, c.goes) << c.what;
    }
    world.GetCell(3, 7)->third = -1;
    world.SetHorizonRow(20);

    // In the day it walks to its home cell, sinks into the ground there and is removed once the
    // sinking has played.
    world.SetDayPhase(SkeletonCreature::kPhaseDay);
    SkeletonCreature* skeleton = Make("skeleton", vec2i(6, 7));
    // Moves the home cell to (9, 7) together with the skeleton, as the assertion after it
    // confirms. It thus stands at home already, and the walk ends where it began.
    skeleton->SetCell(9, 7);
    ASSERT_EQ(skeleton->GetHomeCell(), vec2i(9, 7));
    const float startY = skeleton->GetPosition().y;
    bool sank = false;
    // ReturnHome is not called here: the day phase alone has to send the skeleton home from within
    // Update. 200 frames of 0.05 are ten seconds at most, a bound that keeps a skeleton that never
    // dies from hanging the test.
    for (int frame = 0; frame < 200 && !skeleton->IsDead(); ++frame)
    {
        // Path searches draw on a shared budget. Refilling it each frame keeps a search from
        // stalling on what earlier frames used up.
        PathSearchBudget::Reset();
        skeleton->Update(0.05f);
        // The flag is latched, since the frame in which sinking starts is not fixed. All three
        // conditions must hold in the same frame: drawn in layer 16, no collisions and no gravity.
        if (skeleton->GetDrawLayer() == 16 && !skeleton->Collides() && !skeleton->HasGravity())
            sank = true;
    }
    EXPECT_EQ(skeleton->GetActivity(), SkeletonCreature::kActivityGoingHome);
    EXPECT_TRUE(sank) << "drawn under the ground, falling and colliding off";
    EXPECT_TRUE(skeleton->IsDead()) << "removed when the fade-out ended";
    // The y axis grows downwards, so a larger y means lower. The cell checked next still reads as
    // the home cell.
    EXPECT_GT(skeleton->GetPosition().y, startY) << "moved down into the ground";
    EXPECT_EQ(skeleton->GetCell(), vec2i(9, 7));
}

TEST_F(SkeletonTest, AnArcherShootsFromRangeWalksCloserFromAfarAndStepsBackWithoutASightLine)
{
    // A wall in column 12 above the ground.
    std::vector<std::string> rows(8, std::string(30, '.'));
    // The wall fills all eight rows above the ground, so no sight line passes over it.
    for (std::string& row : rows)
        row[12] = '#';
    rows.push_back(std::string(30, '#'));
    Paint(rows);
    // The cases separate range from sight. From column 10, the target at 7 is 3 cells away and is
    // shot at. The one at 2 is 8 cells away, beyond the radius of 5, yet MayShoot stays true
    // because the line is clear. The one at 13 is again 3 cells away, but the wall in column 12
    // makes both answers false.
    struct Case
    {
        const char* what;
        vec2i target;
        bool shoots;
        bool mayShoot;
    };
    // The archer stands at (10, 7) with a radius of 5 cells.
    const Case cases[] = {
        {"in range with a sight line", vec2i(7, 7), true, true},
        {"beyond the radius", vec2i(2, 7), false, true},
        {"in range behind the wall", vec2i(13, 7), false, false},
    };
    for (const Case& c : cases)
    {
        // Each case takes a new archer, so the attacking state of the first case cannot carry over
        // into those that expect no shot.
        SkeletonCreature* archer = Make("skeleton_boss", vec2i(10, 7));
        ASSERT_TRUE(archer->IsArcher());
        auto* target = new Monster(String("plain"), &world);
        target->LoadParams();
        target->SetCell(c.target.x, c.target.y);
        archer->SetAttackTarget(target);
        archer->SetActivity(Activities::kActivityAttack);
        archer->PositionArcher();
        EXPECT_EQ(archer->GetState() == Activities::kStateAttacking, c.shoots) << c.what;
        EXPECT_EQ(archer->MayShoot(), c.mayShoot) << c.what;
    }

    // The shot: an arrow from the archer to the target with its attack and range, counted by the
    // target; a skeleton that is no archer strikes in melee instead.
    SkeletonCreature* archer = Make("skeleton_boss", vec2i(10, 7));
    auto* target = new Monster(String("plain"), &world);
    target->LoadParams();
    target->SetCell(7, 7);
    archer->SetAttackTarget(target);
    // The list of launches is shared by the whole class of missiles, so it is emptied before each
    // strike whose launches are counted.
    MissileWeapon::Launches().clear();
    archer->Strike();
    ASSERT_EQ(MissileWeapon::Launches().size(), 1u);
    // A reference into the shared list, valid only until the list changes. Every use of it has to
    // come before the clear that precedes the melee strike.
    const MissileWeapon::Launch& shot = MissileWeapon::Launches()[0];
    EXPECT_EQ(shot.ammunition, world.FindResourceIndex(HashString("bow_arrow")));
    EXPECT_FLOAT_EQ(shot.damage, 3.0f);
    EXPECT_FLOAT_EQ(shot.hitChance, 0.7f);
    // The distance of full accuracy equals the archer's radius from its definition, just as the
    // damage of 3 equals its attack.
    EXPECT_EQ(shot.fullAccuracyCells, 5);
    EXPECT_EQ(shot.to, target->GetPosition());
    // The target counts the arrow at launch. Its health is still untouched at this point, as the
    // next check shows.
    EXPECT_EQ(target->GetMissCount(), 1);
    EXPECT_FLOAT_EQ(target->GetHealth(), 50.0f) << "the arrow, not a blow";

    // The same target serves the melee check. It still has its full 50 health because the arrow
    // was only launched, so any loss now comes from the blow. The state is set directly, without a
    // walk or a search for a target.
    SkeletonCreature* plain = Make("skeleton", vec2i(8, 7));
    plain->SetAttackTarget(target);
    plain->SetStateRaw(Activities::kStateAttacking);
    MissileWeapon::Launches().clear();
    plain->Strike();
    EXPECT_TRUE(MissileWeapon::Launches().empty());
    EXPECT_LT(target->GetHealth(), 50.0f) << "a blow in melee";
    MissileWeapon::Launches().clear();
}

TEST_F(SkeletonTest, ItsTargetIsTheNearestColonyObjectInSightThatItDoesNotRemember)
{
    // Objects and the world measure cells alike here, as in the game.
    Config::Instance()->blocksize = 60;
    Ground(std::string(30, '#'));
    ASSERT_EQ(world.GetCellSize(), 60);
    SkeletonCreature* skeleton = Make("skeleton", vec2i(10, 7));
    const auto dwarfAt = [&](int32_t x) {
        auto* dwarf = new Colonist(String("plain"), &world);
        dwarf->LoadParams();
        // The layer mask is the same for the dwarves and the monster, so the monster is turned
        // down for its clan and not for its layer. The flush makes the object part of the world
        // before the next search.
        dwarf->SetLayerMask(8);
        dwarf->SetCell(x, 7);
        m_objects->FlushPending();
        return dwarf;
    };
    EXPECT_EQ(skeleton->FindTarget(), nullptr) << "nobody around";
    auto* monster = new Monster(String("plain"), &world);
    monster->LoadParams();
    monster->SetLayerMask(8);
    monster->SetCell(11, 7);
    m_objects->FlushPending();
    EXPECT_EQ(skeleton->FindTarget(), nullptr) << "a monster is not the colony's";

    // Seen from column 10 the dwarves are 3, 2 and 7 cells away. The last lies beyond the radius
    // of 5, which leaves two candidates, with column 8 the nearest.
    Colonist* farther = dwarfAt(13);
    Colonist* nearer = dwarfAt(8);
    dwarfAt(17); // beyond the radius of 5 cells
    EXPECT_EQ(skeleton->FindTarget(), nearer);
    EXPECT_EQ(skeleton->GetCandidateCount(), 2);
    // Remembering a target only takes it out of the choice. It stays among the counted candidates,
    // so the count of 2 must not be read as the number of targets it may choose.
    skeleton->RememberAttacker(nearer, -1.0f);
    EXPECT_EQ(skeleton->FindTarget(), farther) << "a remembered target is passed over";
    EXPECT_EQ(skeleton->GetCandidateCount(), 2) << "but still counted";

    // A wall between hides the farther dwarf.
    world.GetCell(12, 7)->front = static_cast<int16_t>(Index("rock"));
    EXPECT_EQ(skeleton->FindTarget(), nullptr);
}

// A built cell opens only when three things hold together: digging is allowed, the skeleton is not
// fighting and the block can be broken. Each built case that stays blocked fails exactly one of
// them. A permeable block needs none of this and is open even in a fight.
TEST_F(SkeletonTest, WithDiggingAllowedPermeableBlocksAndBuiltCellsItMayBreakAreOpen)
{
    struct Case
    {
        const char* what;
        const char* block;
        bool built;
        bool digging;
        int32_t activity;
        bool blocked;
    };
    const Case cases[] = {
        {"plain rock", "rock", false, true, Activities::kActivityNone, true},
        {"built rock", "rock", true, true, Activities::kActivityNone, false},
        {"built rock without digging", "rock", true, false, Activities::kActivityNone, true},
        {"built rock in a fight", "rock", true, true, Activities::kActivityAttack, true},
        {"a permeable block, in a fight too", "grate", false, true, Activities::kActivityAttack, false},
        {"built but unbreakable", "steel", true, true, Activities::kActivityNone, true},
    };
    for (const Case& c : cases)
    {
        WorldCell* cell = world.GetCell(5, 7);
        cell->front = static_cast<int16_t>(Index(c.block));
        // The cases share one cell, so the built bit is cleared as well as set; otherwise the bit
        // of the second case would still be there for the permeable block. The other flag bits are
        // left alone.
        cell->flags = static_cast<uint16_t>(c.built ? cell->flags | SkeletonCreature::kBuiltFlag
                                                    : cell->flags & ~SkeletonCreature::kBuiltFlag);
        SkeletonCreature* skeleton = Make("skeleton", vec2i(4, 7));
        skeleton->SetActivity(c.activity);
        EXPECT_EQ(skeleton->IsCellBlocked(5, 7, c.digging, vec2i(4, 7)), c.blocked) << c.what;
    }
}

// The flag argument decides only some of the cases: a marked passage and a built cell open with it
// and stay shut without it. An open passage needs no flag but closes when the cell is turned. A
// permeable block, which IsCellBlocked lets through, counts as solid here.
TEST_F(SkeletonTest, ItsBlockPassTestReadsThePassageBitsTheCellsFlagsAndThePassableMarker)
{
    struct Case
    {
        const char* what;
        const char* block; // null: no front block
        uint32_t blockFlags;
        uint16_t cellFlags;
        bool flag;
        bool passable;
    };
    const uint16_t turned = CellFlags::kPlayerOrientation;
    const uint16_t built = SkeletonCreature::kBuiltFlag;
    const uint32_t open = BlockType::kFlagOpenPassage;
    const uint32_t marked = BlockType::kFlagMarkedPassage;
    const Case cases[] = {
        {"no block", nullptr, 0, 0, false, true},
        {"a solid block", "rock", 0, 0, true, false},
        {"a block creatures pass through", "bone_pile", 0, 0, false, true},
        {"an open passage", "rock", open, 0, false, true},
        {"an open passage on a turned cell", "rock", open, turned, false, false},
        {"a marked passage with the flag", "rock", marked, 0, true, true},
        {"a marked passage without it", "rock", marked, 0, false, false},
        {"a built cell with the flag", "rock", 0, built, true, true},
        {"a built cell without it", "rock", 0, built, false, false},
        {"a permeable block is no passage here", "grate", 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        WorldCell* cell = world.GetCell(5, 7);
        cell->front = static_cast<int16_t>(c.block ? Index(c.block) : -1);
        // Clears both bits the cases play with before setting those of the current one, since all
        // cases use the same cell.
        cell->flags = static_cast<uint16_t>((cell->flags & ~(turned | built)) | c.cellFlags);
        BlockType* block = world.GetFrontBlock(5, 7);
        if (block)
            block->flags = c.blockFlags;
        SkeletonCreature* skeleton = Make("skeleton", vec2i(4, 7));
        EXPECT_EQ(skeleton->IsPassableBlock(5, 7, c.flag, block), c.passable) << c.what;
        if (block)
            block->flags = 0;
    }
}

TEST_F(SkeletonTest, TheSkeletonsSolidCellTestOpensFlaggedBlocksAndCellsAndOccupiedCells)
{
    // The item must be loaded before FindItem can look it up for the case with the occupied cell.
    dir.Write("data/items.xml", R"(<items><item name="crate"/></items>)");
    world.LoadItems(String("data/items.xml"));
    struct Case
    {
        const char* what;
        const char* block; // null: no front block
        uint32_t blockFlags;
        bool freeCell;
        bool entity;
        bool solid;
    };
    const Case cases[] = {
        {"a front block", "rock", 0, false, false, true},
        {"no front block", nullptr, 0, false, false, false},
        {"a block flagged open for skeletons", "rock", BlockType::kFlagSkeletonOpen, false, false, false},
        {"a cell flagged free for skeletons", "rock", 0, true, false, false},
        {"a cell an entity occupies", "rock", 0, false, true, false},
    };
    SkeletonCreature* skeleton = Make("skeleton", vec2i(3, 7));
    int32_t column = 5;
    for (const Case& c : cases)
    {
        // Each case gets a column of its own, 5 to 9, so an entity or a free-cell flag left behind
        // by one case cannot open the cell of another.
        const vec2i at(column++, 7);
        WorldCell* cell = world.GetCell(at.x, at.y);
        cell->front = static_cast<int16_t>(c.block ? Index(c.block) : -1);
        if (c.freeCell)
            cell->flags = static_cast<uint16_t>(cell->flags | Monster::kCellSkeletonFree);
        if (c.entity)
        {
            ASSERT_NE(world.CreateItemEntity(world.FindItem(HashString("crate")), CellPos{at.x, at.y}, nullptr, -1),
                      nullptr);
        }
        BlockType* block = world.GetFrontBlock(at.x, at.y);
        if (block)
            block->flags = c.blockFlags;
        EXPECT_EQ(skeleton->IsSkeletonCellSolid(at), c.solid) << c.what;
        // The type's flags are shared by the rock in all the columns, so the open flag has to come
        // off again after its case.
        if (block)
            block->flags = 0;
    }
}

// The plain creature is the control: in the same flooded cell it finds no path end while the
// skeleton does. The rock placed afterwards shows that the skeleton ignores only the water and
// still tests whether it can stand there.
TEST_F(SkeletonTest, DeepWaterLeavesACellItStandsInFitToEndItsPath)
{
    const vec2i cell(5, 7);
    auto* plain = new Monster(String("plain"), &world);
    plain->LoadParams();
    plain->SetCell(3, 7);
    m_objects->FlushPending();
    SkeletonCreature* skeleton = Make("skeleton", vec2i(3, 7));
    EXPECT_FALSE(skeleton->IsUnfitPathEnd(cell));
    world.GetCell(cell.x, cell.y)->water = 0x1F; // full of water
    EXPECT_TRUE(plain->IsUnfitPathEnd(cell)) << "deep water is no path end for other creatures";
    EXPECT_FALSE(skeleton->IsUnfitPathEnd(cell)) << "the skeleton walks the bottom";
    world.GetCell(cell.x, cell.y)->front = static_cast<int16_t>(Index("rock"));
    EXPECT_TRUE(skeleton->IsUnfitPathEnd(cell)) << "a cell it cannot stand in";
}

TEST_F(SkeletonTest, ItsSearchClimbsFromWhereItStandsOnUpAColumnAndOverALedge)
{
    // A step of two blocks in column 12 over the ground, with a block over the gap above it.
    std::vector<std::string> rows(8, std::string(30, '.'));
    rows[4][12] = '#';
    rows[6][12] = '#';
    rows[7][12] = '#';
    rows.push_back(std::string(30, '#'));
    Paint(rows);
    SkeletonCreature* skeleton = Make("skeleton", vec2i(11, 7));
    struct Case
    {
        const char* what;
        vec2i node;
        bool hasParent;
        vec2i parent;
        bool standable;
        bool freeVertical;
        bool allowed;
    };
    // Each node stands for a cell the search has reached, and the parent tells from where. At (5,
    // 5) the parent below at (5, 6) means a climb in progress, which may go on; the parent at (4,
    // 5) or none at all means open air, which may not. From (11, 6) the climb leads up beside the
    // opening at (12, 5), which lies on the block at (12, 6).
    const Case cases[] = {
        {"from a cell it stands in", vec2i(11, 7), false, vec2i(0, 0), true, false, true},
        {"on up the column it climbs", vec2i(5, 5), true, vec2i(5, 6), false, false, true},
        {"over the ledge beside it", vec2i(11, 6), true, vec2i(10, 6), false, false, true},
        {"in mid air from the side", vec2i(5, 5), true, vec2i(4, 5), false, false, false},
        {"in mid air without a parent", vec2i(5, 5), false, vec2i(0, 0), false, false, false},
        {"a climb the search allows", vec2i(5, 5), false, vec2i(0, 0), false, true, true},
    };
    for (const Case& c : cases)
    {
        AI::SearchNode node;
        node.node = c.node;
        // The node only points to its parent, so the pointer has to refer to a cell that outlives
        // the call, here the one in the case table.
        node.parent = c.hasParent ? &c.parent : nullptr;
        node.standable = c.standable;
        node.freeVertical = c.freeVertical;
        EXPECT_EQ(skeleton->CanMoveUp(vec2i(c.node.x, c.node.y - 1), node), c.allowed) << c.what;
    }

    // A side step of the tall skeleton: the cell above the one it steps to must be free.
    struct Side
    {
        const char* what;
        vec2i node;
        vec2i neighbour;
        bool standable;
        bool allowed;
    };
    const Side sides[] = {
        {"along the ground", vec2i(5, 7), vec2i(6, 7), true, true},
        {"into the gap between the step and the block over it", vec2i(13, 5), vec2i(12, 5), false, false},
        {"in mid air into open air", vec2i(5, 4), vec2i(6, 4), false, false},
    };
    for (const Side& c : sides)
    {
        AI::SearchNode node;
        node.node = c.node;
        // Mirrors the neighbour to the other side of the node, so the search seems to come
        // straight across. For node (13, 5) and neighbour (12, 5) the parent is 13 - (12 - 13) =
        // 14 in the same row.
        const vec2i parent(c.node.x - (c.neighbour.x - c.node.x), c.node.y);
        node.parent = &parent;
        node.standable = c.standable;
        EXPECT_EQ(skeleton->CanMoveBetween(c.neighbour, node), c.allowed) << c.what;
    }
}

TEST_F(SkeletonTest, WithoutZombiesItSeeksGoalsAndWithoutGoalsItGoesHome)
{
    SkeletonCreature* skeleton = Make("skeleton", vec2i(3, 7));
    skeleton->FollowZombie();
    EXPECT_EQ(skeleton->GetActivity(), SkeletonCreature::kActivitySeekGoal);
    EXPECT_EQ(skeleton->GetState(), SkeletonCreature::kStateNoGoal);
    // The follow distance is drawn within the distance range of the definition, 2-4, so only its
    // bounds can be checked.
    EXPECT_GE(skeleton->GetFollowDistance(), 2);
    EXPECT_LE(skeleton->GetFollowDistance(), 4);

    // No room and no placed entity: home (at once while the countdown is idle).
    skeleton->SetGoalCooldown(0.0f);
    skeleton->SearchGoal();
    EXPECT_EQ(skeleton->GetActivity(), SkeletonCreature::kActivityGoingHome);
    // A second search within the cool-down does nothing.
    SkeletonCreature* other = Make("skeleton", vec2i(6, 7));
    other->SetGoalCooldown(1.0f);
    other->SearchGoal();
    EXPECT_EQ(other->GetActivity(), Activities::kActivityNone);
}

TEST_F(SkeletonTest, AFollowedZombieIsKeptOnlyWithinTheFollowDistance)
{
    SkeletonCreature* skeleton = Make("skeleton", vec2i(3, 7));
    auto* zombie = new Monster(String("plain"), &world);
    zombie->LoadParams();
    // The species recognises a zombie by its type code, so a plain monster with that code is
    // enough here.
    zombie->SetTypeCode(SkeletonCreature::kTypeZombie);
    struct Case
    {
        int32_t distance;
        int32_t zombieColumn;
        bool kept;
    };
    // Distance 0 keeps it only on the skeleton's own cell.
    const Case cases[] = {{0, 3, true}, {0, 4, false}, {2, 5, true}, {2, 6, false}};
    for (const Case& c : cases)
    {
        zombie->SetCell(c.zombieColumn, 7);
        skeleton->SetFollowDistance(c.distance);
        // The skeleton is reused and the previous case may have dropped the zombie, so the zombie,
        // the distance and the activity are all set again each time.
        skeleton->SetFollowedZombie(zombie);
        skeleton->SetActivity(SkeletonCreature::kActivityFollowZombie);
        skeleton->FollowZombie();
        EXPECT_EQ(skeleton->GetFollowedZombie() != nullptr, c.kept) << c.distance << " " << c.zombieColumn;
    }
}

TEST_F(SkeletonTest, TheGoToZombieSearchEndsWithinTheFollowDistanceOfTheColumn)
{
    for (const int32_t distance : {0, 3})
    {
        SkeletonCreature* skeleton = Make("skeleton", vec2i(2, 7));
        skeleton->SetFollowDistance(distance);
        Ref<PathMan> paths(new PathMan(skeleton));
        paths->AddSkeletonZombieRequest(skeleton->GetCell(), vec2i(12, 7), PathContainer::kOnGoal, 0);
        bool taken = false;
        PathStruct* found = nullptr;
        // A search may need several polls, and each one gets a fresh budget. The bound of 20 turns
        // a search that never finishes into a failed assertion instead of an endless loop.
        for (int i = 0; i < 20 && !found && !taken; ++i)
        {
            PathSearchBudget::Reset();
            found = paths->PopFinished(taken);
        }
        ASSERT_NE(found, nullptr);
        ASSERT_FALSE(found->container->points.empty());
        // The path stops short of the target column by the follow distance: 12 for distance 0 and
        // 12 - 3 = 9 for distance 3.
        EXPECT_EQ(found->container->points.back()->x, 12 - distance);
        // PopFinished hands the finished path over, so it is released here by the caller.
        delete found;
    }
}

// The costs are compared as differences between two path makers for the same step. The common base
// cost cancels out, and the test does not depend on its value.
TEST_F(SkeletonTest, StepCostsOfBuiltWallsAndBoneBridges)
{
    Ground("###=##########################");
    SkeletonCreature* skeleton = Make("skeleton", vec2i(1, 7));
    Ref<PathSkeleton> path(new PathSkeleton(skeleton, new PathContainer()));
    Ref<PathMonster> plain(new PathMonster(skeleton, new PathContainer()));
    Ref<PathPoint> from(new PathPoint(2, 8, nullptr));
    Ref<PathPoint> bridge(new PathPoint(3, 8, from.Get()));
    Ref<PathPoint> rock(new PathPoint(4, 8, from.Get()));
    EXPECT_EQ(path->CanPassCell(from.Get(), bridge.Get()) - plain->CanPassCell(from.Get(), bridge.Get()),
              PathSkeleton::kBoneBridgeCost);
    EXPECT_EQ(path->CanPassCell(from.Get(), rock.Get()), plain->CanPassCell(from.Get(), rock.Get()));
    // A built wall cell that blocks the way costs 200 more, for both.
    world.SetCellFlags(4, 8, SkeletonCreature::kBuiltFlag);
    EXPECT_EQ(path->CanPassCell(from.Get(), rock.Get()) -
                  PathMaker(skeleton, new PathContainer()).CanPassCell(from.Get(), rock.Get()),
              200);
}

TEST_F(SkeletonTest, TheEndOfAWalkWalksAroundOrMakesASentryThatRaisesAReplacement)
{
    // The bone block in column 3 gives the sentry's replacement a place to rise from, and the rock
    // at (5, 7) is the wall that a skeleton at (6, 7) ends its walk against.
    Ground(std::string(3, '#') + "B" + std::string(26, '#'));
    world.SetFrontBlock(5, 7, Index("rock"), false);
    struct Case
    {
        const char* kind;
        vec2i cell;
        bool sentry;
    };
    // Free on both sides: around. Against the rock at (5, 7): a sentry. No-static: never.
    const Case cases[] = {
        {"skeleton", vec2i(10, 7), false}, {"skeleton", vec2i(6, 7), true}, {"skeleton_builder", vec2i(6, 7), false}};
    for (const Case& c : cases)
    {
        // Sets the rebirth count back to 0, so the count checked at the end of each round belongs
        // to this one walk.
        SkeletonCreature::ResetSpecies();
        SkeletonCreature* skeleton = Make(c.kind, c.cell);
        skeleton->SetActivity(Activities::kActivityGoTo);
        skeleton->EndOfPath();
        EXPECT_EQ(skeleton->IsStatic(), c.sentry) << c.kind << " " << c.cell.x;
        EXPECT_EQ(skeleton->GetActivity() == Activities::kActivityWander, !c.sentry);
        // Becoming a sentry and raising a replacement go together: the count rises by one for the
        // sentry and stays at 0 for those that wander off.
        EXPECT_EQ(SkeletonCreature::GetRebornCount(), c.sentry ? 1 : 0);
    }
}

TEST_F(SkeletonTest, AtTheRebirthLimitNoReplacementRisesButTheSentryStands)
{
    Ground(std::string(3, '#') + "B" + std::string(26, '#'));
    world.SetFrontBlock(5, 7, Index("rock"), false);
    for (const int32_t count : {0, 50})
    {
        SkeletonCreature::ResetSpecies();
        // Has to follow the reset, which would wipe the count. No limit is loaded in this test, so
        // the default applies, and a count of 50 has already reached it.
        SkeletonCreature::SetRebornCount(count);
        const size_t before = MonstersManager::Instance()->GetCreatures().size();
        SkeletonCreature* skeleton = Make("skeleton", vec2i(6, 7));
        skeleton->BecomeSentry();
        EXPECT_TRUE(skeleton->IsStatic());
        EXPECT_TRUE(skeleton->IsSentry());
        // Only the replacement can show up in this difference, because Make does not enter its
        // skeletons in the manager's list. At the limit the difference is therefore 0, although a
        // new sentry stands.
        const size_t risen = MonstersManager::Instance()->GetCreatures().size() - before;
        EXPECT_EQ(risen, count < 50 ? 1u : 0u) << count;
        EXPECT_EQ(SkeletonCreature::GetRebornCount(), count < 50 ? count + 1 : count);
    }
}

TEST_F(SkeletonTest, AWalkEndingAgainstAWallOnASentrysCellWaitsThereUnlessItsNextPointIsBlocked)
{
    // The first skeleton to end its walk against the rock at (5, 7) stands there as a sentry; the
    // ones whose walks end on its cell after it do not: a skeleton still facing a blocked point
    // of its path gives its walk up, one whose path has ended waits on at its end.
    Ground(std::string(3, '#') + "B" + std::string(26, '#'));
    world.SetFrontBlock(5, 7, Index("rock"), false);
    SkeletonCreature::ResetSpecies();
    // The sentry is created through the manager, so unlike a skeleton from Make it is in the
    // manager's list. It is already included in the size taken before each case.
    auto* sentry = dynamic_cast<SkeletonCreature*>(
        MonstersManager::Instance()->CreateCreature(String("skeleton"), vec2i(6, 7), true, nullptr));
    ASSERT_NE(sentry, nullptr);
    sentry->SetActivity(SkeletonCreature::kActivitySeekGoal);
    sentry->EndOfPath();
    ASSERT_TRUE(sentry->IsSentry());
    ASSERT_EQ(SkeletonCreature::GetRebornCount(), 1);
    struct Case
    {
        const char* what;
        std::vector<vec2i> path;
        int32_t activity;
        int32_t state;
    };
    const Case cases[] = {
        {"its path ended on the sentry's cell", {}, SkeletonCreature::kActivitySeekGoal, Activities::kStateArrived},
        {"its next point is the rock",
         {vec2i(7, 7), vec2i(6, 7), vec2i(5, 7)},
         Activities::kActivityNone,
         Activities::kStateStanding},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = MonstersManager::Instance()->GetCreatures().size();
        SkeletonCreature* late = Make("skeleton", vec2i(6, 7));
        if (!c.path.empty())
        {
            late->SetPath(c.path, c.path.back(), AI::kArriveOnGoal, false);
            // Index 1 is the point (6, 7) where the skeleton stands, so its next point is (5, 7),
            // the rock. With the empty path of the first case there is no next point to be
            // blocked.
            late->SetPathIndex(1);
        }
        late->SetActivity(SkeletonCreature::kActivitySeekGoal);
        late->SetStateRaw(Activities::kStateArrived);
        late->EndOfPath();
        EXPECT_FALSE(late->IsSentry());
        EXPECT_FALSE(late->IsStatic());
        EXPECT_EQ(late->GetActivity(), c.activity);
        EXPECT_EQ(late->GetState(), c.state);
        EXPECT_EQ(SkeletonCreature::GetRebornCount(), 1) << "no second replacement for one sentry's cell";
        // The late skeleton comes from Make and is not in this list, so an unchanged size means
        // that no replacement has risen.
        EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), before);
    }
}

TEST_F(SkeletonTest, ABuilderBridgesAGapNarrowerThanMaxHoleAndStopsAtItsBudget)
{
    struct Case
    {
        int32_t gap;
        int32_t bonesBuilt;
        bool builds;
    };
    // The first open column plus 9 after it is bridged; plus 10 is not; a spent budget never.
    const Case cases[] = {{10, 0, true}, {11, 0, false}, {3, 3, false}, {3, 2, true}};
    for (const Case& c : cases)
    {
        // The ground is five rocks, the gap and then rock up to 30 columns, so the far side of the
        // gap is always there and only its width varies.
        std::string ground = std::string(5, '#') + std::string(static_cast<size_t>(c.gap), '.');
        ground += std::string(30 - ground.size(), '#');
        Ground(ground);
        SkeletonCreature* skeleton = Make("skeleton_builder", vec2i(4, 7));
        // The builder stands on the last rock before the gap, and the next point of its path lies
        // over the first open column.
        skeleton->SetPath(std::vector<vec2i>{vec2i(4, 7), vec2i(5, 7)}, vec2i(5, 7), 1, true);
        skeleton->SetPathIndex(0);
        for (int32_t i = 0; i < c.bonesBuilt; ++i)
            skeleton->AddBoneBuilt();
        EXPECT_EQ(skeleton->TryStartBridge(), c.builds) << c.gap << " " << c.bonesBuilt;
        EXPECT_EQ(skeleton->GetState() == Activities::kStateBuilding, c.builds);
    }
}

// The wall is on the side of the step in two cases and behind the skeleton in the others. Only a
// built cell ahead may be picked, and either of the two rows it occupies will do, 6 or 7.
TEST_F(SkeletonTest, DigPatternsPickBuiltCellsOnTheSideOfTheStep)
{
    struct Case
    {
        int32_t step;
        int32_t wallColumn;
        bool digs;
    };
    const Case cases[] = {{-1, 9, true}, {1, 11, true}, {-1, 11, false}, {1, 9, false}};
    for (const Case& c : cases)
    {
        // Painting the ground again removes the wall of the previous case, which might stand on
        // the other side.
        Ground(std::string(30, '#'));
        for (int32_t y : {6, 7})
        {
            world.SetFrontBlock(c.wallColumn, y, Index("rock"), false);
            world.SetCellFlags(c.wallColumn, y, SkeletonCreature::kBuiltFlag);
        }
        SkeletonCreature* skeleton = Make("skeleton", vec2i(10, 7));
        skeleton->SetPath(std::vector<vec2i>{vec2i(10, 7), vec2i(10 + c.step, 7)}, vec2i(10 + c.step, 7), 1, true);
        skeleton->SetPathIndex(0);
        skeleton->ChooseDigCell();
        const vec2i target = skeleton->GetDigAbility()->GetTarget();
        EXPECT_EQ(target.x == c.wallColumn && (target.y == 6 || target.y == 7), c.digs)
            << c.step << " " << c.wallColumn << " -> " << target.x << "," << target.y;
        // Drops the chosen dig before the next round paints the world anew, so no dig stays open
        // on a cell that is about to change.
        skeleton->GetDigAbility()->Cancel();
    }
}

TEST_F(SkeletonTest, TheTenthBossKillUnlocksTheAchievement)
{
    Make("skeleton", vec2i(3, 7))->Die();
    EXPECT_EQ(StoreAchievements::GetProgress(SkeletonCreature::kBossAchievementRow), 0) << "only bosses count";
    for (int32_t kill = 1; kill <= 10; ++kill)
    {
        SkeletonCreature* boss = Make("skeleton_boss", vec2i(3, 7));
        boss->Die();
        // The second call on a boss that is already dead must not count again. Without that guard
        // the progress would be 2 after the first kill, and the achievement would come after five.
        boss->Die();
        EXPECT_EQ(StoreAchievements::GetProgress(SkeletonCreature::kBossAchievementRow), kill) << "once a death";
        EXPECT_EQ(StoreAchievements::IsAchieved(SkeletonCreature::kBossAchievement), kill >= 10) << kill;
    }
}

TEST_F(SkeletonTest, RandomKindsFollowTheChances)
{
    struct Case
    {
        const char* shielder;
        const char* builder;
        const char* expected;
    };
    // Chances of 0 and 100 take the luck out of the draw: the kind is certain, and five draws in a
    // row must all agree. With both at 0 the ordinary skeleton remains.
    const Case cases[] = {{"0", "0", "skeleton"}, {"100", "0", "skeleton_shielder"}, {"0", "100", "skeleton_builder"}};
    for (const Case& c : cases)
    {
        TiXmlDocument document;
        document.Parse((std::string(R"(<spawn name="skeleton"><params><shielder_chance value=")") + c.shielder +
                        R"("/><builder_chance value=")" + c.builder + R"("/></params></spawn>)")
                           .c_str());
        SkeletonCreature::LoadSpawnParams(document.RootElement());
        for (int i = 0; i < 5; ++i)
        {
            SkeletonCreature* made = SkeletonCreature::SpawnRandomSkeleton(vec2i(3, 7));
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(std::string(made->GetCreatureName().ToString().c_str()), c.expected);
        }
    }
    // The waves make their "skeleton" entries through the same choice.
    ASSERT_NE(MonstersWaves::GetServices().spawnSkeleton, nullptr);
    // The cast accepts whichever kind comes out, because the point is that the waves' hook is
    // installed and gives a skeleton.
    EXPECT_NE(dynamic_cast<SkeletonCreature*>(MonstersWaves::GetServices().spawnSkeleton(vec2i(4, 7))), nullptr);
}

TEST_F(SkeletonTest, ANightPassRaisesOneSkeletonPerDwarfAtTheNearestBones)
{
    // Ten bone blocks in the ground row; the start is at column 0.
    Ground("##########BBBBBBBBBB##########");
    // Moves the start to the right edge, and has to follow Ground, which sets it to column 0. Of
    // the bones in columns 10 to 19, column 19 is now the nearest, 10 cells away, so three
    // skeletons rise at 19, 18 and 17.
    world.SetStartCell(CellPos{29, 8});
    s_living = 3;
    EXPECT_EQ(SkeletonCreature::SpawnPass(), 3);
    std::vector<int32_t> columns;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* skeleton = dynamic_cast<SkeletonCreature*>(creature))
        {
            columns.push_back(skeleton->GetCell().x);
            EXPECT_EQ(skeleton->GetActivity(), SkeletonCreature::kActivityRising);
            EXPECT_FALSE(skeleton->Collides());
        }
    EXPECT_EQ(columns, (std::vector<int32_t>{19, 18, 17})) << "nearest the start first";
    EXPECT_EQ(s_messages.back(), "3 skeletons spawned.");
    EXPECT_FALSE(SkeletonCreature::IsArmed());

    // Without bones nothing rises, the line says so, and the pass disarms all the same.
    Ground(std::string(30, '#'));
    // Armed by hand, so that the check at the end shows the pass itself taking the flag away even
    // when it raises nobody.
    SkeletonCreature::SetArmed(true);
    EXPECT_EQ(SkeletonCreature::SpawnPass(), 0);
    EXPECT_EQ(s_messages.back(), "No skeletons spawned.");
    EXPECT_FALSE(SkeletonCreature::IsArmed());
}

TEST_F(SkeletonTest, SkeletonsRiseOutOfAPileInTheGroundAndStandInItsCellAlive)
{
    // A pile of bones that does not block, in the ground row with rock below it: the night's
    // skeleton (falling off while it rises) and a sentry's replacement (falling on) both end up
    // standing in the pile's cell, out of the ground and alive.
    // The rise measures the game's cells of 60 units.
    Config::Instance()->blocksize = 60;
    // Each round paints its own ground and raises one skeleton, first by the night pass, with one
    // living dwarf, and then as a sentry's replacement. Both must end in the same cell, although
    // only the second has gravity while it rises.
    for (const bool rebirth : {false, true})
    {
        Ground(std::string(12, '#') + "P" + std::string(17, '#'));
        ASSERT_EQ(world.GetCellSize(), 60);
        // Keeps the phase at night so that the risen skeleton is not sent home by day while its
        // rise is being stepped.
        world.SetDayPhase(SkeletonCreature::kPhaseNight);
        SkeletonCreature::ResetSpecies();
        if (rebirth)
            SkeletonCreature::RaiseFromBones(false);
        else
            EXPECT_EQ(SkeletonCreature::SpawnPass(), 1);
        SkeletonCreature* risen = nullptr;
        for (Creature* creature : MonstersManager::Instance()->GetCreatures())
            if (auto* skeleton = dynamic_cast<SkeletonCreature*>(creature); skeleton && !skeleton->IsDestroyed())
                risen = skeleton;
        ASSERT_NE(risen, nullptr);
        EXPECT_EQ(risen->HasGravity(), rebirth) << "a replacement keeps falling while it rises";
        // 60 frames of 0.05 are three seconds, enough for the rise to end, as the check that the
        // activity is no longer rising confirms.
        for (int frame = 0; frame < 60; ++frame)
            risen->Update(0.05f);
        EXPECT_FALSE(risen->IsDead()) << (rebirth ? "replacement" : "night");
        // Row 8 is the ground row: the skeleton stands in the pile's own cell with the rock of row
        // 9 under it, not on top of the ground in row 7.
        EXPECT_EQ(risen->GetCell(), vec2i(12, 8)) << (rebirth ? "replacement" : "night");
        EXPECT_NE(risen->GetActivity(), SkeletonCreature::kActivityRising);
        GameObject::Destroy(risen);
        m_objects->FlushPending();
    }
}

TEST_F(SkeletonTest, TheNightArmsOnlyInItsFirstSecondAndASpawnTimeOfZeroGivesOnePassANight)
{
    Ground("##########BBBBBBBBBB##########");
    // Static so that the lambda can read it without a capture, and so that the test can move the
    // clock between updates.
    static float s_inPhase = 0.0f;
    SkeletonCreature::GetServices().timeInDayPhase = [] { return s_inPhase; };
    TiXmlDocument document;
    document.Parse(R"(<spawn name="skeleton"><params><spawn_time value="0"/></params></spawn>)");
    SkeletonCreature::LoadSpawnParams(document.RootElement());
    const auto count = [] { return MonstersManager::Instance()->GetCreatures().size(); };

    // A game loaded later in the night does not arm.
    world.SetDayPhase(SkeletonCreature::kPhaseNight);
    // Five seconds into the phase is past the first second in which the night arms, so nothing may
    // rise even though the bones are there.
    s_inPhase = 5.0f;
    SkeletonCreature::UpdateSpawning(0.1f);
    EXPECT_EQ(count(), 0u);
    // Day: nothing.
    world.SetDayPhase(SkeletonCreature::kPhaseDay);
    SkeletonCreature::UpdateSpawning(0.1f);
    EXPECT_EQ(count(), 0u);
    // The first second of the night: one pass, and no more that night.
    world.SetDayPhase(SkeletonCreature::kPhaseNight);
    s_inPhase = 0.2f;
    // The clock stays at 0.2 through all five updates, so the arming window never closes. That
    // only one skeleton rises is due to the limit of one pass a night.
    for (int i = 0; i < 5; ++i)
        SkeletonCreature::UpdateSpawning(0.1f);
    EXPECT_EQ(count(), 1u);
    // The next night spawns again.
    world.SetDayPhase(SkeletonCreature::kPhaseDay);
    // One update during the day is needed between the nights; it lets the spawning see the phase
    // change, after which the next night may arm again.
    SkeletonCreature::UpdateSpawning(0.1f);
    world.SetDayPhase(SkeletonCreature::kPhaseNight);
    SkeletonCreature::UpdateSpawning(0.1f);
    EXPECT_EQ(count(), 2u);
}

TEST_F(SkeletonTest, WithASpawnTimeTheArmedTimerRunsAtNight)
{
    Ground("##########BBBBBBBBBB##########");
    SkeletonCreature::GetServices().timeInDayPhase = [] { return 0.5f; };
    TiXmlDocument document;
    document.Parse(R"(<spawn name="skeleton"><params><spawn_time value="3"/><reborn_max value="7"/></params></spawn>)");
    SkeletonCreature::LoadSpawnParams(document.RootElement());
    EXPECT_EQ(SkeletonCreature::GetRebornMax(), 7);
    world.SetDayPhase(SkeletonCreature::kPhaseNight);
    // The timer starts from the spawn time: 3 - 2 leaves 1, armed but not yet due. The second
    // update carries it past zero, which runs the pass, disarms and sets the timer back to the
    // full 3 without deducting the second it overran.
    SkeletonCreature::UpdateSpawning(2.0f);
    EXPECT_TRUE(SkeletonCreature::IsArmed());
    EXPECT_FLOAT_EQ(SkeletonCreature::GetSpawnTimer(), 1.0f);
    EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), 0u);
    SkeletonCreature::UpdateSpawning(2.0f);
    EXPECT_EQ(MonstersManager::Instance()->GetCreatures().size(), 1u);
    EXPECT_FLOAT_EQ(SkeletonCreature::GetSpawnTimer(), 3.0f);
    EXPECT_FALSE(SkeletonCreature::IsArmed());
}

TEST_F(SkeletonTest, TheRecordRoundTripsAndOlderLayoutsLoad)
{
    SkeletonCreature* skeleton = Make("skeleton", vec2i(6, 7));
    skeleton->SetFollowDistance(3);
    skeleton->AddBoneBuilt();
    skeleton->GoTo(vec2i(12, 7), true);
    testsupport::MemoryByteStream out;
    skeleton->SaveState(out);
    out.Rewind();
    // Starts without loaded parameters or a cell, so the values compared below must come from the
    // record.
    SkeletonCreature again(String("skeleton"), &world);
    ASSERT_TRUE(again.LoadState(out));
    EXPECT_EQ(again.GetFollowDistance(), 3);
    EXPECT_EQ(again.GetHomeCell(), vec2i(6, 7));
    EXPECT_EQ(again.GetTargetPoint(), vec2i(12, 7));
    EXPECT_EQ(again.GetBonesBuilt(), 1);
    EXPECT_EQ(again.GetMoveAnimation(), skeleton->GetMoveAnimation());

    // Older layouts: the head, then the monster's record written into the same stream (the
    // record keeps offsets within its stream).
    const auto ints = [](std::initializer_list<int32_t> values) {
        std::vector<uint8_t> bytes;
        for (int32_t v : values)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return bytes;
    };
    struct Case
    {
        int version;
        std::vector<uint8_t> head;
        vec2i home;
        int32_t bones;
    };
    // The skeleton's own fields, one byte and six numbers: the pair 4, 5 is the home cell and the
    // pair 8, 9 the target point, as the checks below read them back. The current layout and the
    // older one both start with them.
    std::vector<uint8_t> ownFields{1};
    for (int32_t v : {2, 0, 4, 5, 8, 9})
        for (uint8_t b : ints({v}))
            ownFields.push_back(b);
    std::vector<uint8_t> current = ownFields;
    // The current layout ends the skeleton's own fields with these two numbers; the last is the
    // count of bones built, expected as 6.
    for (uint8_t b : ints({42, 6}))
        current.push_back(b);
    const Case cases[] = {
        // The project's own files before the species: the plain mob's home cell, then the monster.
        {SaveVersion::kSkeletonRecords - 1, ints({8, 3}), vec2i(8, 3), 0},
        {SaveVersion::kSkeletonRecords, current, vec2i(4, 5), 6},
    };
    for (const Case& c : cases)
    {
        testsupport::MemoryByteStream written;
        for (uint8_t b : c.head)
            FileUtils::WriteRaw8(written, b);
        // The qualified call bypasses the skeleton's own SaveState and writes only the base
        // record. It goes into the stream that already holds the head, so its offsets are right
        // when the whole is loaded.
        skeleton->Monster::SaveState(written);
        std::vector<uint8_t> bytes = written.Bytes();
        // The version applies for as long as the scope object lives, so it covers both the full
        // load and the one that is cut short.
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(bytes);
        SkeletonCreature loaded(String("skeleton"), &world);
        ASSERT_TRUE(loaded.LoadState(in)) << c.version;
        EXPECT_EQ(loaded.GetHomeCell(), c.home) << c.version;
        EXPECT_EQ(loaded.GetBonesBuilt(), c.bones) << c.version;
        // Cut short, the record fails.
        bytes.resize(5);
        testsupport::MemoryByteStream shortIn(bytes);
        SkeletonCreature cut(String("skeleton"), &world);
        EXPECT_FALSE(cut.LoadState(shortIn)) << c.version;
    }
    // The layout of a version up to 188: the dig component's block (value, read byte, block,
    // saved byte, target) before the move animation, no bones below 164.
    std::vector<uint8_t> old = ownFields;
    for (uint8_t b : ints({0}))
        old.push_back(b);
    old.push_back(0);
    for (uint8_t b : ints({-1}))
        old.push_back(b);
    old.push_back(0);
    for (uint8_t b : ints({0, 0, 41}))
        old.push_back(b);
    // A file of the older layout at version 150 holds the dig component's block before the move
    // animation and no bones; its fields are read up to the creature's record (here missing).
    {
        FileUtils::LoadVersionScope scope(150);
        testsupport::MemoryByteStream in(old);
        SkeletonCreature loaded(String("skeleton"), &world);
        // The load fails because the creature's record is missing after the fields, but what was
        // read before that point stays in the object. The checks below use this to verify the
        // order of the old fields: a wrong size for the dig block would shift the move animation
        // away from 41.
        EXPECT_FALSE(loaded.LoadState(in));
        EXPECT_EQ(loaded.GetHomeCell(), vec2i(4, 5));
        EXPECT_EQ(loaded.GetTargetPoint(), vec2i(8, 9));
        EXPECT_EQ(loaded.GetMoveAnimation(), 41);
        EXPECT_EQ(loaded.GetBonesBuilt(), 0);
    }
}

TEST_F(SkeletonTest, TheSpawnStateRoundTripsAndOlderLayoutsLoad)
{
    SkeletonCreature::SetArmed(true);
    SkeletonCreature::SetSpawnTimer(12.5f);
    SkeletonCreature::SetRebornCount(4);
    testsupport::MemoryByteStream out;
    ASSERT_TRUE(SkeletonCreature::SaveSpawnState(out));
    // The size pins the layout: the nine bytes of the early form plus four for the rebirth count.
    // A new field would change it and needs a version of its own.
    EXPECT_EQ(out.Bytes().size(), 13u);
    out.Rewind();
    // Wipes the values just saved, so what is checked after the load can only have come from the
    // stream.
    SkeletonCreature::ResetSpecies();
    ASSERT_TRUE(SkeletonCreature::LoadSpawnState(out));
    EXPECT_TRUE(SkeletonCreature::IsArmed());
    EXPECT_FLOAT_EQ(SkeletonCreature::GetSpawnTimer(), 12.5f);
    EXPECT_EQ(SkeletonCreature::GetRebornCount(), 4);

    // Version 27 has no rebirth count; the project's own files before the species have no block.
    const std::vector<uint8_t> early{1, 0, 0, 0x40, 0x40, 0xFF, 0xFF, 0xFF, 0x7F};
    {
        SkeletonCreature::ResetSpecies();
        // Set after the reset and before the load. The early block has no rebirth count, and the 2
        // that is still there afterwards shows that loading leaves the count alone instead of
        // setting it to 0.
        SkeletonCreature::SetRebornCount(2);
        FileUtils::LoadVersionScope scope(SaveVersion::kSkeletonRebornCountAbove);
        testsupport::MemoryByteStream in(early);
        ASSERT_TRUE(SkeletonCreature::LoadSpawnState(in));
        EXPECT_FLOAT_EQ(SkeletonCreature::GetSpawnTimer(), 3.0f);
        EXPECT_EQ(SkeletonCreature::GetRebornCount(), 2);
    }
    {
        SkeletonCreature::ResetSpecies();
        FileUtils::LoadVersionScope scope(SaveVersion::kSkeletonRecordsMissing);
        // With this version an empty stream is a success, because no block is expected and nothing
        // is read; the state stays as the reset left it, unarmed.
        testsupport::MemoryByteStream in(std::vector<uint8_t>{});
        EXPECT_TRUE(SkeletonCreature::LoadSpawnState(in));
        EXPECT_FALSE(SkeletonCreature::IsArmed());
    }
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kSkeletonRecords);
        // The current version does expect a block, and three bytes end in the middle of the timer,
        // so the load has to report failure.
        testsupport::MemoryByteStream in(std::vector<uint8_t>{1, 0, 0});
        EXPECT_FALSE(SkeletonCreature::LoadSpawnState(in));
    }
}
} // namespace
