// The mobs' distance attacks: the shooting band at its edges, a wall in the line, the approach and
// retreat searches and their ends, the early end of an approach, the missile with its size from
// the ammunition, and the launching form that launches whatever the mob's state.
#include "Source/Game/combat/DistanceBattleBehaviour.h"
#include "Source/Game/ai/PathRetreat.h"
#include "Source/Game/combat/DistanceBattleExBehaviour.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

using namespace creaturetest;

namespace
{
// Each test puts an armed mob on cell (2, 2) and a dwarf on a chosen cell, then reads the
// behaviour's decision from the mob's state, its path requests and the recorded launches. Armed
// builds and starts the pair; Positioned wipes the mob's state and asks for a single decision. The
// search ends are called directly on a path set by hand, so their outcome does not depend on a
// real search. The launching form is watched through these two globals, because its probe is
// created from configuration text and the test holds no pointer to it.
vec2f g_distanceAim(0.0f, 0.0f);
int g_distanceAims = 0;

// The last test names this class in its configuration text, so a call to SetTarget shows that the
// behaviour was created by name and launched at a point.
class DistanceAimProbe : public GameBehaviour, public IToolAction
{
public:
    void SetTarget(const vec2f& point) override
    {
        g_distanceAim = point;
        ++g_distanceAims;
    }
    void SetResource(int32_t resource) override { (void)resource; }
};
REGISTER_GAME_BEHAVIOUR(DistanceAimProbe)

// Opens the search ends to the test.
class OpenDistance : public DistanceBattleBehaviour
{
public:
    using DistanceBattleBehaviour::OnApproachFound;
    using DistanceBattleBehaviour::OnRetreatFound;
};

class DistanceBattleBehaviourTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The three kinds of ammunition cover a missing size, a tiny one and a large one. The base
        // fixture's resource list is replaced, so the world data has to be loaded again below.
        Resources(R"(<resource name="meat"/><resource name="bolt"/><resource name="pebble" properties="size=0.01"/>)"
                  R"(<resource name="rock_ball" properties="size=0.5"/>)");
        LoadResourcesAndBlocks();
        // Twenty columns leave room for targets well beyond the archer's band. Row 3 is rock, so
        // the mobs on row 2 stand on solid ground.
        Paint({"....................", "....................", "....................", "####################"});
        // The two shooters differ in what matters here, the radius: 6 leaves a usable band and 3
        // leaves none. The dwarf only serves as a target.
        Creatures(R"(
            <creature name="archer"><params><ai value="BaseMob"/><healt value="80"/><height value="40"/>
                <width value="30"/><attack value="4"/><radius value="6"/><targets value="worker"/></params></creature>
            <creature name="short"><params><ai value="BaseMob"/><healt value="80"/><height value="40"/>
                <width value="30"/><radius value="3"/></params></creature>
            <creature name="dwarf"><params><healt value="50"/></params></creature>)");
        EnemyManager::Instance();
        // The launch list is static and outlives a test, so it is emptied here and again in
        // TearDown.
        MissileWeapon::Launches().clear();
        g_distanceAims = 0;
    }
    void TearDown() override
    {
        MissileWeapon::Launches().clear();
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    BaseMob* Mob(const char* kind, const vec2i& cell)
    {
        auto* mob = new BaseMob(String(kind), &world);
        mob->LoadParams();
        mob->SetCell(cell.x, cell.y);
        return mob;
    }
    // A mob of the kind on (2, 2) with the behaviour, aimed at a dwarf on the cell.
    template <typename Behaviour = OpenDistance>
    Behaviour* Armed(const char* kind, const vec2i& targetCell, const char* config = nullptr)
    {
        mob = Mob(kind, vec2i(2, 2));
        target = Mob("dwarf", targetCell);
        auto* behaviour = new Behaviour();
        if (config)
        {
            // The configuration is read before the behaviour is attached and started, so that
            // Start and Awake already see the configured values.
            behaviour->SetConfigText(String(config));
            behaviour->LoadConfig();
        }
        mob->AddComponent(behaviour);
        mob->Start();
        behaviour->Start();
        behaviour->Awake();
        mob->SetAttackTarget(target);
        return behaviour;
    }
    // What the positioning step asked for: "attack", "approach", "retreat" or "nothing".
    std::string Positioned(OpenDistance& behaviour)
    {
        // Old requests and the old state are dropped first, so whatever is found afterwards was
        // caused by this one positioning step.
        mob->CancelRequests();
        mob->SetStateRaw(AI::kStateStanding);
        behaviour.MoveToAttackPosition();
        if (mob->GetState() == AI::kStateAttacking)
            return "attack";
        // An attack asks for no path and has been answered above. Otherwise exactly one search
        // must be waiting; none, or more than one, counts as "nothing".
        if (mob->GetRequests().size() != 1)
            return "nothing";
        // Both searches wait in the same request list, so only the type of the maker tells them
        // apart: a PathRetreat is a retreat, anything else an approach.
        return dynamic_cast<PathRetreat*>(mob->GetRequests()[0]->maker.Get()) ? "retreat" : "approach";
    }

    // Both point at the pair of the latest Armed call. A looping test gets a new pair in each case
    // and must not compare against pointers kept from an earlier one.
    BaseMob* mob = nullptr;
    BaseMob* target = nullptr;
};
} // namespace

// Distances are squared cells from (2, 2), and both ends of the band count as inside. For the
// archer, (3, 1) gives 1 + 1 = 2 and (6, 2) gives 16, so both attack, while (6, 1) gives 16 + 1 =
// 17 and approaches. For radius 3 the upper end is 1, below the lower end of 2, so a distance of 1
// retreats and 2 already approaches.
TEST_F(DistanceBattleBehaviourTest, TheBandRunsFromTwoToTheRadiusLessTwoSquaredWithAClearLine)
{
    struct Case
    {
        const char* kind;
        vec2i cell;
        const char* expected;
    };
    // The archer's radius 6 gives a band of 2 to 16; a radius of 3 gives none at all.
    for (const Case& c : {Case{"archer", vec2i(2, 2), "retreat"}, Case{"archer", vec2i(3, 2), "retreat"},
                          Case{"archer", vec2i(3, 1), "attack"}, Case{"archer", vec2i(6, 2), "attack"},
                          Case{"archer", vec2i(6, 1), "approach"}, Case{"archer", vec2i(9, 2), "approach"},
                          Case{"short", vec2i(3, 2), "retreat"}, Case{"short", vec2i(3, 1), "approach"},
                          Case{"short", vec2i(4, 2), "approach"}})
    {
        OpenDistance* behaviour = Armed(c.kind, c.cell);
        EXPECT_EQ(Positioned(*behaviour), c.expected) << c.kind << " at " << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(behaviour->IsApproaching(), std::string(c.expected) == "approach") << c.kind;
        EXPECT_TRUE(behaviour->IsDistanceAttack());
    }
}

TEST_F(DistanceBattleBehaviourTest, AWallInTheLineTurnsAnAttackIntoARetreatAndASecondSearchWaits)
{
    // The wall fills rows 1 and 2 of column 4, between the mob and its target. The target's cell
    // is the one that gives an attack at squared distance 16 in the band test, so only the blocked
    // line can change the answer.
    Paint({"....................", "....#...............", "....#...............", "####################"});
    OpenDistance* behaviour = Armed("archer", vec2i(6, 2));
    EXPECT_EQ(Positioned(*behaviour), "retreat");
    behaviour->MoveToAttackPosition();
    EXPECT_EQ(mob->GetRequests().size(), 1u) << "one of its searches is pending";
    // Starting an attack while the search is pending adds no second request, yet it still marks
    // the mob as attacking through its activity.
    behaviour->StartAttack();
    EXPECT_EQ(mob->GetRequests().size(), 1u);
    EXPECT_EQ(mob->GetActivity(), AI::kActivityAttack);
}

// A complete approach counts even with no points, and an incomplete one needs at least one point.
// An incomplete retreat needs two, since the first point here is the cell the mob already stands
// on. When nothing is usable the mob keeps its target but ignores it.
TEST_F(DistanceBattleBehaviourTest, ASearchThatFindsNothingUsableLeavesTheMobIdleWithItsTarget)
{
    struct Case
    {
        const char* what;
        bool retreat;
        bool found;
        size_t points;
        bool walks;
    };
    for (const Case& c : {Case{"approach found", false, true, 0, true}, Case{"approach partial", false, false, 1, true},
                          Case{"approach empty", false, false, 0, false}, Case{"retreat partial", true, false, 2, true},
                          Case{"retreat of one point", true, false, 1, false}})
    {
        OpenDistance* behaviour = Armed("archer", vec2i(9, 2));
        ASSERT_EQ(Positioned(*behaviour), "approach");
        std::vector<vec2i> points;
        for (size_t i = 0; i < c.points; ++i)
            points.push_back(vec2i(2 + static_cast<int32_t>(i), 2));
        mob->SetPath(points, vec2i(9, 2), AI::kArriveOnGoal, c.found);
        // The activity is cleared so that finding the attack activity afterwards proves the
        // search's end set it.
        mob->SetActivity(AI::kActivityNone);
        // The maker is taken from the request before the handler runs, because the mob must hold
        // this same maker afterwards, whether it walks or stays idle.
        PathMaker& maker = *mob->GetRequests()[0]->maker;
        if (c.retreat)
            behaviour->OnRetreatFound(c.found, maker);
        else
            behaviour->OnApproachFound(c.found, maker);
        EXPECT_EQ(mob->GetState(), c.walks ? AI::kStateWalking : AI::kStateStanding) << c.what;
        EXPECT_EQ(mob->GetActivity(), c.walks ? AI::kActivityAttack : AI::kActivityNone) << c.what;
        EXPECT_EQ(mob->GetAttackTarget(), target) << c.what << ": the target is kept";
        EXPECT_EQ(mob->IsIgnored(target), !c.walks) << c.what;
        EXPECT_EQ(mob->GetPathMaker(), &maker) << c.what;
    }
}

// If size simply scaled, rock_ball's 0.5 giving 30 would make the pebble's 0.01 come to 0.6; its
// 18 shows that small missiles are held at a lower limit. An unknown resource launches nothing,
// but the mob still looks for a new position.
TEST_F(DistanceBattleBehaviourTest, TheMissileTakesItsSizeFromTheAmmunitionAndEveryShotRepositions)
{
    struct Case
    {
        const char* ammo;
        bool shot;
        int32_t size;
    };
    for (const Case& c : {Case{"bolt", true, 18}, Case{"pebble", true, 18}, Case{"rock_ball", true, 30},
                          Case{"nothing_such", false, 0}})
    {
        const std::string config = std::string(R"(<c><ammo_resource value=")") + c.ammo + R"("/></c>)";
        OpenDistance* behaviour = Armed("archer", vec2i(9, 2), config.c_str());
        MissileWeapon::Launches().clear();
        // The target's count is read before the hit, because it must rise by one when a missile
        // leaves and stay put when none does.
        const int32_t shots = target->GetMissCount();
        behaviour->OnAttackHit();
        ASSERT_EQ(MissileWeapon::Launches().size(), c.shot ? 1u : 0u) << c.ammo;
        EXPECT_EQ(target->GetMissCount(), shots + (c.shot ? 1 : 0)) << c.ammo;
        EXPECT_EQ(mob->GetRequests().size(), 1u) << c.ammo << ": the mob positions again";
        if (!c.shot)
            continue;
        const MissileWeapon::Launch& launch = MissileWeapon::Launches()[0];
        EXPECT_EQ(launch.size, c.size) << c.ammo;
        EXPECT_FLOAT_EQ(launch.hitChance, 0.7f);
        EXPECT_EQ(launch.fullAccuracyCells, 6);
        EXPECT_FLOAT_EQ(launch.damage, mob->GetAttackDamage());
        EXPECT_FLOAT_EQ(launch.elevation, -0.02f);
        EXPECT_EQ(launch.shooter, mob->GetEnemyBase());
    }
    // The fallback for a missing definition is 20, not the 18 that a defined resource without a
    // size gets.
    EXPECT_EQ(DistanceBattleBehaviour::MissileSize(-1), 20) << "an index without a definition";
}

TEST_F(DistanceBattleBehaviourTest, AnApproachEndsOnceTheMobWalksIntoTheBand)
{
    OpenDistance* behaviour = Armed("archer", vec2i(9, 2));
    ASSERT_EQ(Positioned(*behaviour), "approach");
    mob->SetActivity(AI::kActivityAttack);
    // Activity, path and walking state are set by hand to put the mob in the middle of an approach
    // without running the search.
    mob->SetPath({vec2i(2, 2), vec2i(3, 2), vec2i(4, 2)}, vec2i(9, 2), AI::kArriveOnGoal, true);
    mob->SetStateRaw(AI::kStateWalking);
    behaviour->Update(0.01f);
    EXPECT_TRUE(behaviour->IsApproaching()) << "the target is still beyond the band";
    // The target is moved instead of the mob: from (2, 2) to (5, 2) is a squared distance of about
    // 9, inside 2 to 16, so the next update must stop the walk and attack.
    target->SetCell(5, 2);
    behaviour->Update(0.01f);
    EXPECT_FALSE(behaviour->IsApproaching());
    EXPECT_EQ(mob->GetState(), AI::kStateAttacking);
    EXPECT_TRUE(mob->GetRequests().empty()) << "the walk's search is dropped";
}

TEST_F(DistanceBattleBehaviourTest, TheLaunchingFormLaunchesEvenAfterTheAttackStateWasLeft)
{
    auto* behaviour = Armed<DistanceBattleExBehaviour>(
        "archer", vec2i(6, 2), R"(<c><attack_behaviours value="spit"/><spit><b value="DistanceAimProbe"/></spit></c>)");
    ASSERT_EQ(behaviour->GetAttackBehaviours().GetDescriptors().size(), 1u);
    // Walking means the attack state is already left when the hit comes; this form must launch all
    // the same.
    mob->SetStateRaw(AI::kStateWalking);
    behaviour->OnAttackHit();
    ASSERT_EQ(g_distanceAims, 1);
    EXPECT_FLOAT_EQ(g_distanceAim.x, target->GetPosition().x);
    EXPECT_TRUE(mob->GetRequests().empty()) << "no positioning after the launch";
    mob->SetAttackTarget(nullptr);
    behaviour->OnAttackHit();
    EXPECT_EQ(g_distanceAims, 1) << "nothing without a target";
}
