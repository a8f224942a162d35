// The zombie: its parameters and type codes, daylight by depth and cover, one fire a cell, the
// zombie meter's kills, its path tests, the protected goals, the strike choice, the kick, the
// tongue's hold and release, the throw sequence's messages and crashes, the crowd check in a pit,
// and its record with the older layouts.
#include "Source/Game/races/Zombie.h"
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
// The kinds separate the rules under test: "zombie_small" and "zombie_tall" differ in height, 30
// against 80, for the side step, and "zombie_guard" carries the flags of a post. Flags such as
// can_be_throwed have no value, since their presence is what counts.
constexpr const char* kZombieDefinitions = R"(
    <creature name="zombie"><params><ai value="zombie"/><healt value="80"/><height value="56"/>
        <width value="30"/><radius value="5"/><attack value="10"/><can_be_throwed/>
        <tour_distance value="3.4|5.6"/><can_save_others/></params></creature>
    <creature name="zombie_small"><params><ai value="zombie"/><healt value="80"/><height value="30"/>
        <width value="30"/><attack value="10"/><use_parachut value="false"/></params></creature>
    <creature name="zombie_guard"><params><ai value="zombie"/><healt value="80"/><height value="56"/>
        <width value="30"/><boost_guard/><day_not_kill/><hold_position/></params></creature>
    <creature name="zombie_tall"><params><ai value="zombie"/><healt value="80"/><height value="80"/>
        <width value="30"/></params></creature>)";

// An attackable creature of a given type (a dwarf, a pet, another zombie's stand-in).
class ZombieAttacker : public RecordingCreature
{
public:
    // The type code is overwritten after construction, so a plain creature passes for a dwarf, a
    // pet or a zombie wherever the code goes by type and not by class.
    explicit ZombieAttacker(int32_t type, World* world) : RecordingCreature(String("plain"), world)
    {
        SetTypeCode(type);
    }
};

float s_zombiePhaseTime = 10.0f;

class ZombieTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint({"..........", "..........", "..........", "..........", "..........", "##########", "##########",
               "##########", "##########", "##########"});
        world.SetHorizonRow(5);
        world.SetStartCell(CellPos{0, 4});
        CurrentWorld = &world;
        Creatures(std::string(kZombieDefinitions) + R"(<creature name="plain"><params><healt value="50"/>
            <height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
        MonstersManager::Instance();
        s_zombiePhaseTime = 10.0f;
        Zombie::GetServices().timeInDayPhase = [] { return s_zombiePhaseTime; };
    }
    void TearDown() override
    {
        Zombie::GetServices() = Zombie::Services();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Creates the zombie directly, without the creature registry; tests about neighbours use
    // Registered instead. The constructor gets the name of the kind, LoadParams then reads its
    // definition, and the flush moves the new object out of the pending list.
    Zombie* MakeZombie(const char* kind, const vec2i& cell)
    {
        auto* zombie = new Zombie(String(kind), &world);
        zombie->LoadParams();
        zombie->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return zombie;
    }
    // A zombie made by the creature registry, which lists it.
    Zombie* Registered(const vec2i& cell)
    {
        auto* zombie =
            dynamic_cast<Zombie*>(MonstersManager::Instance()->CreateCreature(String("zombie"), cell, false, nullptr));
        m_objects->FlushPending();
        return zombie;
    }
    // A fake animation at the number of the zombie.
    FakeAnimation* Give(Zombie& zombie, int32_t number)
    {
        // The zombie's slot takes the reference and keeps the animation alive; the raw pointer
        // goes back to the test so that it can set finished by hand. It is good as long as the
        // slot is not filled again.
        auto* animation = new FakeAnimation();
        zombie.GetAnimations()[static_cast<size_t>(number)] = Ref<IAnimation>(animation);
        return animation;
    }
};

TEST_F(ZombieTest, ParametersAreFlagsByPresenceAndTheGuardReportsItsOwnType)
{
    const Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    EXPECT_EQ(zombie->GetType(), Zombie::kTypeZombie);
    EXPECT_TRUE(zombie->CanBeThrown());
    EXPECT_TRUE(zombie->CanSaveOthers());
    EXPECT_FALSE(zombie->DayNotKill());
    EXPECT_FLOAT_EQ(zombie->GetTourDistance().x, 3.4f);
    EXPECT_FLOAT_EQ(zombie->GetTourDistance().y, 5.6f);
    // Without any move animation it walks with "move".
    EXPECT_EQ(zombie->GetWalkAnimation(), AI::kAnimMove);

    const Zombie* guard = MakeZombie("zombie_guard", vec2i(4, 4));
    EXPECT_EQ(guard->GetType(), Zombie::kTypeGuardZombie);
    EXPECT_TRUE(guard->DayNotKill());
    EXPECT_TRUE(guard->HoldsPosition());
    // A flag is on whatever its value says.
    EXPECT_TRUE(MakeZombie("zombie_small", vec2i(6, 4))->UsesParachute());
}

TEST_F(ZombieTest, DaylightReachesTheSurfaceButNotTheDeepOrTheCovered)
{
    world.SetDayPhase(Zombie::kPhaseDay);
    struct Case
    {
        const char* what;
        int32_t row;
        bool covered;
        bool burns;
    };
    // With the horizon at row 5 the limit lies between row 7 = 5 + 2, which still burns, and row 8
    // = 5 + 3, which does not. The covered case stands at row 4, where depth would let the light
    // in, so the third-layer block alone decides.
    const Case cases[] = {
        {"on the surface", 4, false, true},
        {"two rows below the horizon", 7, false, true},
        {"three rows below the horizon", 8, false, false},
        {"under a third-layer block", 4, true, false},
    };
    int32_t column = 1;
    for (const Case& c : cases)
    {
        const vec2i cell(column, c.row);
        column += 2;
        world.GetCell(cell.x, cell.y)->third = c.covered ? static_cast<int16_t>(Index("rock")) : -1;
        Zombie* zombie = MakeZombie("zombie", cell);
        zombie->BurnInDaylight();
        EXPECT_EQ(zombie->IsBurning(), c.burns) << c.what;
    }
}

TEST_F(ZombieTest, TheMorningBurnsAfterThePersonalDelayAndTheFadesEndItsLife)
{
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    world.SetDayPhase(Zombie::kPhaseDawnEnd);
    // The two times lie on either side of the zombie's own delay, -1 before it and 3.5 after it,
    // so the test need not know the delay itself.
    s_zombiePhaseTime = -1.0f;
    zombie->Update(0.1f);
    EXPECT_FALSE(zombie->IsBurning()) << "before its delay";
    s_zombiePhaseTime = 3.5f;
    zombie->Update(0.1f);
    EXPECT_TRUE(zombie->IsBurning());
    // Eighty steps of 0.1 s allow 8 s, more than the fades need, and the loop stops at death so
    // that a dead zombie is not updated further.
    for (int i = 0; i < 80 && !zombie->IsDead(); ++i)
        zombie->Update(0.1f);
    EXPECT_TRUE(zombie->IsDead()) << "the fades last about 5 s";

    Zombie* guard = MakeZombie("zombie_guard", vec2i(5, 4));
    guard->BurnInDaylight();
    EXPECT_FALSE(guard->IsBurning()) << "day_not_kill";
}

TEST_F(ZombieTest, TwoBurningZombiesInACellShowOneFire)
{
    // Made through the registry because the question about neighbours is answered from its list.
    // Two share cell (2, 4), and the third stands four columns away.
    Zombie* first = Registered(vec2i(2, 4));
    Zombie* second = Registered(vec2i(2, 4));
    Zombie* apart = Registered(vec2i(6, 4));
    ASSERT_TRUE(first && second && apart);
    EXPECT_FALSE(second->AnotherBurnsInCell());
    first->StartBurning();
    EXPECT_TRUE(second->AnotherBurnsInCell());
    EXPECT_FALSE(apart->AnotherBurnsInCell());
}

TEST_F(ZombieTest, OnlyTheColonysKillsAtNightFeedTheMeter)
{
    struct Case
    {
        const char* what;
        int32_t attackerType;
        int32_t phase;
        bool feeds;
    };
    // The attacker's type and the phase both have to fit: the zombie attacker fails at night and
    // the dwarf fails by day. Type 0 means no attacker, passed as a null pointer, so a death by
    // fire must be handled without one.
    const Case cases[] = {
        {"a dwarf at night", Zombie::kTypeDwarf, Zombie::kPhaseNight, true},
        {"a pet at the end of dusk", Zombie::kTypePet, Zombie::kPhaseDuskEnd, true},
        {"a dwarf by day", Zombie::kTypeDwarf, Zombie::kPhaseDay, false},
        {"another zombie at night", Zombie::kTypeZombie, Zombie::kPhaseNight, false},
        {"fire at night", 0, Zombie::kPhaseNight, false},
    };
    for (const Case& c : cases)
    {
        world.SetDayPhase(c.phase);
        Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
        ZombieAttacker* attacker = c.attackerType ? new ZombieAttacker(c.attackerType, &world) : nullptr;
        // 1000 is far above the 80 health, so one blow kills. The phase is set before it, since
        // the kill is judged at that moment.
        zombie->ApplyDamage(attacker, 1000.0f, 0);
        EXPECT_EQ(zombie->FeedsZombieMeter(), c.feeds) << c.what;
    }
}

TEST_F(ZombieTest, ATallZombieAlongARowRefusesASideStepUnderABlockedCell)
{
    // Row 3 has a rock above column 5; the zombie walks along row 4.
    world.GetCell(5, 3)->front = Index("rock");
    for (const char* kind : {"zombie_tall", "zombie_small"})
    {
        Zombie* zombie = MakeZombie(kind, vec2i(4, 4));
        AI::SearchNode node;
        node.node = vec2i(4, 4);
        const vec2i parent(3, 4);
        // The node keeps a pointer to its parent cell, not a copy, so parent and above have to
        // live as long as the node uses them.
        node.parent = &parent;
        // The node is prepared before the first question about a move. From (3, 4) over (4, 4) to
        // (5, 4) is a walk along the row, so the tall zombie needs the cell above column 5 free as
        // well; coming from (4, 3) it does not.
        zombie->PrepareSearchNode(node);
        const bool tall = std::string(kind) == "zombie_tall";
        EXPECT_EQ(zombie->CanMoveBetween(vec2i(5, 4), node), !tall) << kind;
        // Entering the cell from above, the tall zombie's rule does not apply.
        const vec2i above(4, 3);
        node.parent = &above;
        EXPECT_TRUE(zombie->CanMoveBetween(vec2i(5, 4), node)) << kind;
    }
}

TEST_F(ZombieTest, WithTheMarkedPassAZombieEntersBuiltCellsAndMarkedPassages)
{
    struct Case
    {
        const char* what;
        uint32_t blockFlags;
        uint16_t cellFlags;
        bool flag;
        bool enters;
    };
    const uint16_t built = Zombie::kBuiltFlag;
    const uint32_t marked = BlockType::kFlagMarkedPassage;
    // The pass alone opens nothing: the plain rock stays shut with it. It works together with the
    // built flag of the cell or the marked flag of the block, and both are also tried without the
    // pass.
    const Case cases[] = {
        {"a rock", 0, 0, true, false},
        {"a rock the colony built, with the pass", 0, built, true, true},
        {"a rock the colony built, without it", 0, built, false, false},
        {"a marked passage, with the pass", marked, 0, true, true},
        {"a marked passage, without it", marked, 0, false, false},
    };
    // The rock at (5, 4) stands on the ground of row 5.
    world.GetCell(5, 4)->front = Index("rock");
    BlockType* rock = world.GetFrontBlock(5, 4);
    ASSERT_NE(rock, nullptr);
    Zombie* zombie = MakeZombie("zombie", vec2i(4, 4));
    RecordingCreature* plain = Make("plain", vec2i(3, 4));
    for (const Case& c : cases)
    {
        WorldCell* cell = world.GetCell(5, 4);
        // Clears the built bit before setting this case's bits, so nothing remains from the case
        // before and the other bits of the cell are kept.
        cell->flags = static_cast<uint16_t>((cell->flags & ~built) | c.cellFlags);
        rock->flags = c.blockFlags;
        EXPECT_EQ(zombie->IsPassableBlock(5, 4, c.flag, rock), c.enters) << c.what;
        EXPECT_EQ(zombie->CanEnterCell(5, 4, c.flag, false), c.enters) << c.what;
        EXPECT_FALSE(plain->CanEnterCell(5, 4, c.flag, false)) << "other creatures keep the plain rule: " << c.what;
    }
    // The flags sit on the block type, which the rock cells share, so the value is put back for
    // whatever uses the type next.
    rock->flags = 0;
}

TEST_F(ZombieTest, APathEndsWhereverTheZombieCanStandWhateverTheWater)
{
    struct Case
    {
        const char* what;
        vec2i cell;
        bool rock;
        uint8_t water;
        bool unfit;
        bool unfitForOthers;
    };
    // The full cell is the case that separates the zombie from other creatures: 0x1F of water
    // makes it unfit for them and not for the zombie. Air and rock stay unfit for both.
    const Case cases[] = {
        {"an open cell on the ground", vec2i(5, 4), false, 0, false, false},
        {"the same cell full of water", vec2i(5, 4), false, 0x1F, false, true},
        {"a cell in the air", vec2i(5, 1), false, 0, true, true},
        {"a rock on the ground", vec2i(5, 4), true, 0, true, true},
    };
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    RecordingCreature* plain = Make("plain", vec2i(3, 4));
    for (const Case& c : cases)
    {
        WorldCell* cell = world.GetCell(c.cell.x, c.cell.y);
        cell->front = static_cast<int16_t>(c.rock ? Index("rock") : -1);
        cell->water = c.water;
        EXPECT_EQ(zombie->IsUnfitPathEnd(c.cell), c.unfit) << c.what;
        EXPECT_EQ(plain->IsUnfitPathEnd(c.cell), c.unfitForOthers) << "other creatures keep the water rule: " << c.what;
        cell->front = -1;
        cell->water = 0;
    }
}

TEST_F(ZombieTest, DropsAddPathCostsOnlyWithoutTheParachute)
{
    EXPECT_TRUE(MakeZombie("zombie", vec2i(2, 4))->UsesAirCost());
    EXPECT_FALSE(MakeZombie("zombie_small", vec2i(3, 4))->UsesAirCost());
}

TEST_F(ZombieTest, BeginnerProtectionMovesGoalsOutOfTheRadius)
{
    Config::Instance()->playerdefencelevel = 5;
    Config::Instance()->playerdefenceradius = 3;
    Zombie::GetServices().colonyLevel = [] { return 1; };
    const Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    // A goal in the open, one in a corner and one at the edge: the last two leave fewer directions
    // to move, and the result must still be a free cell.
    for (const vec2i goal : {vec2i(5, 4), vec2i(0, 0), vec2i(9, 2)})
    {
        const vec2i moved = zombie->MoveOutOfProtection(goal, 3);
        const int64_t dx = moved.x - goal.x;
        const int64_t dy = moved.y - goal.y;
        // Compared as squares, so no root is needed: 3 cells give 9. From (5, 4) a move to (2, 4)
        // has dx = -3 and just passes, while a move to (3, 4) gives 4 and fails.
        EXPECT_GE(dx * dx + dy * dy, 9) << goal.x << "," << goal.y;
        EXPECT_FALSE(world.IsCellBlockedAt(moved.x, moved.y));
    }
    Zombie::GetServices().colonyLevel = [] { return 6; };
    EXPECT_FALSE(Zombie::BeginnerProtection()) << "past the beginner level";
}

TEST_F(ZombieTest, WithoutGoalsTheZombieWandersAndAnEndedWalkLeavesItIdle)
{
    world.SetDayPhase(Zombie::kPhaseNight);
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    zombie->SetOnGround(true);
    zombie->SetRepathDelay(1.0f);
    zombie->SearchGoal();
    EXPECT_EQ(zombie->GetActivity(), Activities::kActivityNone) << "the search waits for its delay";
    zombie->SetRepathDelay(0.0f);
    zombie->SearchGoal();
    EXPECT_EQ(zombie->GetActivity(), Activities::kActivityWander);
    EXPECT_EQ(zombie->GetState(), Activities::kStateWaitingForPath);
    // Puts the zombie at the end of its walk without a path. An update of 0 s passes no time, so
    // the change back to idle comes from the state alone.
    zombie->SetStateRaw(Activities::kStateArrived);
    zombie->Update(0.0f);
    EXPECT_EQ(zombie->GetActivity(), Activities::kActivityNone);
    EXPECT_EQ(zombie->GetState(), Activities::kStateStanding);

    Zombie* guard = MakeZombie("zombie_guard", vec2i(6, 4));
    guard->SetOnGround(true);
    guard->SearchGoal();
    EXPECT_EQ(guard->GetActivity(), Activities::kActivityNone) << "a guard only stands";
}

TEST_F(ZombieTest, TheStrikeChoiceFollowsTheDefinedAnimations)
{
    // No special strike is defined for this zombie, so the choice must fall back to the plain
    // action; 50 draws make a stray choice visible.
    Zombie* plain = MakeZombie("zombie", vec2i(2, 4));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(plain->ChooseAttackAnimation(), Zombie::kAnimAction);

    Zombie* full = MakeZombie("zombie", vec2i(4, 4));
    Give(*full, Zombie::kAnimCatchFalse);
    Give(*full, Zombie::kAnimCatchTrue);
    Give(*full, Zombie::kAnimSuperAttack);
    std::vector<int32_t> seen;
    for (int i = 0; i < 400; ++i)
    {
        const int32_t choice = full->ChooseAttackAnimation();
        if (std::find(seen.begin(), seen.end(), choice) == seen.end())
            seen.push_back(choice);
    }
    // Sorting makes the order of appearance irrelevant. The expected list is in ascending order of
    // the animation numbers, so renumbering the constants means reordering it.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{Zombie::kAnimAction, Zombie::kAnimSuperAttack, Zombie::kAnimCatchTrue,
                                          Zombie::kAnimCatchFalse}));
}

TEST_F(ZombieTest, AKickThrowsAStandingZombieAndLeavesAMovingOneAlone)
{
    Zombie* kicker = MakeZombie("zombie", vec2i(2, 4));
    Zombie* standing = MakeZombie("zombie", vec2i(3, 4));
    kicker->SetFacing(1);
    kicker->SetAttackTarget(standing);
    standing->SetActivity(Activities::kActivityAttack);
    kicker->Strike();
    // The kicker faces 1, so the push across is +150; y grows downwards, so -500 is up.
    EXPECT_FLOAT_EQ(standing->GetPhysicsVelocity().x, 150.0f);
    EXPECT_FLOAT_EQ(standing->GetPhysicsVelocity().y, -500.0f);
    EXPECT_EQ(standing->GetActivity(), Activities::kActivityNone);
    EXPECT_LT(standing->GetHealth(), 80.0f);

    Zombie* moving = MakeZombie("zombie", vec2i(5, 4));
    // A vertical speed other than 0 counts as moving: the kick leaves the speed and all 80 health
    // as they were.
    moving->SetPhysicsVelocity(vec2f(0.0f, -20.0f));
    kicker->SetAttackTarget(moving);
    kicker->Strike();
    EXPECT_FLOAT_EQ(moving->GetPhysicsVelocity().y, -20.0f);
    EXPECT_FLOAT_EQ(moving->GetHealth(), 80.0f);
}

TEST_F(ZombieTest, TheTongueHoldsADwarfBitesItAndLetsItGo)
{
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    zombie->SetFacing(1);
    FakeAnimation* catchTrue = Give(*zombie, Zombie::kAnimCatchTrue);
    FakeAnimation* catchIdle = Give(*zombie, Zombie::kAnimCatchIdle);
    Give(*zombie, AI::kAnimStop);
    // The dwarf's parameters, health and place are set by hand. Registering it with EnemyManager
    // lets the tongue find it; it stands 60 away on the side the zombie faces.
    auto* dwarf = new ZombieAttacker(Zombie::kTypeDwarf, &world);
    dwarf->LoadParams();
    dwarf->SetHealth(100.0f);
    dwarf->SetMaxHealth(100.0f);
    dwarf->PlaceAtPoint(vec2f(zombie->GetPosition().x + 60.0f, zombie->GetPosition().y));
    m_objects->FlushPending();
    EnemyManager::Instance()->Register(dwarf);

    // Strike acts by the current animation, so the catch animation must be set first.
    zombie->SetAnimation(Zombie::kAnimCatchTrue);
    zombie->Strike();
    EXPECT_EQ(zombie->GetCaught(), dwarf);
    EXPECT_EQ(zombie->GetState(), Zombie::kHolding);
    EXPECT_EQ(zombie->GetActivity(), Zombie::kHolding);

    // The catch animation has to end before the hold proper begins: the next event changes to the
    // idle hold and draws its length between 10 and 20 s.
    catchTrue->finished = true;
    zombie->OnAnimationEvent(0.0f);
    EXPECT_EQ(zombie->GetAnimationIndex(), Zombie::kAnimCatchIdle);
    EXPECT_GE(zombie->GetHoldTimer(), 10.0f);
    EXPECT_LE(zombie->GetHoldTimer(), 20.0f);
    (void)catchIdle;

    // Shortens the drawn hold to a known one: three steps of 1 s go past 2.5 s, and the fourth
    // runs after the release and must not bite again. Two bites of 3 take the health from 100 to
    // 94.
    zombie->SetHoldTimer(2.5f);
    for (int i = 0; i < 4; ++i)
        zombie->OnAnimationEvent(1.0f);
    // Bites at 0 s and 1 s of 0.3 x 10 each before the hold ran out.
    EXPECT_NEAR(dwarf->GetHealth(), 94.0f, 0.01f);
    EXPECT_EQ(zombie->GetCaught(), nullptr);
    EXPECT_EQ(zombie->GetState(), Activities::kStateStanding);
    EnemyManager::Instance()->Unregister(dwarf);
}

// The holding state does not promise a captive: GetCaught may be null while the state is kHolding,
// and code that works on the hold has to allow for it.
TEST_F(ZombieTest, ACatchThatFindsNoDwarfStillHolds)
{
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    Give(*zombie, Zombie::kAnimCatchTrue);
    zombie->SetAnimation(Zombie::kAnimCatchTrue);
    zombie->Strike();
    EXPECT_EQ(zombie->GetCaught(), nullptr);
    EXPECT_EQ(zombie->GetState(), Zombie::kHolding);
}

TEST_F(ZombieTest, TheGiantsMessagesCarryThrowAndReleaseTheZombie)
{
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    zombie->SetFacing(1);
    // The number sent with the message is the facing, here -1, which turns the zombie round from
    // 1.
    zombie->OnMessage(String("catch_by_giant"), SimpleVariant(static_cast<int32_t>(-1)));
    EXPECT_EQ(zombie->GetActivity(), Zombie::kCarried);
    EXPECT_EQ(zombie->GetState(), Zombie::kCarried);
    EXPECT_EQ(zombie->GetFacing(), -1);

    // 7 is no facing, so -1 stays and also gives the sign of the throw: between 400 and 500
    // towards lower x, and 500 up.
    zombie->OnMessage(String("throw_by_giant"), SimpleVariant(static_cast<int32_t>(7)));
    EXPECT_EQ(zombie->GetState(), Zombie::kStateThrown);
    EXPECT_EQ(zombie->GetFacing(), -1) << "a facing other than -1 or 1 keeps the current one";
    EXPECT_LE(zombie->GetPhysicsVelocity().x, -400.0f);
    EXPECT_GE(zombie->GetPhysicsVelocity().x, -500.0f);
    EXPECT_FLOAT_EQ(zombie->GetPhysicsVelocity().y, -500.0f);

    // Both messages end the hold in the same way. Each round catches the zombie anew, the first
    // time out of its flight, and switches collision off so that its return can be seen.
    for (const char* release : {"cancel_catch", "catch_by_rider_free"})
    {
        zombie->OnMessage(String("catch_by_giant"), SimpleVariant(static_cast<int32_t>(1)));
        zombie->SetCollides(false);
        zombie->OnMessage(String(release), SimpleVariant(static_cast<int32_t>(1)));
        EXPECT_EQ(zombie->GetActivity(), Activities::kActivityNone) << release;
        EXPECT_EQ(zombie->GetState(), Activities::kStateStanding) << release;
        EXPECT_TRUE(zombie->Collides()) << release;
    }
}

TEST_F(ZombieTest, TheCrashChanceGrowsWithTheDistanceFromHome)
{
    // The values agree with distance / 900 held between 0.3 and 0.7: 450 gives 0.5, 100 would give
    // 0.11 and is raised to 0.3, and 5000 would give 5.6 and is cut to 0.7.
    const std::pair<int64_t, float> cases[] = {{0, 0.3f}, {100, 0.3f}, {450, 0.5f}, {900, 0.7f}, {5000, 0.7f}};
    for (const auto& [distance, chance] : cases)
        EXPECT_FLOAT_EQ(Zombie::CrashChance(distance), chance) << distance;
}

TEST_F(ZombieTest, AWallCrashBreaksTheBlockInFrontAndTheZombieGetsUp)
{
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    for (int32_t number : {Zombie::kAnimThrowIdle, Zombie::kAnimClashWall, Zombie::kAnimClashGround, Zombie::kAnimGetUp,
                           Zombie::kAnimCatched})
        Give(*zombie, number);
    zombie->OnMessage(String("catch_by_giant"), SimpleVariant(static_cast<int32_t>(1)));
    zombie->OnMessage(String("throw_by_giant"), SimpleVariant(static_cast<int32_t>(1)));
    // The flight stands still at once: a wall.
    zombie->OnAnimationEvent(0.0f);
    // It takes two events to tell: the second compares the place with that of the first. Neither
    // coordinate has changed, which is read as a wall.
    zombie->OnAnimationEvent(0.0f);
    EXPECT_EQ(zombie->GetState(), Zombie::kStateCrashed);
    EXPECT_EQ(zombie->GetAnimationIndex(), Zombie::kAnimClashWall);
    // Each finished animation leads to the next: wall, ground, getting up, then idle. The cast
    // holds because the slots asked for here were filled by Give. The ground flag is set before
    // each event since no physics step runs.
    for (int32_t number : {Zombie::kAnimClashWall, Zombie::kAnimClashGround, Zombie::kAnimGetUp})
    {
        static_cast<FakeAnimation*>(zombie->GetAnimation(number))->finished = true;
        zombie->SetOnGround(true);
        zombie->OnAnimationEvent(0.0f);
    }
    EXPECT_EQ(zombie->GetActivity(), Activities::kActivityNone);
    EXPECT_EQ(zombie->GetState(), Activities::kStateStanding);
}

TEST_F(ZombieTest, AGroundCrashBreaksOnlyABuiltCellBelow)
{
    for (const bool built : {false, true})
    {
        int32_t broken = 0;
        // Whether a crash breaks the cell is a matter of chance, hence 40 tries. At the lowest
        // CrashChance of 0.3 a built cell would survive all of them with a chance of 0.7^40, less
        // than one in a million.
        for (int i = 0; i < 40; ++i)
        {
            // A broken cell is left empty, so the rock and its flag are set again for each try.
            world.GetCell(4, 5)->front = Index("rock");
            world.GetCell(4, 5)->flags = built ? Zombie::kBuiltFlag : 0;
            Zombie* zombie = MakeZombie("zombie", vec2i(4, 4));
            Give(*zombie, Zombie::kAnimThrowIdle);
            Give(*zombie, Zombie::kAnimClashGround);
            zombie->OnMessage(String("catch_by_giant"), SimpleVariant(static_cast<int32_t>(1)));
            zombie->OnMessage(String("throw_by_giant"), SimpleVariant(static_cast<int32_t>(1)));
            // The flight moves sideways but no longer falls: the ground.
            zombie->OnAnimationEvent(0.0f);
            // A shift of 1 sideways at the same height is neither standing still nor falling, so
            // the crash is taken for the ground and not for a wall.
            zombie->PlaceAtPoint(vec2f(zombie->GetPosition().x + 1.0f, zombie->GetPosition().y));
            zombie->OnAnimationEvent(0.0f);
            EXPECT_EQ(zombie->GetAnimationIndex(), Zombie::kAnimClashGround);
            broken += world.GetCell(4, 5)->front == -1 ? 1 : 0;
        }
        EXPECT_EQ(broken > 0, built) << broken;
    }
}

TEST_F(ZombieTest, ACrowdInASmallPitStartsKicking)
{
    // A pit of two cells in the ground, and an open field.
    Paint({"..........", "..........", "..........", "..........", "..........", "###..#####", "##########",
           "##########"});
    world.SetHorizonRow(5);
    std::vector<Zombie*> pit;
    for (int i = 0; i < 3; ++i)
    {
        // All three share one cell of the pit, columns 3 and 4 of row 5, and come from the
        // registry so that the crowd check can count them.
        pit.push_back(Registered(vec2i(3, 5)));
        ASSERT_TRUE(pit.back());
    }
    EXPECT_TRUE(pit[0]->IsInSmallPit());
    pit[0]->CheckCrowd();
    EXPECT_EQ(pit[0]->GetState(), Activities::kStateAttacking);
    EXPECT_NE(pit[0]->GetAttackTarget(), pit[0]);

    Zombie* field = MakeZombie("zombie", vec2i(7, 2));
    EXPECT_FALSE(field->IsInSmallPit()) << "the open air is no pit";
}

// ---- The record ----

TEST_F(ZombieTest, TheRecordKeepsItsColoursAndSavesTheSameBytesAgain)
{
    Zombie* zombie = MakeZombie("zombie", vec2i(2, 4));
    // The colours differ from each other and from the default 0xFF000000, so a swap or a missed
    // read would show.
    zombie->SetColours(0xFF102030u, 0xFF405060u);
    testsupport::MemoryByteStream first;
    zombie->SaveState(first);
    first.Rewind();
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    Zombie* loaded = MakeZombie("zombie", vec2i(5, 4));
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(loaded->GetColourA(), 0xFF102030u);
    EXPECT_EQ(loaded->GetColourB(), 0xFF405060u);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    second.Rewind();
    Zombie* again = MakeZombie("zombie", vec2i(7, 4));
    ASSERT_TRUE(again->LoadState(second));
    testsupport::MemoryByteStream third;
    again->SaveState(third);
    // The second and third streams both come from loaded zombies. These were made in different
    // cells, so a saved value that the load did not take over would make the bytes differ.
    EXPECT_EQ(third.Bytes(), second.Bytes());
}

TEST_F(ZombieTest, OlderRecordLayoutsAreReadAtTheirVersions)
{
    // Writes each value as four bytes, lowest first: 0x405060 becomes 60 50 40 00. The shift works
    // on the unsigned form, so -1 gives four bytes of FF.
    const auto ints = [](std::vector<uint8_t>& out, std::initializer_list<int32_t> values) {
        for (int32_t v : values)
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    const int32_t marker = 0x7FFFFFFF;
    // The versions whose creature record is the current one: the head, then the monster's record
    // written into the same stream (the record keeps offsets within its stream).
    Zombie* source = MakeZombie("zombie", vec2i(2, 4));
    struct Current
    {
        int32_t version;
        bool plainMob;
    };
    for (const Current& c :
         {Current{SaveVersion::kZombieRecords - 1, true}, Current{SaveVersion::kZombieRecords, false}})
    {
        std::vector<uint8_t> head;
        // One layout starts with two values and no colours, so the colours keep their default; the
        // other has colour B before colour A, then the marker.
        if (c.plainMob)
            ints(head, {8, 3});
        else
            ints(head, {static_cast<int32_t>(0xFF405060u), static_cast<int32_t>(0xFF102030u), marker});
        testsupport::MemoryByteStream written;
        for (uint8_t b : head)
            FileUtils::WriteRaw8(written, b);
        // Names the base class so that the call skips Zombie's own SaveState; the head is already
        // written by hand above.
        source->Monster::SaveState(written);
        std::vector<uint8_t> bytes = written.Bytes();
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(bytes);
        Zombie* zombie = MakeZombie("zombie", vec2i(6, 4));
        ASSERT_TRUE(zombie->LoadState(in)) << c.version;
        EXPECT_EQ(zombie->GetColourB(), c.plainMob ? 0xFF000000u : 0xFF405060u) << c.version;
        // Six bytes end inside the second value of either head, which takes 8 or 12 bytes, so the
        // load has to fail there.
        bytes.resize(6);
        testsupport::MemoryByteStream shortIn(bytes);
        EXPECT_FALSE(MakeZombie("zombie", vec2i(7, 4))->LoadState(shortIn)) << c.version;
    }

    // The older heads: the dig component's block below 189 (value, read byte, block, saved byte,
    // target), the colours from 88 on as four values or one word; read up to the creature's record
    // (here missing, so the load fails with the head's fields taken).
    std::vector<uint8_t> dig;
    ints(dig, {0});
    dig.push_back(0);
    ints(dig, {-1});
    dig.push_back(0);
    ints(dig, {0, 0});
    struct Old
    {
        int32_t version;
        bool withDig;
        int32_t colourValues; // 0 none, 1 a word, 4 four values
    };
    // 87 is the last version without colours. After it the two forms take turns, so a single
    // version limit cannot tell them apart.
    const Old cases[] = {{87, true, 0}, {150, true, 4}, {200, false, 1}, {240, false, 4}, {260, false, 1}};
    for (const Old& c : cases)
    {
        std::vector<uint8_t> bytes;
        if (c.withDig)
            bytes = dig;
        // B comes first and A second, as in the newer head. As a word the first is 0xFF405060, as
        // four values 255, 64, 80, 96.
        for (const uint32_t rgb : {0x405060u, 0x102030u})
        {
            if (c.colourValues == 1)
                ints(bytes, {static_cast<int32_t>(0xFF000000u | rgb)});
            else if (c.colourValues == 4)
                ints(bytes, {255, static_cast<int32_t>((rgb >> 16) & 0xFFu), static_cast<int32_t>((rgb >> 8) & 0xFFu),
                             static_cast<int32_t>(rgb & 0xFFu)});
        }
        ints(bytes, {marker});
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(bytes);
        Zombie* zombie = MakeZombie("zombie", vec2i(6, 4));
        EXPECT_FALSE(zombie->LoadState(in)) << c.version;
        EXPECT_EQ(zombie->GetColourB(), c.colourValues ? 0xFF405060u : 0xFF000000u) << c.version;
        EXPECT_EQ(zombie->GetColourA(), c.colourValues ? 0xFF102030u : 0xFF000000u) << c.version;
        // The head must be used up exactly: version 150 has 18 bytes of dig block + 2 x 16 of
        // colours + 4 of marker = 54, version 200 has 2 x 4 + 4 = 12. A wrong layout would stop
        // elsewhere or take wrong colours.
        EXPECT_EQ(in.Position(), bytes.size()) << c.version;
    }
}
} // namespace
