// The banshee: the scream's radius, one aura per slowed dwarf, one shake at a time, its death in
// daylight, its alpha inside blocks, its flight plans and its target choice.
#include "Source/Game/races/Banshee.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/creatures/ICommonTargetBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/SoundInstance.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace creaturetest;

namespace
{
// Stands in for the game's camera, so a scream's shake lands in an animation container that a test
// can query. Scroll requests are ignored.
class TestCamera : public IGameCamera
{
public:
    AnimationContainer& GetCameraAnimation() override { return animation; }
    void ScrollCameraTo(const vec2f& point, bool force) override
    {
        (void)point;
        (void)force;
    }
    AnimationContainer animation;
};

// A behaviour that only keeps the cell it is sent to.
class TargetKeeper : public GameBehaviour, public ICommonTargetBehaviour
{
public:
    void SetTarget(const CellPos& cell) override { target = cell; }
    CellPos GetTarget() const override { return target; }
    // The starting cell 0,0 also marks a keeper that was never given a target, so tests put the
    // banshee on other cells.
    CellPos target{0, 0};
};

// A game of the second network layer with no peers in view: what creatures send is queued.
struct BansheeNetworkGame : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// Builds a field of 20 columns by 16 rows at night, with one creature definition and a test
// camera. Tests then drive the banshee directly through Strike, Think, PlayStepEffect or Update.
// The fixture owns the latest banshee and the dwarves.
class BansheeTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // The figures here return in the checks: time=4 is the remaining time expected right after
        // a scream.
        Resources(R"(<resource name="meat"/><resource name="bone"/><resource name="wool"/>
            <resource name="banshee_slowdown" properties="speed=0.5,time=4,aura=banshee_aura,bone=head"/>)");
        LoadResourcesAndBlocks();
        Paint(std::vector<std::string>(16, std::string(20, '.')));
        CurrentWorld = &world;
        // Phase 3 is one of those a banshee survives; in phase 0 or 5 it would die on its first
        // update and spoil the tests that call Update.
        world.SetDayPhase(3);
        // Health 30 and attack radius 4 are the base of the expected numbers below, such as 30 -
        // 12 = 18 on the health bar.
        Creatures(R"(
            <creature name="banshee"><params><ai value="banshee"/><healt value="30"/><height value="40"/>
                <width value="40"/><walk_speed value="120"/><attack_radius value="4"/></params></creature>)");
        EnemyManager::Instance();
        previousCamera = IGameCamera::Get();
        // The camera is a member of the fixture, so the earlier pointer is kept and put back in
        // TearDown; otherwise the global one would dangle after the test.
        IGameCamera::Set(&camera);
    }
    void TearDown() override
    {
        IGameCamera::Set(previousCamera);
        // The creatures go before the managers they were registered with, and the base fixture is
        // torn down last. Deleting a null pointer is harmless when a test made no banshee.
        delete banshee;
        dwarves.clear();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Overwrites the fixture's pointer without deleting the old banshee, so a test that needs a
    // second one must delete the first before calling this again.
    Banshee* MakeBanshee(const vec2i& cell)
    {
        banshee = new Banshee(String("banshee"), &world);
        banshee->LoadParams();
        banshee->SetCell(cell.x, cell.y);
        return banshee;
    }
    Worker* Dwarf(const vec2i& cell)
    {
        // The vector owns the dwarves, while the AI manager and the tests hold plain pointers.
        // These stay valid when the vector grows, because it moves the unique_ptrs and not the
        // workers.
        dwarves.push_back(std::make_unique<Worker>());
        dwarves.back()->SetCell(cell.x, cell.y);
        // The dwarves' manager gives its dwarves their type code; these are made by hand.
        dwarves.back()->SetTypeCode(1);
        AIManager::Instance()->AddWorker(dwarves.back().get());
        return dwarves.back().get();
    }

    // An attacking banshee showing an attack animation whose event is pending.
    FakeAnimation* Attacking(Banshee* b, const char* event)
    {
        // The reference in the animation slot takes the object over; the returned pointer is good
        // as long as the banshee keeps that slot.
        auto* animation = new FakeAnimation();
        // The list must reach the attack index before that slot is written.
        b->GetAnimations().resize(Banshee::kAnimAttack + 1);
        b->GetAnimations()[Banshee::kAnimAttack] = Ref<IAnimation>(animation);
        b->SetAnimationIndex(Banshee::kAnimAttack);
        b->SetStateRaw(Banshee::kStateAttacking);
        animation->SetEvent(String(event));
        return animation;
    }

    TestCamera camera;
    IGameCamera* previousCamera = nullptr;
    Banshee* banshee = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(BansheeTest, TheScreamSlowsTheDwarvesInsideTheRadiusOnly)
{
    Banshee* b = MakeBanshee(vec2i(10, 8));
    ASSERT_EQ(b->GetAttackRadius(), 4);
    // The squared distance must be strictly below 4 * 4 = 16: the cell four columns away gives 16
    // and is spared, three columns away gives 9 and is hit.
    const struct
    {
        const char* what;
        vec2i cell;
        bool slowed;
    } cases[] = {
        {"exactly at the radius", {14, 8}, false},
        {"one cell closer", {13, 8}, true},
        {"on a diagonal inside (9 + 4 < 16)", {13, 10}, true},
        {"on a diagonal at the edge (9 + 9 > 16)", {13, 11}, false},
    };
    // The dwarves are all placed before the single scream, and their order matches the cases, so
    // index i serves both lists.
    std::vector<Worker*> made;
    for (const auto& c : cases)
        made.push_back(Dwarf(c.cell));
    b->Strike();
    for (size_t i = 0; i < made.size(); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(made[i]->HasAffecter("speed"), cases[i].slowed);
        EXPECT_EQ(made[i]->GetTimedEffects().size(), cases[i].slowed ? 1u : 0u);
    }
}

TEST_F(BansheeTest, ASecondScreamMergesTheSlowdownAndAddsNoSecondAuraAndShakesTheViewOnce)
{
    Banshee* b = MakeBanshee(vec2i(10, 8));
    Worker* dwarf = Dwarf(vec2i(11, 8));
    b->Strike();
    ASSERT_EQ(dwarf->GetTimedEffects().size(), 1u);
    EXPECT_FLOAT_EQ(dwarf->GetTimedEffects()[0].remaining, 4.0f);
    EXPECT_TRUE(camera.animation.IsAnyPlaying());
    // The count is taken after the first scream instead of being assumed, so the check below is
    // about growth and not about how many animations one shake uses.
    const size_t shakes = camera.animation.GetAnimations().size();
    b->Strike();
    // Both lists must stay at one entry: a second effect or affecter would slow the dwarf twice
    // over.
    EXPECT_EQ(dwarf->GetTimedEffects().size(), 1u);
    EXPECT_EQ(dwarf->GetAffecters().size(), 1u);
    EXPECT_EQ(camera.animation.GetAnimations().size(), shakes) << "the shake still plays";
}

TEST_F(BansheeTest, WithoutTheSlowdownDefinitionTheScreamDoesNothing)
{
    // The new list lacks banshee_slowdown. The dwarf stands one cell away, well inside the radius,
    // so distance cannot be what spares it.
    Resources(R"(<resource name="meat"/>)");
    LoadResourcesAndBlocks();
    Banshee* b = MakeBanshee(vec2i(10, 8));
    Worker* dwarf = Dwarf(vec2i(11, 8));
    b->Strike();
    EXPECT_FALSE(dwarf->HasAffecter("speed"));
    EXPECT_FALSE(camera.animation.IsAnyPlaying());
}

TEST_F(BansheeTest, ItVanishesByDayAndInTheSecondHalfOfDawn)
{
    // Phases 0 and 5 kill and 1 to 4 do not, which covers both edges of the span the banshee lives
    // in.
    const struct
    {
        int32_t phase;
        bool dies;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false}, {5, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phase);
        // Frees the banshee of the previous round before MakeBanshee overwrites the pointer; in
        // the first round it is null.
        delete banshee;
        world.SetDayPhase(c.phase);
        Banshee* b = MakeBanshee(vec2i(10, 8));
        // One very short step is enough, so the death must come on the first update and not after
        // some delay.
        b->Update(0.01f);
        EXPECT_EQ(b->GetState() == Banshee::kStateDead, c.dies);
    }
}

TEST_F(BansheeTest, InsideABlockItIsDrawnAtHalfAlpha)
{
    world.GetCell(5, 5)->front = Index("rock");
    Banshee* b = MakeBanshee(vec2i(5, 5));
    EXPECT_EQ(b->DrawAlpha(), Banshee::kAlphaInside);
    // No update runs between the move and the check, so the alpha must follow from the cell the
    // banshee is in when it is asked.
    b->SetCell(6, 5);
    EXPECT_EQ(b->DrawAlpha(), Banshee::kAlphaOpen);
}

TEST_F(BansheeTest, ItTargetsTheNearestDwarfAtAnyDistanceAndPlansAFlight)
{
    Banshee* b = MakeBanshee(vec2i(2, 2));
    EXPECT_EQ(b->FindTarget(), nullptr);
    Worker* far = Dwarf(vec2i(19, 15));
    Worker* near = Dwarf(vec2i(12, 12));
    // Dwarf() registers with the AI manager alone, so both are also made active in the enemy
    // manager. The far one goes in first, so picking simply the first entry would fail. Squared
    // distances are 17² + 13² = 458 and 10² + 10² = 200, both far past the attack radius.
    EnemyManager::Instance()->AddActive(far);
    EnemyManager::Instance()->AddActive(near);
    EXPECT_EQ(b->FindTarget(), static_cast<IEnemyBase*>(near));
    b->Think();
    EXPECT_FALSE(b->IsEmpty()) << "a swoop or a drift is queued";
}

TEST_F(BansheeTest, ItFliesThroughSolidRockOnItsPlannedFlight)
{
    // The rock spans columns 4 to 16 and rows 4 to 12, so the start on 6,8 and the goal on 12,8
    // both lie inside it, as does the straight line between them.
    for (int32_t y = 4; y <= 12; ++y)
        for (int32_t x = 4; x <= 16; ++x)
            world.GetCell(x, y)->front = Index("rock");
    Banshee* b = MakeBanshee(vec2i(6, 8));
    const vec2f start = b->GetPosition();
    const vec2f goal(start.x + 6.0f * Size(), start.y);
    b->Add(new AI_TaskDirectFly(b, goal, Banshee::kStateStanding, 0.0f));
    // At most 240 steps of 1/60 s, four seconds of game time: a flight that gets stuck ends in
    // failed checks and not in an endless loop.
    for (int i = 0; i < 240 && b->GetPosition().x < goal.x - 1.0f; ++i)
        b->Update(1.0f / 60.0f);
    EXPECT_NEAR(b->GetPosition().x, goal.x, 1.0f);
    EXPECT_NEAR(b->GetPosition().y, goal.y, 1.0f);
    EXPECT_EQ(b->GetCell(), vec2i(12, 8));
    EXPECT_EQ(b->DrawAlpha(), Banshee::kAlphaInside);
}

TEST_F(BansheeTest, ItsFrameShowsItsHealthOnItsBarAndKeepsItsSoundPlaying)
{
    Banshee* b = MakeBanshee(vec2i(10, 8));
    // The instance is made with a null argument; the test follows just its state and position.
    Ref<SoundInstance> wail(new SoundInstance(nullptr));
    b->SetSound(AI::kSoundAmbient, wail);
    // The bar takes values once it has been drawn.
    b->EnergyUI::Draw(0.0f, 0.0f, b->GetHealth(), b->GetMaxHealth());
    b->Update(0.1f);
    EXPECT_FLOAT_EQ(b->GetLastValue(), 30.0f);
    EXPECT_EQ(wail->GetState(), SoundInstance::kPlaying);
    EXPECT_EQ(wail->GetPosition().x, b->GetPosition().x);

    // 30 - 12 leaves 18. Health and sound are changed together, so one more update has to bring
    // both up to date.
    b->ApplyDamage(nullptr, 12.0f, 0);
    wail->Stop(0.0f);
    b->Update(0.1f);
    EXPECT_FLOAT_EQ(b->GetLastValue(), 18.0f);
    EXPECT_EQ(wail->GetState(), SoundInstance::kPlaying) << "a stopped wail starts again";
}

TEST_F(BansheeTest, TheFirstFourteenTargetBehavioursOnItsObjectFollowIt)
{
    Banshee* b = MakeBanshee(vec2i(10, 8));
    std::vector<TargetKeeper*> keepers;
    // The loop runs to kTargetSlots inclusive, which makes one keeper more than there are slots;
    // the last must keep its 0,0.
    for (size_t i = 0; i <= Banshee::kTargetSlots; ++i)
    {
        keepers.push_back(new TargetKeeper());
        b->AddComponent(keepers.back());
    }
    // Both coordinates differ from the keepers' 0,0, so a keeper that was passed over cannot look
    // like one that follows.
    b->SetCell(12, 9);
    b->Update(0.1f);
    for (size_t i = 0; i < keepers.size(); ++i)
    {
        SCOPED_TRACE(i);
        const bool follows = i < Banshee::kTargetSlots;
        EXPECT_EQ(keepers[i]->target.x, follows ? 12 : 0);
        EXPECT_EQ(keepers[i]->target.y, follows ? 9 : 0);
    }
}

TEST_F(BansheeTest, ACopyOfAnotherMachinesBansheeScreamsOnItsAttackEventAndMovesItsTargets)
{
    Banshee* b = MakeBanshee(vec2i(10, 8));
    b->SetNetworkReplica(true);
    auto* keeper = new TargetKeeper();
    b->AddComponent(keeper);
    Worker* dwarf = Dwarf(vec2i(11, 8));
    FakeAnimation* attack = Attacking(b, "attack");
    // Called directly and not through Update, so the scream can come from nothing but the pending
    // animation event.
    b->PlayStepEffect(0.1f);
    EXPECT_TRUE(dwarf->HasAffecter("speed"));
    // Emptying the event is what keeps one attack event from causing a second scream on the next
    // step.
    EXPECT_TRUE(attack->event.empty()) << "the event is taken";
    EXPECT_EQ(keeper->target.x, 10);
    EXPECT_EQ(keeper->target.y, 8);

    // Outside the attack state the event is left alone.
    Worker* other = Dwarf(vec2i(9, 8));
    // Animation and event are the same as before and just the state differs. A new dwarf is needed
    // as well, since the first is already slowed and would show nothing.
    b->SetStateRaw(Banshee::kStateStanding);
    attack->SetEvent(String("attack"));
    b->PlayStepEffect(0.1f);
    EXPECT_FALSE(other->HasAffecter("speed"));
    EXPECT_EQ(attack->event, String("attack"));
}

TEST_F(BansheeTest, AnOwnedBansheeSendsItsStateAndPlaceInANetworkGameAndACopySendsNothing)
{
    EnemyManager& enemies = *EnemyManager::Instance();
    // The queued records that name a creature: a state record and a place record both begin with
    // its network identity.
    const auto sentFor = [&enemies](const Banshee& b) {
        // The identity is written with the records' own byte helper, so the first eight bytes can
        // be compared directly; records of other creatures do not count.
        uint8_t id[8];
        NetBytes::PutU64(id, b.GetNetworkId());
        int states = 0, places = 0;
        for (const EnemyManager::StateRecord& record : enemies.GetStateRecords())
            states += std::equal(id, id + 8, record.begin()) ? 1 : 0;
        for (const EnemyManager::PositionRecord& record : enemies.GetPositionRecords())
            places += std::equal(id, id + 8, record.begin()) ? 1 : 0;
        return std::pair<int, int>(states, places);
    };
    // Far from every player a state goes out once a second.
    const auto fly = [](Banshee& b) {
        // 30 steps of 0.05 s make 1.5 s, longer than the one-second interval, so at least one
        // state is due.
        for (int i = 0; i < 30; ++i)
            b.Update(0.05f);
    };
    const struct
    {
        const char* what;
        bool network;
        bool copy;
        bool sends;
    } cases[] = {
        {"a game without the network", false, false, false},
        {"the owner in a network game", true, false, true},
        {"another machine's copy", true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BansheeNetworkGame game;
        if (c.network)
            GameSession::SetSource(&game);
        // The queues belong to the shared manager and would otherwise carry records from one case
        // into the next.
        enemies.GetStateRecords().clear();
        enemies.GetPositionRecords().clear();
        delete banshee;
        Banshee* b = MakeBanshee(vec2i(10, 8));
        b->SetNetworkReplica(c.copy);
        fly(*b);
        const std::pair<int, int> sent = sentFor(*b);
        // The source is a local of this round, so it must be unset before the round ends or the
        // session would keep a dangling pointer.
        GameSession::SetSource(nullptr);
        EXPECT_EQ(sent.first > 0, c.sends) << "its state";
        EXPECT_EQ(sent.second > 0, c.sends) << "its place";
        // Rules out that a case sent nothing merely because its banshee had died.
        EXPECT_NE(b->GetState(), Banshee::kStateDead) << "it flies on at night";
    }
}

TEST_F(BansheeTest, ABansheeWithALifeTimeDiesWhenItRunsOut)
{
    Banshee* b = MakeBanshee(vec2i(10, 8));
    b->SetLifeTime(0.25f);
    // After 0.1 s, 0.15 s of the 0.25 s are left; the next step of 0.2 s brings the total to 0.3 s
    // and passes the limit.
    b->Update(0.1f);
    EXPECT_NE(b->GetState(), Banshee::kStateDead);
    b->Update(0.2f);
    EXPECT_EQ(b->GetState(), Banshee::kStateDead);

    delete banshee;
    // No life time is set here, so ten seconds of updates run with the default.
    Banshee* forever = MakeBanshee(vec2i(10, 8));
    for (int i = 0; i < 10; ++i)
        forever->Update(1.0f);
    EXPECT_NE(forever->GetState(), Banshee::kStateDead) << "a life time of -1 never runs out";
}
