// The fight's animation markers on a small world: the attack state a dwarf enters beside its foe,
// the blow that lands on each "attack" marker and never on a timer, the held gun's shot on
// "gun_shot", and the attackable interface's own step in the dwarf's frame.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/XmlLoader.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A creature of the combat layer that stays where it is put.
class Foe : public Battle
{
public:
    Foe() { SetGravity(false); }
};

// A dwarf that notes the order in which its frame runs the attackable step and the combat step.
class RecordingDwarf : public Worker
{
public:
    using Worker::Worker;
    // Only notes the call and leaves out the base step, so no missile is handled for this dwarf.
    // The combat step below does run the real one after noting it.
    void UpdateMissileHits() override { steps.emplace_back("missiles"); }
    void UpdateBattle(float dt) override
    {
        steps.emplace_back("battle");
        Worker::UpdateBattle(dt);
    }
    std::vector<std::string> steps;
};

// A gun skeleton of one bone: "action" lasts 0.3 s, "idle" 1 s.
const char* const kGunJson = R"({
  "bones": [{"name": "root"}, {"name": "barrel", "parent": "root"}],
  "animations": [
    {"name": "action", "bones": [{"bone": "barrel", "rotate": [{"time": 0, "angle": 0}, {"time": 0.3, "angle": 20}]}]},
    {"name": "idle", "bones": [{"bone": "barrel", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}
  ]
})";

// Builds a world of 20 by 10 cells with a rock floor in row 9 and hands out dwarves and foes,
// which the tests place in row 8 just above it. The fixture owns both: the tests use the returned
// pointers and never delete them. Markers are set by hand on bare animations, so a test decides
// exactly when a blow or a shot is due.
class WorkerFightMarkersTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The properties tell the weapons apart: the guns carry "missile" and their own kind,
        // while the long sword also carries "sword".
        Resources(R"(<resource name="stone"/>
            <resource name="sword" class="weapon" properties="attack=10"/>
            <resource name="long_sword" class="weapon" properties="sword,attack=10"/>
            <resource name="pistol" class="weapon" properties="missile,pistol,attack=5"/>
            <resource name="rifle" class="weapon" properties="missile,rifle,attack=5"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 10);
        // Block types are known by index only after loading, so the lookup follows
        // LoadResourcesAndBlocks.
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t x = 0; x < 20; ++x)
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(rock);
        // The dwarf's width of the game's data: the attack cycle reaches by the fighters' widths.
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="40"/>
            <width value="30"/><height value="50"/></params></creature></creatures>)");
        // Dropped after the file is written, so the next reader starts with a fresh loader instead
        // of one that existed before the file did.
        XmlLoader::ReleaseInstance();
        objects = GameObjectManager::Instance();
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // The creatures go first, while the managers still exist. A dwarf has to leave the AI
        // manager before it is deleted, or the manager would keep a pointer to freed memory. The
        // singletons follow, and the base class takes down the world last.
        for (Foe* foe : foes)
            delete foe;
        for (Worker* dwarf : dwarves)
        {
            manager->RemoveWorker(dwarf);
            delete dwarf;
        }
        delete GameObjectManager::InstanceIfExists();
        if (SpineAnimator::InstanceIfExists())
            SpineAnimator::ReleaseInstance();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Config::ReleaseInstance();
        // These tables are shared by all dwarves and outlive each of them, so they are reset
        // between tests.
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }

    template <typename Kind = Worker>
    Kind* Dwarf(int32_t x, int32_t y)
    {
        // Kind needs the constructor of Worker, which RecordingDwarf takes over with its using
        // declaration.
        auto* dwarf = new Kind(String("worker"), &world);
        dwarf->SetGravity(false);
        dwarf->LoadParams();
        dwarf->SetTypeCode(Worker::kTypeDwarf);
        dwarf->SetSide(1);
        dwarf->SetCell(x, y);
        // Set after LoadParams, so the test's own 40 of 40 holds whatever the parameters brought.
        dwarf->SetHealth(40.0f, 40.0f);
        manager->AddWorker(dwarf);
        dwarves.push_back(dwarf);
        return dwarf;
    }
    // Side 2 opposes the dwarves' side 1. The 100 health leaves room for several blows, so a test
    // can count them on one foe.
    Foe* Creature(int32_t x, int32_t y)
    {
        auto* foe = new Foe();
        foe->SetLayerMask(8);
        foe->SetCell(x, y);
        foe->SetTypeCode(0x8C01);
        foe->SetSide(2);
        foe->SetKind(2);
        foe->SetCurrentHealth(100.0f);
        foe->SetMaxHealth(100.0f);
        foes.push_back(foe);
        return foe;
    }
    // The dwarf's current animation: a bare one whose markers the test sets.
    static AnimationEntity* Playing(Worker& dwarf)
    {
        // The dwarf's list takes a second reference, which keeps the animation alive after this
        // local one ends. The raw pointer returned is good for as long as the list holds the
        // entry.
        Ref<AnimationEntity> animation(new AnimationEntity(nullptr));
        dwarf.GetAnimations().push_back(Ref<IAnimation>(animation.Get()));
        // The qualified call runs the version in AI even if Worker has its own. The index is that
        // of the entry just appended.
        dwarf.AI::SetAnimation(static_cast<int32_t>(dwarf.GetAnimations().size()) - 1);
        return animation.Get();
    }
    // The dwarf's animation in the named slot: a bare one whose markers the test sets.
    static AnimationEntity* PlayingAt(Worker& dwarf, const char* slot)
    {
        Ref<AnimationEntity> animation(new AnimationEntity(nullptr));
        const auto index = static_cast<size_t>(Worker::AnimationSlot(slot));
        // The list grows only when the slot lies past its end; the gaps are filled with empty
        // references and existing entries stay. Unlike Playing, this does not make the animation
        // current: the dwarf has to choose the slot itself.
        if (dwarf.GetAnimations().size() <= index)
            dwarf.GetAnimations().resize(index + 1);
        dwarf.GetAnimations()[index] = Ref<IAnimation>(animation.Get());
        return animation.Get();
    }
    // Frames of the dwarf's update, in which its attack cycle thinks.
    static void Frames(Worker& dwarf, int32_t count, float dt)
    {
        for (int32_t i = 0; i < count; ++i)
            dwarf.Update(dt);
    }
    // A dwarf fighting the foe with the weapon in hand, in its strike stance.
    Worker* Fighter(int32_t x, IEnemyBase* foe, const char* weapon)
    {
        Worker* dwarf = Dwarf(x, 8);
        // The weapon goes both into its slot and into the hand, so the dwarf need not draw it
        // first.
        dwarf->SetSlotItem(Worker::kWeaponSlot, Res(weapon));
        dwarf->SetHeldWeapon(Res(weapon));
        dwarf->SetAttackTarget(foe);
        dwarf->AI::SetActivity(Worker::kActivityFight);
        // The dwarf starts out walking, so a test sees the attack state only if the attack cycle
        // enters it or the test sets it.
        dwarf->SetStateRaw(AI::kStateWalking);
        return dwarf;
    }

    GameObjectManager* objects = nullptr;
    AIManager* manager = nullptr;
    std::vector<Worker*> dwarves;
    std::vector<Foe*> foes;
};
} // namespace

TEST_F(WorkerFightMarkersTest, ABlowLandsOncePerAttackMarkerAndNeverOnATimer)
{
    // Foe and dwarf stand in neighbouring cells, 3 and 2, which is within reach.
    Foe* foe = Creature(3, 8);
    Worker* dwarf = Fighter(2, foe, "long_sword");
    // The sword's swing, which the dwarf shows in its attack.
    AnimationEntity* swing = PlayingAt(*dwarf, "attack_sword");

    // Beside its foe the dwarf's attack cycle turns it to attack; time alone deals no blow.
    Frames(*dwarf, 10, 0.1f);
    ASSERT_EQ(dwarf->GetState(), AI::kStateAttacking);
    // Ten seconds pass in five long frames; a blow on a timer would show up as a hit here.
    for (int i = 0; i < 5; ++i)
        dwarf->Update(2.0f);
    EXPECT_EQ(foe->GetHitCount(), 0);
    EXPECT_EQ(dwarf->GetState(), AI::kStateAttacking) << "the attack goes on while the foe is in reach";

    // Each marker is one blow, used up by it.
    swing->SetEvent(String("attack"));
    dwarf->UpdateWorkMarkers();
    EXPECT_EQ(foe->GetHitCount(), 1);
    // Emptying the event is what makes a marker count once: the next call finds nothing and the
    // hit count stays at 1.
    EXPECT_TRUE(swing->GetEvent().empty());
    const float blow = foe->GetDamageTaken();
    EXPECT_GT(blow, 0.0f);
    dwarf->UpdateWorkMarkers();
    EXPECT_EQ(foe->GetHitCount(), 1);
    swing->SetEvent(String("attack"));
    // This time the marker is handled within a whole frame, which shows that Update reaches the
    // same step.
    dwarf->Update(0.1f);
    EXPECT_EQ(foe->GetHitCount(), 2);
    // The damage adds up over the blows, so twice the first figure means both blows were equally
    // strong.
    EXPECT_FLOAT_EQ(foe->GetDamageTaken(), 2.0f * blow);

    // A foe that stepped out of reach ends the attack; the dwarf goes after it again.
    foe->SetCell(6, 8);
    objects->FlushPending();
    Frames(*dwarf, 10, 0.1f);
    EXPECT_NE(dwarf->GetState(), AI::kStateAttacking);
    // Only the state is left behind. Target and activity stay, which is what lets the dwarf follow
    // its foe.
    EXPECT_EQ(dwarf->GetAttackTarget(), foe);
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityFight);
    EXPECT_EQ(foe->GetHitCount(), 2);
}

TEST_F(WorkerFightMarkersTest, TheAttackMarkerHitsOnlyInTheAttackStateWithATarget)
{
    struct Case
    {
        const char* what;
        int32_t state;
        bool target;
        bool hits;
        bool usedUp;
    };
    // A marker that deals no blow must also stay unread: in the working and crafting states the
    // work routine still needs it, and clearing it here would lose a stroke of work.
    const Case cases[] = {
        {"attacking its target", AI::kStateAttacking, true, true, true},
        {"attacking without a target", AI::kStateAttacking, false, false, false},
        {"working: the marker is the work routine's", AI::kStateWorking, true, false, false},
        {"building: the marker is the work routine's", AI::kStateCrafting, true, false, false},
        {"walking", AI::kStateWalking, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own pair in the same cells, and the earlier ones stay until TearDown.
        // The foe is there even in the case without a target, so the missing hit shows that
        // standing beside a foe is not enough.
        Foe* foe = Creature(3, 8);
        Worker* dwarf = Fighter(2, c.target ? foe : nullptr, "sword");
        AnimationEntity* swing = Playing(*dwarf);
        // Set after Fighter, which leaves the dwarf walking. Only the marker step runs afterwards,
        // so no attack cycle can change the state before the check.
        dwarf->SetStateRaw(c.state);
        swing->SetEvent(String("attack"));
        dwarf->UpdateWorkMarkers();
        EXPECT_EQ(foe->GetHitCount(), c.hits ? 1 : 0);
        EXPECT_EQ(swing->GetEvent().empty(), c.usedUp);
    }
}

TEST_F(WorkerFightMarkersTest, TheGunShotMarkerPlaysTheAttachedGunsActionOnceThenItsIdle)
{
    dir.Write("spine/gun/gun.json", kGunJson);
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<gun path="spine/gun" json="gun.json"/>)"));
    // One loaded resource serves all cases, while each case makes its own gun entity with its own
    // playback.
    Ref<SpineAnimation> resource(new SpineAnimation());
    resource->LoadFromXml(document.GetRoot().Element());

    struct Case
    {
        const char* what;
        const char* weapon;
        const char* slot;
        const char* marker;
        int32_t state;
        bool plays;
    };
    // The weapon in hand decides which slot is searched, so a rifle does not find a skeleton hung
    // at the pistol's slot. Both "shot_begin" and "gun_shot" start the action, but only in the
    // attack state.
    const Case cases[] = {
        {"a pistol at its slot", "pistol", Worker::kPistolSlot, "gun_shot", AI::kStateAttacking, true},
        {"a rifle at its slot", "rifle", Worker::kRifleSlot, "gun_shot", AI::kStateAttacking, true},
        {"the shot's beginning", "rifle", Worker::kRifleSlot, "shot_begin", AI::kStateAttacking, true},
        {"a rifle without its skeleton", "rifle", Worker::kPistolSlot, "gun_shot", AI::kStateAttacking, false},
        {"a sword is no gun", "sword", Worker::kRifleSlot, "gun_shot", AI::kStateAttacking, false},
        {"not attacking", "pistol", Worker::kPistolSlot, "gun_shot", AI::kStateWalking, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Foe* foe = Creature(5, 8);
        Worker* dwarf = Fighter(2, foe, c.weapon);
        // The dwarf's body skeleton holds the gun's skeleton at the slot.
        Ref<SpineAnimationEntity> body(new SpineAnimationEntity(static_cast<SpineAnimation*>(nullptr)));
        dwarf->AddSkeleton(body, "figure");
        Ref<SpineAnimationEntity> gun(new SpineAnimationEntity(resource.Get()));
        // The gun has to be loaded before the marker comes, since its "action" and "idle" are
        // found in the loaded skeleton.
        ASSERT_TRUE(gun->EnsureLoaded());
        body->AttachChild(HashString(c.slot), gun.Get());
        AnimationEntity* shot = Playing(*dwarf);
        dwarf->SetStateRaw(c.state);
        shot->SetEvent(String(c.marker));
        dwarf->UpdateWorkMarkers();
        EXPECT_EQ(foe->GetHitCount(), 0) << "the shot's damage is the attack marker's";
        if (!c.plays)
        {
            // A freshly loaded gun plays nothing, so having no animation at all proves that the
            // marker was ignored. The checks below need a current animation and are skipped.
            EXPECT_FALSE(gun->HasAnimation());
            continue;
        }
        EXPECT_EQ(std::string(gun->GetCurrentAnimationName().c_str()), "action");
        EXPECT_FALSE(gun->IsLooping()) << "the action plays once";
        // 0.2 s is still inside the action of 0.3 s. Three more steps bring the total to 0.8 s,
        // past its end, where the looping idle takes over.
        gun->Update(0.2f, true);
        EXPECT_EQ(std::string(gun->GetCurrentAnimationName().c_str()), "action");
        for (int i = 0; i < 3; ++i)
            gun->Update(0.2f, true);
        EXPECT_EQ(std::string(gun->GetCurrentAnimationName().c_str()), "idle") << "after the action";
        EXPECT_TRUE(gun->IsLooping());
    }
}

TEST_F(WorkerFightMarkersTest, TheAttackablePartsStepRunsEachFrameBeforeTheCombatStepEvenWhenSteered)
{
    struct Case
    {
        const char* what;
        bool steered;
        std::vector<std::string> steps;
    };
    // The lists are compared whole, so a wrong order, a repeated step and an additional step would
    // each fail.
    const Case cases[] = {
        {"a dwarf of its own", false, {"missiles", "battle"}},
        {"a steered dwarf, which runs no combat step", true, {"missiles"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingDwarf* dwarf = Dwarf<RecordingDwarf>(2, 8);
        dwarf->SetPlayerControlled(c.steered);
        dwarf->Update(0.02f);
        EXPECT_EQ(dwarf->steps, c.steps);
        // Without clearing, the second comparison would see the steps of both frames together.
        dwarf->steps.clear();
        dwarf->Update(0.02f);
        EXPECT_EQ(dwarf->steps, c.steps) << "once every frame";
    }
}

TEST_F(WorkerFightMarkersTest, EachAnimationStartedInTheAttackReadiesTheShieldButTheBlockItself)
{
    struct Case
    {
        const char* what;
        int32_t state;
        const char* animation;
        bool ready;
    };
    // The state and the chosen animation both count: the same swing readies the shield in the
    // attack and leaves it alone while walking.
    const Case cases[] = {
        {"a swing in the attack", AI::kStateAttacking, "attack_sword", true},
        {"the shield block", AI::kStateAttacking, "shield_block", false},
        {"a swing outside the attack", AI::kStateWalking, "attack_sword", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker* dwarf = Dwarf(2, 8);
        // Cleared first, so a ready shield at the end can only come from starting the animation.
        dwarf->SetShieldReady(false);
        dwarf->SetStateRaw(c.state);
        // State and slot have to be set before PlayAnimation, which decides about the shield at
        // the moment the animation starts.
        dwarf->SetAnimationIndex(Worker::AnimationSlot(c.animation));
        dwarf->PlayAnimation(false);
        EXPECT_EQ(dwarf->IsShieldReady(), c.ready);
    }
}
