// The dwarf's small loops, staged on a small world with the creature base: the completions of its
// path searches, its answer to a walk that cannot go on, the cheer, the fall into water, the
// hand-held item skeletons and the elevator way heard from a peer.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CallbackFoe : public Battle
{
public:
    CallbackFoe() { SetGravity(false); }
};

constexpr int32_t kCallbackMonster = 0x8C00 | 0x01;

class WorkerCallbacksTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write(Skills::kFile, R"(<skills><skill name="swimmer" title="Swimmer" properties="swimmer=1"/></skills>)");
        Skills::LoadDefinitions();
        Resources(R"(<resource name="stone"/>
            <resource name="sword" class="weapon" properties="attack=10"/>
            <resource name="bow" class="weapon" properties="missile,attack=4"/>
            <resource name="pistol" class="weapon" properties="attack=4,pistol,spine=tool"><params>
                <param name="idle" value="aim"/></params></resource>
            <resource name="musket" class="weapon" properties="attack=4,spine=tool"/>
            <resource name="ghost_gun" class="weapon" properties="attack=4,spine=nothing_of_that_name"/>
            <resource name="tunic" class="armor" properties="base_cloth"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 10);
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t x = 0; x < 20; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(rock);
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="40"/>
            </params></creature></creatures>)");
        dir.Write("data/SpineAnimations.xml", R"(<animations><tool path="spine/tool" json="tool.json"/></animations>)");
        SpineAnimator::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        Config* config = Config::Instance();
        config->doagaintime = 3.0f;
        config->pointandclickradius = 10;
        objects = GameObjectManager::Instance();
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CharLevels::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        Config::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }

    Worker* Dwarf(int32_t x, int32_t y)
    {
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
    CallbackFoe* Creature(int32_t x, int32_t y)
    {
        auto* foe = new CallbackFoe();
        foe->SetLayerMask(8);
        foe->SetCell(x, y);
        foe->SetTypeCode(kCallbackMonster);
        foe->SetSide(2);
        foe->SetKind(2);
        foe->SetCurrentHealth(20.0f);
        foe->SetMaxHealth(20.0f);
        return foe;
    }
    // A finished search for the dwarf whose container holds the cells, in order, and the goal.
    Ref<PathMaker> Search(Worker* dwarf, const std::vector<vec2i>& cells, const vec2i& goal)
    {
        auto* path = new PathContainer();
        for (const vec2i& cell : cells)
            path->points.push_back(Ref<PathPoint>(new PathPoint(cell.x, cell.y, nullptr)));
        path->pointCount = static_cast<int32_t>(cells.size());
        path->goal = goal;
        return Ref<PathMaker>(new PathMaker(dwarf, path));
    }

    GameObjectManager* objects = nullptr;
    AIManager* manager = nullptr;
};
} // namespace

TEST_F(WorkerCallbacksTest, AClickPathEndsThroughItsArrivalOrClearsTheTarget)
{
    Worker* dwarf = Dwarf(4, 8);

    // Found, ending where the dwarf stands: the walk ends at its first arrival (39, then 0).
    dwarf->SetClickTarget(CellPos{4, 8});
    Ref<PathMaker> here = Search(dwarf, {{4, 8}}, {4, 8});
    dwarf->OnClickPathFound(true, *here);
    EXPECT_FALSE(dwarf->IsClickPathPending());
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityWalkTo);
    EXPECT_EQ(dwarf->GetState(), AI::kStateWalking);
    dwarf->SetState(AI::kStateArrived);
    dwarf->UpdateJobStart();
    EXPECT_NE(dwarf->GetActivity(), Worker::kActivityWalkTo);
    EXPECT_EQ(dwarf->GetClickTarget(), (CellPos{0, 0}));

    // Found farther: the dwarf walks there (a walk order of its own), and a path of at least half
    // the click radius (10) is a long one.
    dwarf->SetClickTarget(CellPos{9, 8});
    Ref<PathMaker> far = Search(dwarf, {{4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 8}}, {9, 8});
    dwarf->OnClickPathFound(true, *far);
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityWalkTo);
    EXPECT_EQ(dwarf->GetState(), AI::kStateWaitingForPath);
    EXPECT_TRUE(dwarf->IsLongClickPath());

    // Not found: the click target is let go.
    dwarf->SetClickTarget(CellPos{9, 8});
    Ref<PathMaker> none = Search(dwarf, {}, {9, 8});
    dwarf->OnClickPathFound(false, *none);
    EXPECT_EQ(dwarf->GetClickTarget(), (CellPos{0, 0}));
}

TEST_F(WorkerCallbacksTest, TheFlightAndTheRetryFollowTheirSearches)
{
    Worker* dwarf = Dwarf(4, 8);
    dwarf->SetActivity(AI::kActivityFleeing);
    Ref<PathMaker> empty = Search(dwarf, {}, {4, 8});
    dwarf->OnEscapePathFound(false, *empty);
    EXPECT_TRUE(dwarf->IsEscapeFailed());
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityNone);
    EXPECT_EQ(dwarf->GetState(), AI::kStateStanding);

    dwarf->SetActivity(AI::kActivityFleeing);
    Ref<PathMaker> away = Search(dwarf, {{4, 8}, {5, 8}, {6, 8}}, {6, 8});
    dwarf->OnEscapePathFound(false, *away);
    EXPECT_FALSE(dwarf->IsEscapeFailed()) << "a path with points is walked, found or not";
    EXPECT_EQ(dwarf->GetState(), AI::kStateWalking);
    EXPECT_EQ(dwarf->GetPath(), away->GetContainer());

    struct Case
    {
        const char* what;
        int32_t state;
        bool found;
        int32_t expectedState;
        int32_t expectedActivity;
    };
    const Case cases[] = {
        {"found while hanging", AI::kStateHanging, true, AI::kStateClimbing, Worker::kActivityWalkToJob},
        {"found otherwise", AI::kStateStanding, true, AI::kStateWalking, Worker::kActivityWalkToJob},
        {"not found: the job is aborted", AI::kStateHanging, false, -1, Worker::kActivityNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker* waiting = Dwarf(8, 8);
        waiting->SetActivity(Worker::kActivityWalkToJob);
        waiting->SetState(c.state);
        Ref<PathMaker> search = Search(waiting, {{8, 8}, {9, 8}}, {9, 8});
        waiting->OnRetryPathFound(c.found, *search);
        if (c.expectedState >= 0)
        {
            EXPECT_EQ(waiting->GetState(), c.expectedState);
        }
        EXPECT_EQ(waiting->GetActivity(), c.expectedActivity);
    }
}

TEST_F(WorkerCallbacksTest, TheShelterAndWalkSearchesEndTheirWays)
{
    // Not sheltering: the common ending walks the found path and forgets the reached cell.
    Worker* dwarf = Dwarf(4, 8);
    dwarf->SetReachedCell(CellPos{7, 8});
    Ref<PathMaker> found = Search(dwarf, {{4, 8}, {5, 8}}, {5, 8});
    dwarf->OnShelterPathFound(true, *found);
    EXPECT_EQ(dwarf->GetReachedCell(), (CellPos{0, 0}));
    EXPECT_EQ(dwarf->GetState(), AI::kStateWalking);
    EXPECT_EQ(dwarf->GetPath(), found->GetContainer());

    // A walk order: found or not, the dwarf walks with its counters reset (a way without
    // points breaks at once, WorkerJobRoadTest).
    Worker* walker = Dwarf(10, 8);
    walker->WalkTo(CellPos{12, 8}, nullptr);
    Ref<PathMaker> none = Search(walker, {}, {12, 8});
    walker->OnWalkPathFound(false, *none);
    EXPECT_EQ(walker->GetState(), AI::kStateWalking);
    walker->WalkTo(CellPos{12, 8}, nullptr);
    Ref<PathMaker> way = Search(walker, {{10, 8}, {11, 8}, {12, 8}}, {12, 8});
    walker->OnWalkPathFound(true, *way);
    EXPECT_EQ(walker->GetState(), AI::kStateWalking);
    EXPECT_EQ(walker->GetPath(), way->GetContainer());
}

TEST_F(WorkerCallbacksTest, TheCellNextToTheTargetIsTakenOnlyWhenItServes)
{
    // Without a target the job is aborted.
    Worker* idle = Dwarf(2, 8);
    idle->SetActivity(Worker::kActivityFight);
    Ref<PathMaker> search = Search(idle, {{2, 8}, {3, 8}}, {3, 8});
    idle->OnEscapeCellPathFound(true, *search);
    EXPECT_EQ(idle->GetActivity(), Worker::kActivityNone);

    // A close fighter takes a path that ends beside its target; it walks.
    Worker* fighter = Dwarf(2, 8);
    fighter->SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    CallbackFoe* foe = Creature(8, 8);
    objects->FlushPending();
    fighter->SetAttackTarget(foe);
    fighter->SetActivity(Worker::kActivityFight);
    Ref<PathMaker> beside = Search(fighter, {{2, 8}, {5, 8}, {7, 8}, {8, 8}}, {8, 8});
    fighter->OnEscapeCellPathFound(true, *beside);
    EXPECT_EQ(fighter->GetState(), AI::kStateWalking);
    EXPECT_EQ(fighter->GetPath(), beside->GetContainer());
    EXPECT_EQ(fighter->GetAttackTarget(), foe);

    // A path that ends rows away from it does not serve: the target is remembered and let go,
    // and once no dwarf in play can reach it, it loses its mark.
    foe->SetMark(true, IEnemyBase::kMarkTarget);
    Ref<PathMaker> above = Search(fighter, {{2, 8}, {3, 5}, {3, 4}}, {3, 4});
    fighter->OnEscapeCellPathFound(true, *above);
    EXPECT_EQ(fighter->GetAttackTarget(), nullptr);
    EXPECT_EQ(fighter->GetActivity(), Worker::kActivityNone);
    EXPECT_TRUE(fighter->IsRememberedAttacker(foe));
    EXPECT_TRUE(foe->IsMarked()) << "another dwarf may still reach it";
    idle->SetAttackTarget(foe);
    idle->SetActivity(Worker::kActivityFight);
    idle->OnEscapeCellPathFound(true, *above);
    EXPECT_FALSE(foe->IsMarked()) << "no dwarf in play reaches it";
    delete foe;
}

TEST_F(WorkerCallbacksTest, ARetreatIsTakenOnlyToAPlaceInSightOfTheTarget)
{
    Worker* archer = Dwarf(6, 8);
    archer->SetSlotItem(Worker::kWeaponSlot, Res("bow"));
    CallbackFoe* foe = Creature(9, 8);
    objects->FlushPending();
    archer->SetAttackTarget(foe);
    archer->SetActivity(Worker::kActivityFight);
    Ref<PathMaker> back = Search(archer, {{6, 8}, {5, 8}, {4, 8}}, {4, 8});
    archer->OnRetreatPathFound(true, *back);
    EXPECT_EQ(archer->GetActivity(), Worker::kActivityFight);
    EXPECT_EQ(archer->GetState(), AI::kStateWalking);
    EXPECT_EQ(archer->GetPath(), back->GetContainer());

    // Behind a wall: the target is remembered and the dwarf gives up.
    const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
    world.GetCell(CellPos{3, 8})->front = static_cast<int16_t>(rock);
    world.GetCell(CellPos{3, 7})->front = static_cast<int16_t>(rock);
    Ref<PathMaker> hidden = Search(archer, {{6, 8}, {5, 7}, {2, 8}}, {2, 8});
    archer->OnRetreatPathFound(true, *hidden);
    EXPECT_TRUE(archer->IsRememberedAttacker(foe));
    EXPECT_EQ(archer->GetActivity(), Worker::kActivityNone);
    EXPECT_EQ(archer->GetState(), AI::kStateStanding);
    delete foe;
}

TEST_F(WorkerCallbacksTest, AStuckWalkIsAnsweredByActivity)
{
    // Idle: the dwarf steps out of its cell.
    Worker* idle = Dwarf(4, 8);
    idle->OnStuck();
    EXPECT_EQ(idle->GetActivity(), Worker::kActivityStepAside);

    // A dig job without an assignment is aborted.
    Worker* digger = Dwarf(8, 8);
    digger->SetActivity(Worker::kActivityDig);
    digger->OnStuck();
    EXPECT_EQ(digger->GetActivity(), Worker::kActivityNone);

    // A walk order walks to its goal again; a sheltering dwarf stops sheltering instead.
    Worker* walker = Dwarf(12, 8);
    walker->WalkTo(CellPos{15, 8}, nullptr);
    Ref<PathMaker> way = Search(walker, {{12, 8}, {13, 8}, {14, 8}, {15, 8}}, {15, 8});
    walker->OnWalkPathFound(true, *way);
    walker->OnStuck();
    EXPECT_EQ(walker->GetActivity(), Worker::kActivityWalkTo);
    EXPECT_EQ(walker->GetState(), AI::kStateWaitingForPath) << "a new search for the same goal";
    EXPECT_FALSE(walker->AllDone());

    // Any other activity is left to its own routine.
    Worker* crafter = Dwarf(16, 8);
    crafter->SetActivity(Worker::kActivityCraft);
    crafter->SetState(AI::kStateWalking);
    crafter->OnStuck();
    EXPECT_EQ(crafter->GetActivity(), Worker::kActivityCraft);
    EXPECT_EQ(crafter->GetState(), AI::kStateWalking);
}

TEST_F(WorkerCallbacksTest, ACheerLastsThreeToEightSecondsAndNotInWater)
{
    Worker* dwarf = Dwarf(4, 8);
    dwarf->SetActivity(Worker::kActivityNone);
    dwarf->Cheer();
    EXPECT_EQ(dwarf->GetState(), Worker::kStateCheering);
    EXPECT_EQ(dwarf->GetSavedCheerState(), AI::kStateStanding);
    EXPECT_GE(dwarf->GetReactionTimer(), 3.0f);
    EXPECT_LT(dwarf->GetReactionTimer(), 8.0f);
    dwarf->UpdateTimers(8.0f);
    EXPECT_EQ(dwarf->GetState(), AI::kStateStanding);
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityNone);

    // A cheering dwarf that started walking meanwhile is not stopped by the end of the cheer.
    dwarf->Cheer();
    dwarf->SetState(AI::kStateWalking);
    dwarf->UpdateTimers(8.0f);
    EXPECT_EQ(dwarf->GetState(), AI::kStateWalking);
}

TEST_F(WorkerCallbacksTest, FallingIntoWaterTrainsTheSwimmer)
{
    Worker* dwarf = Dwarf(4, 8);
    ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("swimmer", 10.0f));
    const SkillEntry* swimmer = dwarf->GetSkills().FindByFlag(Prop_swimmer);
    ASSERT_NE(swimmer, nullptr);
    dwarf->OnEnterWater();
    // 0.2 % of the distance to the cap (100) for each of the 2 points.
    EXPECT_NEAR(swimmer->value.Get(), 10.0f + 90.0f * 0.004f, 1e-4f);
}

TEST_F(WorkerCallbacksTest, HandHeldItemsGetTheirSkeletonInTheGunSlot)
{
    Worker* dwarf = Dwarf(4, 8);
    Ref<SpineAnimationEntity> body(new SpineAnimationEntity(String("figure")));
    Ref<SpineAnimationEntity> back(new SpineAnimationEntity(String("figure")));
    dwarf->AddSkeleton(body, "figure");
    dwarf->AddSkeleton(back, "figure_back");

    dwarf->SetEquipmentAnimation(5, Res("pistol"));
    for (const Ref<SpineAnimationEntity>& skeleton : {body, back})
    {
        ASSERT_EQ(skeleton->GetChildren().size(), 1u);
        EXPECT_EQ(skeleton->GetChildren()[0].name, Worker::kPistolSlot);
        EXPECT_EQ(skeleton->GetChildren()[0].child->GetAnimationName(), String("aim")) << "the item's own idle";
    }
    // Another item replaces it; a musket sits in the rifle slot.
    dwarf->SetEquipmentAnimation(4, Res("musket"));
    ASSERT_EQ(body->GetChildren().size(), 1u);
    EXPECT_EQ(body->GetChildren()[0].name, Worker::kRifleSlot);
    EXPECT_TRUE(body->GetChildren()[0].child->GetAnimationName().empty()) << "no idle named: none";
    // Clothes are no hand items: nothing changes.
    dwarf->SetEquipmentAnimation(2, Res("tunic"));
    EXPECT_EQ(body->GetChildren().size(), 1u);
    // An item without a skeleton, or one whose skeleton no catalogue entry names, takes it off.
    dwarf->SetEquipmentAnimation(5, Res("sword"));
    EXPECT_TRUE(body->GetChildren().empty());
    dwarf->SetEquipmentAnimation(5, Res("musket"));
    dwarf->SetEquipmentAnimation(5, Res("ghost_gun"));
    EXPECT_TRUE(back->GetChildren().empty());
}

TEST_F(WorkerCallbacksTest, ThePeersElevatorWayIsTheRideDirection)
{
    Worker* dwarf = Dwarf(4, 8);
    dwarf->OnNetParamChanged(HashName(Worker::kParamElevatorWay), -1);
    EXPECT_EQ(dwarf->GetRideDirection(), -1);
    dwarf->OnNetParamChanged(HashName(Worker::kParamElevatorWay), 1);
    EXPECT_EQ(dwarf->GetRideDirection(), 1);
}
