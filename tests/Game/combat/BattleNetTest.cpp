// The combat layer's messages and copies: the checks of a received message, the replica's
// position buffer and snapping, its state request after silence, pushes between machines, the
// forwarded blows, and the missiles that fly into a creature.
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// A creature of the combat layer that may be another machine's copy, with four animation slots.
class NetCopy : public Battle
{
public:
    // Four slots make 0 to 3 the valid animation indices, which the message checks below depend
    // on.
    explicit NetCopy(World* world = nullptr) : Battle(String(), world)
    {
        SetSize(30, 40);
        GetAnimations().resize(4);
    }
    // The three answers come from plain fields, so a test can turn one creature into an owner, a
    // copy, a penned animal or an unwilling shooter without the game state behind them.
    bool IsReplica() const override { return replica; }
    bool IsPenned() const override { return penned; }
    bool CanAttack(const IEnemyBase* other) const override { return allowed && other != this; }
    bool replica = false;
    bool penned = false;
    bool allowed = true;
};

// A network session without peers whose answers never change. Installing it is what separates the
// network cases from single play.
struct CopyNetworkGame : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// Builds a position message: the clock at byte 1, x at 13 and y at 17. Bytes that are not set stay
// zero, and the vector has the exact size the handler expects.
std::vector<uint8_t> PositionMessage(float clock, float x, float y)
{
    std::vector<uint8_t> m(Battle::kPositionMessageSize, 0);
    m[0] = Battle::kPositionMessage;
    NetBytes::PutF32(m.data() + 1, clock);
    NetBytes::PutF32(m.data() + 13, x);
    NetBytes::PutF32(m.data() + 17, y);
    return m;
}

// Builds a whole state message. The values start at byte 17, and the last one, 79 at byte 37, is
// read back through GetRecordByteB to show that the end of the record arrives too.
std::vector<uint8_t> StateMessage(int32_t animation, float health, float maximum, int32_t facing)
{
    std::vector<uint8_t> m(Battle::kStateMessageSize, 0);
    m[0] = Battle::kStateMessage;
    NetBytes::PutI32(m.data() + 17, animation);
    NetBytes::PutF32(m.data() + 21, health);
    NetBytes::PutF32(m.data() + 25, maximum);
    NetBytes::PutI32(m.data() + 29, facing);
    NetBytes::PutF32(m.data() + 33, 1.0f);
    NetBytes::PutI32(m.data() + 37, 79);
    return m;
}

// The state's record behind the id byte, as the older network layer hands each record of its
// batches on.
std::vector<uint8_t> StateRecordMessage(int32_t animation, float health, float maximum, int32_t facing)
{
    // Made from the whole message by leaving out bytes 1 to 8, so both forms hold the same values.
    // The animation moves from byte 17 to byte 9, and the result is eight bytes shorter.
    const std::vector<uint8_t> whole = StateMessage(animation, health, maximum, facing);
    std::vector<uint8_t> m{Battle::kStateMessage};
    m.insert(m.end(), whole.begin() + 9, whole.end());
    return m;
}

// The index sits at byte 9 and the operation at byte 13, both four bytes wide, so a negative or
// too large index can be sent as it is.
std::vector<uint8_t> AnimationMessage(int32_t index, int32_t operation)
{
    std::vector<uint8_t> m(Battle::kAnimationMessageSize, 0);
    m[0] = Battle::kAnimationMessage;
    NetBytes::PutI32(m.data() + 9, index);
    NetBytes::PutI32(m.data() + 13, operation);
    return m;
}

// Activity and state are single bytes at 9 and 10, which leaves room for values such as 200 that
// the creature has to refuse.
std::vector<uint8_t> StateActivityMessage(uint8_t activity, uint8_t state)
{
    std::vector<uint8_t> m(Battle::kStateActivityMessageSize, 0);
    m[0] = Battle::kStateActivityMessage;
    m[9] = activity;
    m[10] = state;
    return m;
}

// The push vector follows at bytes 9 and 13; no clock is written here.
std::vector<uint8_t> PushMessage(float x, float y)
{
    std::vector<uint8_t> m(Battle::kPushMessageSize, 0);
    m[0] = Battle::kPushMessage;
    NetBytes::PutF32(m.data() + 9, x);
    NetBytes::PutF32(m.data() + 13, y);
    return m;
}

// Sets the attacker's id at byte 17, the amount at 25 and the sender's clock at 33. The other
// bytes stay zero, the target's id included, because the tests hand the message to the owner
// directly.
std::vector<uint8_t> DamageMessage(uint64_t attacker, float amount, float clock)
{
    std::vector<uint8_t> m(IEnemyBase::kDamageMessageSize, 0);
    m[0] = IEnemyBase::kDamageMessage;
    NetBytes::PutU64(m.data() + 17, attacker);
    NetBytes::PutF32(m.data() + 25, amount);
    NetBytes::PutF32(m.data() + 33, clock);
    return m;
}

// Returns the creature's own verdict, true when the message was applied. An empty vector arrives
// with size 0, so the handler has to look at the size before it reads the id byte.
bool ApplyMessage(Battle& creature, const std::vector<uint8_t>& message)
{
    return creature.HandleNetMessage(message.data(), message.size());
}

class BattleNetTest : public objtest::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // Every attackable joins the registry as it is made.
        EnemyManager::Instance();
        // Messages sent by an earlier test would spoil the counts, since the list is shared.
        NetworkHelper::GetSentMessages().clear();
    }
    void TearDown() override
    {
        // The source, the network flags and the world clock are shared state that individual tests
        // change. They are put back here so that a test need not clean up after itself, also when
        // an assertion ends it early.
        GameSession::SetSource(nullptr);
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::GetSentMessages().clear();
        WorldClock = 0.0f;
        // Released before the base fixture is torn down, the reverse of the order in SetUp.
        EnemyManager::ReleaseInstance();
        ObjectTest::TearDown();
    }
};
} // namespace

// Gives a fresh creature one message per case and compares the verdict. Valid messages stand among
// the broken ones, so a handler that refused everything would fail as well.
TEST_F(BattleNetTest, AMessageOfTheWrongSizeOrWithValuesTheCreatureDoesNotKnowIsDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> message;
        bool applied;
    };
    std::vector<uint8_t> shortState = StateMessage(1, 10.0f, 20.0f, 1);
    // One byte less than a valid message, with the values untouched, so the length alone can be
    // the cause of the refusal. The short record and the long push are made the same way.
    shortState.pop_back();
    std::vector<uint8_t> shortRecord = StateRecordMessage(1, 10.0f, 20.0f, 1);
    shortRecord.pop_back();
    std::vector<uint8_t> longPush = PushMessage(1.0f, 0.0f);
    longPush.push_back(0);
    // Animation 4 is the first index past the four slots, and -1 the first below them. Length,
    // range and finiteness are varied one at a time against an otherwise valid message.
    const Case cases[] = {
        {"a whole state", StateMessage(1, 10.0f, 20.0f, 1), true},
        {"a state a byte short", shortState, false},
        {"a health that is not a number", StateMessage(1, nan, 20.0f, 1), false},
        {"an infinite maximum health", StateMessage(1, 10.0f, inf, 1), false},
        {"an animation past the table", StateMessage(4, 10.0f, 20.0f, 1), false},
        {"a negative animation", StateMessage(-1, 10.0f, 20.0f, 1), false},
        {"a facing of 5", StateMessage(1, 10.0f, 20.0f, 5), false},
        {"a state's record", StateRecordMessage(1, 10.0f, 20.0f, 1), true},
        {"a state's record a byte short", shortRecord, false},
        {"a record whose health is not a number", StateRecordMessage(1, nan, 20.0f, 1), false},
        {"a record with an animation past the table", StateRecordMessage(4, 10.0f, 20.0f, 1), false},
        {"a position", PositionMessage(1.0f, 100.0f, 50.0f), true},
        {"a position that is not finite", PositionMessage(1.0f, inf, 50.0f), false},
        {"a clock that is not a number", PositionMessage(nan, 100.0f, 50.0f), false},
        {"an animation start", AnimationMessage(2, Battle::kAnimOpStart), true},
        {"an animation outside the table", AnimationMessage(9, Battle::kAnimOpStart), false},
        {"an unknown animation operation", AnimationMessage(2, 1), false},
        {"a known state and activity", StateActivityMessage(25, 25), true},
        {"a state byte the creature does not know", StateActivityMessage(25, 200), false},
        {"an activity byte the creature does not know", StateActivityMessage(250, 0), false},
        {"a push", PushMessage(1.0f, 0.0f), true},
        {"a push a byte long", longPush, false},
        {"a push that is not finite", PushMessage(nan, 0.0f), false},
        {"an unknown id", std::vector<uint8_t>{200, 1, 2}, false},
        {"nothing", std::vector<uint8_t>{}, false},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, because an accepted push or position would change how the next
        // message is received.
        NetCopy copy;
        copy.SetHealth(5.0f);
        EXPECT_EQ(ApplyMessage(copy, c.message), c.applied) << c.what;
        // Checked after accepted and refused messages alike: a NaN or infinity must not reach the
        // creature, even where the verdict is right. The qualified call uses the getter of AI
        // itself.
        EXPECT_TRUE(std::isfinite(copy.AI::GetHealth())) << c.what;
        EXPECT_TRUE(std::isfinite(copy.GetPosition().x) && std::isfinite(copy.GetPushVelocity().x)) << c.what;
    }

    // Both forms carry the same values.
    for (const std::vector<uint8_t>& state :
         {StateMessage(3, 12.0f, 30.0f, -1), StateRecordMessage(3, 12.0f, 30.0f, -1)})
    {
        // The two forms differ in length and offsets, so equal results show that each is read with
        // its own layout.
        NetCopy copy;
        ASSERT_TRUE(ApplyMessage(copy, state)) << state.size();
        EXPECT_FLOAT_EQ(copy.AI::GetHealth(), 12.0f) << state.size();
        EXPECT_FLOAT_EQ(copy.AI::GetMaxHealth(), 30.0f) << state.size();
        EXPECT_EQ(copy.GetAnimationIndex(), 3) << state.size();
        EXPECT_EQ(copy.GetFacing(), -1) << state.size();
        EXPECT_EQ(copy.GetRecordByteB(), 79) << state.size();
    }
}

TEST_F(BattleNetTest, ACloseRecentPositionIsBufferedAndALateOrFarOneSnapsTheCopy)
{
    struct Case
    {
        const char* what;
        float clock;
        float x;
        bool snapped;
    };
    // The copy stands at x 0 with one buffered point at clock 10.
    for (const Case& c : {Case{"0.5 s later, near", 10.5f, 50.0f, false}, Case{"1.0 s later", 11.0f, 50.0f, false},
                          Case{"1.5 s later", 11.5f, 50.0f, true}, Case{"older than the last", 9.5f, 50.0f, true},
                          Case{"400 units away", 10.5f, 400.0f, true}, Case{"no clock", 0.0f, 50.0f, true}})
    {
        NetCopy copy;
        copy.SetPosition(vec2f(0.0f, 0.0f));
        // The first point has nothing before it to measure from, so its duration is 0. The points
        // after it take the difference of the clocks, for example 10.5 - 10 = 0.5.
        ASSERT_TRUE(ApplyMessage(copy, PositionMessage(10.0f, 20.0f, 0.0f)));
        ASSERT_EQ(copy.GetReplicaPath().size(), 1u);
        EXPECT_FLOAT_EQ(copy.GetReplicaPath()[0].duration, 0.0f) << "the first point has no duration";
        ASSERT_TRUE(ApplyMessage(copy, PositionMessage(c.clock, c.x, 0.0f)));
        if (c.snapped)
        {
            // A snap drops the buffered points as well as moving the copy. Old points left behind
            // would pull it back from the new place.
            EXPECT_TRUE(copy.GetReplicaPath().empty()) << c.what;
            EXPECT_FLOAT_EQ(copy.GetPosition().x, c.x) << c.what;
        }
        else
        {
            ASSERT_EQ(copy.GetReplicaPath().size(), 2u) << c.what;
            EXPECT_FLOAT_EQ(copy.GetReplicaPath()[1].duration, c.clock - 10.0f) << c.what;
            // Receiving a point does not move the copy, which stays at 0 until its replica update
            // runs.
            EXPECT_FLOAT_EQ(copy.GetPosition().x, 0.0f) << c.what;
        }
    }
}

TEST_F(BattleNetTest, TheCopyKeepsFifteenPointsAndHeadsForTheNewest)
{
    CopyNetworkGame game;
    GameSession::SetSource(&game);
    NetCopy copy;
    copy.replica = true;
    copy.SetPosition(vec2f(0.0f, 0.0f));
    // Sixteen points, 0.1 s and 2 units apart, stay well inside the limits for buffering, so the
    // buffer's size is the only thing that can remove one. The last point is at x 32.
    for (int i = 1; i <= 16; ++i)
        ASSERT_TRUE(
            ApplyMessage(copy, PositionMessage(0.1f * static_cast<float>(i), 2.0f * static_cast<float>(i), 0.0f)));
    ASSERT_EQ(copy.GetReplicaPath().size(), Battle::kReplicaPathLimit);
    // The first message was at x 2. With room for fifteen, the sixteenth pushes it out and the
    // second, at x 4, becomes the front.
    EXPECT_FLOAT_EQ(copy.GetReplicaPath().front().point.x, 4.0f) << "the oldest went";
    EXPECT_FLOAT_EQ(copy.GetReplicaPath().back().point.x, 32.0f);
    // The average duration is 14 x 0.1 / 15 s; the copy covers the distance at that pace.
    copy.UpdateReplica(0.01f);
    EXPECT_GT(copy.GetPosition().x, 0.0f);
    EXPECT_LT(copy.GetPosition().x, 32.0f);
    // Fifty steps of 0.05 s make 2.5 s, more than the copy needs. It must stop exactly on the
    // newest point and not run past it.
    for (int i = 0; i < 50; ++i)
        copy.UpdateReplica(0.05f);
    EXPECT_FLOAT_EQ(copy.GetPosition().x, 32.0f);
    EXPECT_TRUE(copy.GetReplicaPath().empty()) << "reached: the buffer is emptied";
}

// Steps the copy in whole seconds and counts the requests sent. The first wait is ten seconds, the
// later one twenty, and a received message starts the wait over.
TEST_F(BattleNetTest, ASilentCopyAsksForItsStateAfterTenSecondsThenEveryTwenty)
{
    CopyNetworkGame game;
    GameSession::SetSource(&game);
    // The request needs a running network game: the client and the mode are both set here, and the
    // assertion after them makes sure of it before any waiting is measured.
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    ASSERT_TRUE(NetworkHelper::IsHlkGameRunning());
    NetCopy copy;
    copy.replica = true;
    copy.SetIdentity(new BaseIdentifierItem(0x55));
    // Counts by the id byte, so other messages in the shared list do not disturb the result. The
    // test for an empty message comes first, since its first byte could not be read.
    const auto requests = [] {
        int n = 0;
        for (const NetworkHelper::SentMessage& sent : NetworkHelper::GetSentMessages())
            n += !sent.bytes.empty() && sent.bytes[0] == Battle::kStateRequestMessage ? 1 : 0;
        return n;
    };
    for (int i = 0; i < 9; ++i)
        copy.UpdateReplica(1.0f);
    // Arrives after nine silent seconds. Nine more follow without a request although eighteen have
    // passed in all, and the next one completes ten seconds since this message.
    ApplyMessage(copy, PositionMessage(1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 9; ++i)
        copy.UpdateReplica(1.0f);
    EXPECT_EQ(requests(), 0) << "a message restarts the wait";
    copy.UpdateReplica(1.0f);
    ASSERT_EQ(requests(), 1);
    const NetworkHelper::SentMessage& sent = NetworkHelper::GetSentMessages().back();
    ASSERT_EQ(sent.bytes.size(), Battle::kIdMessageSize);
    // The id behind the message byte is the copy's own, 0x55, by which the request names the
    // creature it is about.
    EXPECT_EQ(NetBytes::GetU64(sent.bytes.data() + 1), 0x55u);
    EXPECT_FALSE(sent.reliable);
    // Nineteen further seconds bring nothing and the twentieth brings the second request, so the
    // shorter first wait is not used again.
    for (int i = 0; i < 19; ++i)
        copy.UpdateReplica(1.0f);
    EXPECT_EQ(requests(), 1);
    copy.UpdateReplica(1.0f);
    EXPECT_EQ(requests(), 2);
}

TEST_F(BattleNetTest, PushesGoToTheOwnerOneAtATime)
{
    // The owner takes a received push only while it is not moving under another.
    NetCopy owner;
    // The creature is at rest, so the push is taken and becomes its push velocity. The next one
    // finds it moving and is refused, leaving x at 30 and not 40 or 10.
    ASSERT_TRUE(ApplyMessage(owner, PushMessage(30.0f, -5.0f)));
    EXPECT_FALSE(ApplyMessage(owner, PushMessage(10.0f, 0.0f))) << "a push while moving under one is lost";
    EXPECT_FLOAT_EQ(owner.GetPushVelocity().x, 30.0f);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "a received push is not sent on";
    // A local impulse skips that restriction and is added, 30 + 1 = 31.
    owner.AddImpulse(vec2f(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(owner.GetPushVelocity().x, 31.0f) << "the owner's own pushes add up";

    // A copy sends its pushes to the owner in a network game and nothing in single play.
    NetCopy copy;
    copy.replica = true;
    copy.SetIdentity(new BaseIdentifierItem(9));
    // The same call is made twice, first without a session source and then with one, so the
    // session alone decides whether a message leaves.
    copy.AddImpulse(vec2f(4.0f, 2.0f));
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());
    CopyNetworkGame game;
    GameSession::SetSource(&game);
    copy.AddImpulse(vec2f(4.0f, 2.0f));
    // The copy does not move itself; the push goes to the owner. Applying it here too would move
    // the copy on its own account.
    EXPECT_FLOAT_EQ(copy.GetPushVelocity().x, 0.0f);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const std::vector<uint8_t>& sent = NetworkHelper::GetSentMessages()[0].bytes;
    ASSERT_EQ(sent.size(), Battle::kPushMessageSize);
    EXPECT_EQ(sent[0], Battle::kPushMessage);
    // The id tells the receiving side which creature is pushed. It stands at byte 1 and the vector
    // starts at byte 9, as in the received pushes above.
    EXPECT_EQ(NetBytes::GetU64(sent.data() + 1), 9u);
    EXPECT_FLOAT_EQ(NetBytes::GetF32(sent.data() + 9), 4.0f);
    EXPECT_FALSE(NetworkHelper::GetSentMessages()[0].reliable);
}

TEST_F(BattleNetTest, AForwardedBlowCountsOnlyFromAKnownAttackerWithinFourSeconds)
{
    // Sender clocks are compared with this value. 53.5 is 3.5 s away and counts, 45.5 is 4.5 s
    // away and does not; the accepted one lies ahead of the local clock, so a sender running ahead
    // is tolerated.
    WorldClock = 50.0f;
    NetCopy owner;
    owner.SetHealth(20.0f);
    owner.SetMaxHealth(20.0f);
    NetCopy attacker;
    // The message carries just an id, so the attacker has to be found by it. 0x999 belongs to
    // nobody here and is refused even with a matching clock.
    attacker.SetIdentity(new BaseIdentifierItem(0x1234));
    struct Case
    {
        const char* what;
        uint64_t id;
        float clock;
        bool applied;
    };
    for (const Case& c : {Case{"in time", 0x1234, 53.5f, true}, Case{"4.5 s late", 0x1234, 45.5f, false},
                          Case{"an unknown attacker", 0x999, 50.0f, false}})
    {
        // The owner is shared by the three cases and its damage adds up, so each case measures the
        // difference and not the total.
        const float before = owner.GetDamageTaken();
        EXPECT_EQ(ApplyMessage(owner, DamageMessage(c.id, 3.0f, c.clock)), c.applied) << c.what;
        EXPECT_FLOAT_EQ(owner.GetDamageTaken() - before, c.applied ? 3.0f : 0.0f) << c.what;
    }
}

// State 4 is sent first to show that a state message by itself leaves the mark alone; the dead
// state then removes it.
TEST_F(BattleNetTest, ADeadStateFromTheOwnerClearsTheMark)
{
    NetCopy copy;
    copy.SetMarked(true);
    ASSERT_TRUE(ApplyMessage(copy, StateActivityMessage(0, 4)));
    EXPECT_TRUE(copy.IsMarked());
    EXPECT_EQ(copy.GetState(), 4);
    ASSERT_TRUE(ApplyMessage(copy, StateActivityMessage(0, AI::kStateDead)));
    EXPECT_FALSE(copy.IsMarked());
}

namespace
{
// Loads an arrow resource and a block before the world is created, and keeps the arrow's index for
// the launches. TearDown clears the world's contents while the enemy registry still exists, and
// releases the registry after that.
class BattleMissileTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="arrow" properties="arrow,attack=3"/>)");
        Blocks(R"(<block name="rock" resource="arrow"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 20);
        arrow = ResourceIndex("arrow");
        EnemyManager::Instance();
    }
    void TearDown() override
    {
        world.ClearContents();
        EnemyManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // Launches a missile that starts at the given point and heads 100 units to the right. The
    // tests pass the creature's own position, so the missile is on it from the start and no flight
    // has to be simulated. The damage is always 6, while the hit chance is the caller's choice.
    MissileWeapon* FlyingAt(IEnemyBase* shooter, const vec2f& at, float chance)
    {
        MissileWeapon::Launch launch;
        launch.shooter = shooter;
        launch.from = at;
        launch.to = at + vec2f(100.0f, 0.0f);
        launch.ammunition = arrow;
        launch.damage = 6.0f;
        launch.size = 18;
        launch.elevation = -0.02f;
        launch.hitChance = chance;
        launch.fullAccuracyCells = 20;
        return MissileWeapon::Fire(launch);
    }
    int32_t arrow = -1;
};
} // namespace

// Separates two outcomes, damage done and missile spent. Refusals by the shooter or the pen leave
// the missile flying and the creature untouched. A mark opens the pen to missiles only if its kind
// is 0, attack; kind 1, shearing, does not.
TEST_F(BattleMissileTest, AMissileHitsUnlessItsShooterRefusesOrTheCreatureIsPennedWithoutAnAttackMark)
{
    struct Case
    {
        const char* what;
        bool allowed;
        bool penned;
        bool marked;
        int32_t markKind;
        bool hit;
        bool spent;
    };
    for (const Case& c : {Case{"a plain hit", true, false, false, 0, true, true},
                          Case{"the shooter refuses", false, false, false, 0, false, false},
                          Case{"penned, unmarked", true, true, false, 0, false, false},
                          Case{"penned, marked for shearing", true, true, true, 1, false, false},
                          Case{"penned, marked for attack", true, true, true, 0, true, true}})
    {
        NetCopy shooter(&world);
        shooter.SetCell(1, 1);
        // The refusal is set on the shooter, because it is the shooter's CanAttack that is asked
        // about the creature.
        shooter.allowed = c.allowed;
        NetCopy creature(&world);
        creature.SetCell(5, 5);
        creature.SetHealth(20.0f);
        creature.SetMaxHealth(20.0f);
        creature.penned = c.penned;
        if (c.marked)
            creature.SetMark(true, c.markKind);
        // Starts at 2 so that a reset to 0 can be seen; a spent missile clears the count and a
        // refused one leaves it.
        creature.SetMissCount(2);
        MissileWeapon* missile = FlyingAt(&shooter, creature.GetPosition(), 1.0f);
        ASSERT_NE(missile, nullptr);
        creature.UpdateMissileHits();
        EXPECT_FLOAT_EQ(creature.GetDamageTaken(), c.hit ? 6.0f : 0.0f) << c.what;
        EXPECT_EQ(missile->GetFlightState() == MissileWeapon::kResolved, c.spent) << c.what;
        EXPECT_EQ(missile->GetShooter() == nullptr, c.hit) << c.what << ": a hit takes the shooter";
        EXPECT_EQ(creature.GetMissCount(), c.spent ? 0 : 2) << c.what;
        // After a refusal the missile is unresolved and still names the shooter, which is a local
        // of this round. Its collect state is therefore set to resolved before the round ends.
        missile->SetCollectState(MissileWeapon::kResolved);
    }
}

// With a hit chance of 0 the creature takes no damage, yet the missile is resolved. That differs
// from a refusal, where it flies on: here the hit was tried and failed, and it must not be tried
// again at the next update.
TEST_F(BattleMissileTest, AMissStillSpendsTheMissile)
{
    NetCopy shooter(&world);
    shooter.SetCell(1, 1);
    NetCopy creature(&world);
    creature.SetCell(5, 5);
    creature.SetHealth(20.0f);
    MissileWeapon* missile = FlyingAt(&shooter, creature.GetPosition(), 0.0f);
    ASSERT_NE(missile, nullptr);
    // A chance of 0 is met only by a draw of exactly 0; the generator is seeded.
    Random::Seed(7u);
    creature.UpdateMissileHits();
    EXPECT_FLOAT_EQ(creature.GetDamageTaken(), 0.0f);
    EXPECT_EQ(missile->GetFlightState(), MissileWeapon::kResolved);
}
