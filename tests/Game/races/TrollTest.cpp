// The troll: its values with their defaults and the arrow resist that would divide by zero, arrow
// and club hits, the reach and the strike's cool-down, the sleeping spots of two trolls, the stuck
// rule, waking, the states a peer may send, the refused troll without a definition, and its record.
#include "Source/Game/races/Troll.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mobtest;
using testsupport::MemoryByteStream;

namespace
{
// The trolls run on a flat map with a rock floor, made through the monsters manager from the
// definitions below. The tests feed a troll damage, targets, parameter messages or debug commands
// and read back its state, facing and cool-down. Where a single decision matters, they tick the
// behaviour tree by hand, so that no other part of the frame takes part. The later definitions
// exist to override the default values or to give a resist below one.
const char* kTrollDefinitions = R"(
    <creature name="troll"><params><ai value="Troll"/><healt value="300"/><attack value="20"/>
        <walk_speed value="50"/><beastiary_name value="troll"/></params>
        <animation_states><state name="idle" ani="idle" loop="true"/><state name="move" ani="move" loop="true"/>
        <state name="attack" ani="attack" next="idle"/><state name="sleep" ani="sleep" loop="true"/>
        <state name="dance" ani="idle" loop="true"/><state name="die" ani="die"/></animation_states></creature>
    <creature name="troll_soft"><params><ai value="Troll"/><healt value="300"/><arrow_resist value="0.6"/>
        <radius value="4"/><attack_distance value="3"/><habitat_radius value="7"/></params></creature>
    <creature name="troll_odd"><params><ai value="Troll"/><healt value="300"/><arrow_resist value="-2"/></params>
        </creature>
    <creature name="stub"><params><ai value="TestMob"/><healt value="50"/></params></creature>)";

class TrollTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // A strike draws its cool-down at random, so a fixed seed keeps each run the same.
        Random::Seed(5);
        Paint(std::vector<std::string>(30, std::string(40, '.')));
        // Row 21 becomes the floor, so creatures placed in row 20 have ground under them.
        for (int32_t x = 0; x < 40; ++x)
            world.GetCell(x, 21)->front = Index("rock");
        Creatures(kTrollDefinitions);
    }
    Troll* MakeTroll(const char* kind = "troll", const vec2i& cell = vec2i(15, 20))
    {
        GameObject* object = nullptr;
        MonstersManager::Instance()->CreateCreature(String(kind), cell, true, &object);
        // The step lets the new troll start, so its values and spawn cell can be read on return.
        // The cast gives null if the definition made some other kind of creature.
        Step(0.0f);
        return dynamic_cast<Troll*>(object);
    }
    MobGameObject* Dwarf(const vec2i& cell)
    {
        MobGameObject* dwarf = Spawn("stub", cell);
        // Type code 1 and side 1 make the plain creature count as a dwarf and an enemy. Its health
        // of 50 outlasts one strike of 20.
        dwarf->SetTypeCode(1);
        dwarf->SetSide(1);
        return dwarf;
    }
    // Positions are finer than cells, which lets a test stand one unit inside or outside the
    // reach.
    static void MoveTo(GameObject& object, const vec2f& point) { object.GetTransform()->SetPosition(point); }
};
} // namespace

TEST_F(TrollTest, ReadsItsValuesAndTakesAResistBelowOneAsOne)
{
    struct Case
    {
        const char* kind;
        int32_t arrowResist;
        int32_t radius;
        // Measured in position units while the definition counts cells: 3 in the definition
        // becomes 180, at 60 units to a cell.
        float attackDistance;
        int32_t habitat;
    };
    // The first row shows the defaults. Both 0.6 and -2 end up as a resist of 1, the smallest
    // whole divisor that leaves the damage as it was.
    const Case cases[] = {
        {"troll", 3, 8, 120.0f, 5},
        {"troll_soft", 1, 4, 180.0f, 7},
        {"troll_odd", 1, 8, 120.0f, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Troll* troll = MakeTroll(c.kind);
        ASSERT_NE(troll, nullptr);
        EXPECT_EQ(troll->GetArrowResist(), c.arrowResist);
        EXPECT_EQ(troll->GetSearchRadius(), c.radius);
        EXPECT_FLOAT_EQ(troll->GetAttackDistance(), c.attackDistance);
        EXPECT_EQ(troll->GetHabitatRadius(), c.habitat);
        EXPECT_EQ(troll->GetState(), Troll::State::Aggressive) << "aggressive from the start";
        EXPECT_EQ(troll->GetTypeCode(), Troll::kTypeCode);
        EXPECT_EQ(troll->GetSpawnCell(), vec2i(15, 20));
        // Trolls of the earlier rows stand on this same cell, but they are not asleep and so do
        // not take the spot away.
        EXPECT_EQ(troll->GetSleepSpot(), vec2i(15, 20));
    }
}

TEST_F(TrollTest, ArrowsHurtItLessAndAnyHitMakesItAggressive)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        float lost;
    };
    // An arrow's damage is divided by the default resist of 3, so 9 costs 3 health. Damage of kind
    // 0 is not divided.
    const Case cases[] = {{"an arrow of 9", Troll::kArrowDamage, 3.0f}, {"a club of 9", 0, 9.0f}};
    for (const Case& c : cases)
    {
        Troll* troll = MakeTroll();
        // The troll starts out aggressive, so it has to be put to rest first for the change to
        // show.
        troll->SetState(Troll::State::Sleep);
        const float before = troll->GetHealt();
        // No attacker is given, so the change of state must not depend on knowing who struck.
        troll->ApplyDamage(nullptr, 9.0f, c.kind);
        EXPECT_FLOAT_EQ(before - troll->GetHealt(), c.lost) << c.what;
        EXPECT_EQ(troll->GetState(), Troll::State::Aggressive) << c.what;
    }
}

TEST_F(TrollTest, WithinReachItTurnsAndStrikesAndThenWaits)
{
    Troll* troll = MakeTroll();
    MobGameObject* dwarf = Dwarf(vec2i(20, 20));
    const vec2f at = troll->GetTransform()->GetPosition();
    // Just outside the reach it walks toward the dwarf, but only while its animation shows "idle"
    // or "move": without a skeleton no state is shown, and it stands.
    MoveTo(*dwarf, vec2f(at.x + troll->GetAttackDistance() + 1.0f, at.y));
    troll->SetTarget(dwarf);
    // The dwarf stands to the right, so facing left makes any turn visible.
    troll->SetFacing(-1.0f);
    troll->GetTree()->Tick(Behaviour::TickContext{0.1f, nullptr, nullptr});
    EXPECT_FLOAT_EQ(troll->GetVelocityX(), 0.0f);
    EXPECT_FLOAT_EQ(troll->GetFacing(), -1.0f) << "the walk turns it only when it walks";
    // Within reach: it stops and turns toward the dwarf to attack.
    MoveTo(*dwarf, vec2f(at.x + troll->GetAttackDistance() - 1.0f, at.y));
    troll->GetTree()->Tick(Behaviour::TickContext{0.1f, nullptr, nullptr});
    EXPECT_FLOAT_EQ(troll->GetVelocityX(), 0.0f);
    EXPECT_FLOAT_EQ(troll->GetFacing(), 1.0f);
    const float before = dwarf->GetHealt();
    // The strike is called directly, without waiting for an attack animation. It takes the attack
    // value of 20 from the definition and draws a cool-down of 2 to 3 seconds.
    troll->StrikeTarget();
    EXPECT_FLOAT_EQ(before - dwarf->GetHealt(), 20.0f);
    EXPECT_GE(troll->GetAttackCooldown(), 2.0f);
    EXPECT_LE(troll->GetAttackCooldown(), 3.0f);
    EXPECT_EQ(troll->FindEnemy(), nullptr) << "no target while the cool-down runs";
    // Out of reach the strike misses but the cool-down starts all the same.
    MoveTo(*dwarf, vec2f(at.x + troll->GetAttackDistance() + 30.0f, at.y));
    // With the old cool-down cleared, a value of at least 2 afterwards can only come from the
    // missed strike.
    troll->SetAttackCooldown(0.0f);
    const float untouched = dwarf->GetHealt();
    troll->StrikeTarget();
    EXPECT_FLOAT_EQ(dwarf->GetHealt(), untouched);
    EXPECT_GE(troll->GetAttackCooldown(), 2.0f);
}

TEST_F(TrollTest, ATrollRightBelowItsTargetFacesNeither)
{
    Troll* troll = MakeTroll();
    MobGameObject* dwarf = Dwarf(vec2i(15, 19));
    const vec2f at = troll->GetTransform()->GetPosition();
    // The dwarf is 40 units straight above, well within reach. The horizontal difference is zero,
    // so there is no side to turn to and the facing becomes 0.
    MoveTo(*dwarf, vec2f(at.x, at.y - 40.0f));
    troll->SetTarget(dwarf);
    troll->GetTree()->Tick(Behaviour::TickContext{0.1f, nullptr, nullptr});
    EXPECT_FLOAT_EQ(troll->GetFacing(), 0.0f);
}

TEST_F(TrollTest, TwoTrollsOfOneSpawnCellSleepSideBySide)
{
    Troll* first = MakeTroll("troll", vec2i(15, 20));
    Troll* second = MakeTroll("troll", vec2i(15, 20));
    // Only a sleeping troll holds its spot, so the first one must be asleep before the second
    // chooses.
    first->SetState(Troll::State::Sleep);
    second->ChooseSleepSpot();
    EXPECT_EQ(second->GetSleepSpot(), vec2i(14, 20)) << "the nearest free cell, left before right";
    // A wall on the left: the right.
    world.GetCell(14, 20)->front = Index("rock");
    second->ChooseSleepSpot();
    EXPECT_EQ(second->GetSleepSpot(), vec2i(16, 20));
    // Not asleep, the other's spot is free.
    first->SetState(Troll::State::Idle);
    second->ChooseSleepSpot();
    EXPECT_EQ(second->GetSleepSpot(), vec2i(15, 20));
}

TEST_F(TrollTest, AStuckTrollBecomesIdleAfterTenSidewaysSteps)
{
    Troll* troll = MakeTroll();
    ASSERT_EQ(troll->GetState(), Troll::State::Aggressive);
    troll->OnStuck(9.0f, 0.0f);
    EXPECT_EQ(troll->GetState(), Troll::State::Aggressive);
    // Ten itself is enough; nine left the troll aggressive.
    troll->OnStuck(10.0f, 0.0f);
    EXPECT_EQ(troll->GetState(), Troll::State::Idle);
}

TEST_F(TrollTest, WakingAndThePeersStatesTurnItAggressiveOnlyFromRest)
{
    Troll* troll = MakeTroll();
    for (const Troll::State rest : {Troll::State::Idle, Troll::State::Dance, Troll::State::Sleep})
    {
        troll->SetState(rest);
        troll->WakeUp();
        EXPECT_EQ(troll->GetState(), Troll::State::Aggressive);
    }
    // Return is not a state of rest, so a wake must not break off the way back.
    troll->SetState(Troll::State::Return);
    troll->WakeUp();
    EXPECT_EQ(troll->GetState(), Troll::State::Return);
    // A state received from a peer, as its parameter message arrives: one of the five is taken,
    // any other value is ignored.
    const uint32_t sync = HashNoCaseSdbm(IStateMachine::kSyncStateParam);
    troll->ReceiveParam(sync, NetParamValue{NetParamValue::kInt, static_cast<int32_t>(Troll::State::Sleep), 0});
    EXPECT_EQ(troll->GetState(), Troll::State::Sleep);
    // The states are numbered 0 to 4, so 5 is the first value past the end and -1 the first before
    // the start. Each has to leave the sleeping troll as it is.
    for (const int32_t bad : {5, -1, 1000})
    {
        troll->ReceiveParam(sync, NetParamValue{NetParamValue::kInt, bad, 0});
        EXPECT_EQ(troll->GetState(), Troll::State::Sleep) << bad;
    }
}

TEST_F(TrollTest, ItsFrameSharesItsStateAndTheDebugCommandSleepPutsItToSleep)
{
    Troll* troll = MakeTroll();
    const uint32_t sync = HashNoCaseSdbm(IStateMachine::kSyncStateParam);
    Step(0.05f);
    // The fallback -1 is no state, so a frame that failed to share the parameter would be noticed.
    EXPECT_EQ(troll->GetIntParam(sync, -1), static_cast<int32_t>(Troll::State::Aggressive));
    // Dance is a state, yet no command of that name exists: the call reports false and changes
    // nothing.
    EXPECT_FALSE(troll->RunDebugCommand("Dance"));
    EXPECT_EQ(troll->GetState(), Troll::State::Aggressive);
    EXPECT_TRUE(troll->RunDebugCommand("Sleep"));
    EXPECT_EQ(troll->GetState(), Troll::State::Sleep);
    // The command changes the state at once, while the shared parameter is written by the frame
    // and is therefore read after another step.
    Step(0.05f);
    EXPECT_EQ(troll->GetIntParam(sync, -1), static_cast<int32_t>(Troll::State::Sleep));
    EXPECT_FALSE(troll->IsParamDirty(sync)) << "alone, the change is not kept for sending";
}

TEST_F(TrollTest, ATrollWithoutADefinitionIsRefused)
{
    auto* troll = dynamic_cast<Troll*>(GameObjectFactory::Instance()->Create(HashString(Troll::kClassName)));
    ASSERT_NE(troll, nullptr);
    // Made through the factory, the troll has no creature name until one is set. The lookup
    // happens when it starts, so the refusal comes with the step and not here.
    troll->SetCreatureName(String("nobody"));
    Step(0.0f);
    EXPECT_TRUE(troll->IsRefused());
    EXPECT_TRUE(troll->IsDestroyed());
}

TEST_F(TrollTest, TheRecordKeepsTheSpawnCellAndALoadedTrollStartsAggressive)
{
    Troll* troll = MakeTroll("troll", vec2i(12, 20));
    // A negative column checks that the sign survives the packing of both coordinates into one
    // 8-byte value. As a little-endian word -3 begins with the byte 0xFD, and y starts at byte 4.
    troll->SetSpawnCell(vec2i(-3, 20));
    troll->SetState(Troll::State::Sleep);
    MemoryByteStream saved;
    troll->SaveState(saved);
    ASSERT_GE(saved.Bytes().size(), 8u);
    EXPECT_EQ(saved.Bytes()[0], 0xFD) << "x in the low word";
    EXPECT_EQ(saved.Bytes()[4], 20) << "y in the high word";
    auto* loaded = dynamic_cast<Troll*>(GameObjectFactory::Instance()->Create(HashString(Troll::kClassName)));
    ASSERT_NE(loaded, nullptr);
    MemoryByteStream in(saved.Bytes());
    // Loading comes before the first step, so the start that follows must keep the loaded spawn
    // cell and also take it as the sleeping spot. The saved sleep is not restored.
    ASSERT_TRUE(loaded->LoadState(in));
    Step(0.0f);
    EXPECT_EQ(loaded->GetSpawnCell(), vec2i(-3, 20));
    EXPECT_EQ(loaded->GetSleepSpot(), vec2i(-3, 20));
    EXPECT_EQ(loaded->GetState(), Troll::State::Aggressive);
    EXPECT_EQ(loaded->GetTarget(), nullptr);
    // A record cut short fails.
    std::vector<uint8_t> cut(saved.Bytes().begin(), saved.Bytes().begin() + 5);
    MemoryByteStream shortIn(cut);
    auto* broken = dynamic_cast<Troll*>(GameObjectFactory::Instance()->Create(HashString(Troll::kClassName)));
    EXPECT_FALSE(broken->LoadState(shortIn));
}
