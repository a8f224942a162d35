// The attackable placed entity: damage down to the destroy hook (once), the kill notices and
// statistics, the type tests, the hit box, the hearts and the mark, the network message and state,
// and the record.
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Render.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
using worldtest::WorldDataTest;

// Counts its crashes; keeps itself when asked to.
class CountingBattleEntity : public BattleEntity
{
public:
    // The count rises before the answer is given, so refused attempts count too: the kept entity
    // in the first test reaches 3 through two refusals and one acceptance.
    bool OnCrash() override
    {
        ++crashes;
        return removable;
    }
    int crashes = 0;
    bool removable = true;
};

// Runs the base fixture's set-up first, then creates a world of 10 by 10 for the entities of these
// tests.
class BattleEntityTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        world.Create(10, 10);
    }
};

// An attacker that counts the kills it is told of.
class Killer : public BattleEntity
{
public:
    // Notes the call and passes it on to BattleEntity, so the base class still does its own work
    // for a kill.
    void OnKill(IEnemyBase* victim, int32_t kind) override
    {
        ++kills;
        lastKind = kind;
        BattleEntity::OnKill(victim, kind);
    }
    int kills = 0;
    // Starts at -1 because 0 is a kind the tests pass themselves; a kill of kind 0 can then be
    // told from no kill.
    int32_t lastKind = -1;
};

// A session source in network mode without peers. A test hands over the address of a local one, so
// it must set the source back to nullptr before that local goes out of scope. The biome answer can
// be switched while the source is in place.
struct NetworkGame : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    bool biome = false;
};

// Lives outside the test because the sink lambda captures nothing and can reach only static
// storage. It keeps its entries between uses, so the test clears it first.
std::vector<std::pair<int32_t, float>> s_statistics;

// Follows one entity through a partial blow, the exact killing blow and a blow after death, then a
// second entity whose hook refuses to let it go. Kill notices and the destroy hook are counted
// apart because they follow different rules: a notice can repeat, an accepted destruction cannot.
TEST_F(BattleEntityTest, DamageDestroysOnceAndTellsTheAttackerOfEachKillingBlow)
{
    Ref<CountingBattleEntity> entity(new CountingBattleEntity());
    Ref<Killer> attacker(new Killer());
    entity->SetHealth(10.0f);
    entity->SetMaxHealth(10.0f);
    // 10 - 4 leaves 6, so neither the hook nor the kill notice may run yet.
    entity->ApplyDamage(attacker.Get(), 4.0f, 0);
    EXPECT_FLOAT_EQ(entity->GetHealth(), 6.0f);
    EXPECT_TRUE(entity->IsAlive());
    EXPECT_EQ(entity->crashes, 0);
    EXPECT_EQ(attacker->kills, 0);
    // Exactly the remaining health.
    entity->ApplyDamage(attacker.Get(), 6.0f, 183);
    EXPECT_EQ(entity->crashes, 1);
    EXPECT_EQ(attacker->kills, 1);
    EXPECT_EQ(attacker->lastKind, 183);
    EXPECT_FALSE(entity->IsAlive());
    EXPECT_TRUE(entity->HasCrashed());
    EXPECT_TRUE(entity->IsRemoveMarked());
    // The entity is already at 0 health and destroyed. The blow still notifies the attacker, while
    // neither it nor the update after it calls the hook again.
    entity->ApplyDamage(attacker.Get(), 1.0f, 0);
    entity->Update(0.1f);
    EXPECT_EQ(attacker->kills, 2) << "a further blow is a kill again";
    EXPECT_EQ(entity->crashes, 1) << "destroyed only once";

    // Health set to 0 otherwise (a network state) ends the entity at its next update; a hook that
    // answers false is asked again at each update until it answers true, then never again.
    Ref<CountingBattleEntity> kept(new CountingBattleEntity());
    // With the hook refusing, two updates give two calls and no remove mark. Once it accepts, the
    // third update makes the third call and sets the mark, and the fourth update asks no more.
    kept->removable = false;
    kept->SetHealth(0.0f);
    kept->Update(0.1f);
    kept->Update(0.1f);
    EXPECT_EQ(kept->crashes, 2);
    EXPECT_FALSE(kept->IsRemoveMarked());
    EXPECT_FALSE(kept->IsAlive()) << "no health";
    kept->removable = true;
    kept->Update(0.1f);
    kept->Update(0.1f);
    EXPECT_EQ(kept->crashes, 3);
    EXPECT_TRUE(kept->IsRemoveMarked());
}

// Four calls that could count leave two entries, because a null victim adds nothing to either
// counter. Damage goes to counter 2 with its amount, a kill to counter 4 with 20.
TEST_F(BattleEntityTest, KillsAndDamageGoIntoTheMatchStatistics)
{
    s_statistics.clear();
    BattleEntity::SetStatisticSink([](int32_t counter, float value) { s_statistics.emplace_back(counter, value); });
    NetworkGame game;
    GameSession::SetSource(&game);
    Ref<BattleEntity> tower(new BattleEntity());
    Ref<BattleEntity> victim(new BattleEntity());
    tower->OnDamageDealt(victim.Get(), 7.0f);
    EXPECT_TRUE(s_statistics.empty()) << "damage counts on a biome level only";
    game.biome = true;
    tower->OnDamageDealt(victim.Get(), 7.0f);
    tower->OnDamageDealt(nullptr, 7.0f);
    tower->OnKill(victim.Get(), 0);
    tower->OnKill(nullptr, 0);
    const std::vector<std::pair<int32_t, float>> expected = {{2, 7.0f}, {4, 20.0f}};
    EXPECT_EQ(s_statistics, expected);
    // Flag 1 makes the tower a replica. The list must stay as it was although the victim and the
    // level would otherwise count.
    tower->SetFlag(1);
    tower->OnKill(victim.Get(), 0);
    EXPECT_EQ(s_statistics, expected) << "a replica counts nothing";
    // Both the source and the sink are shared by the whole program, and the source points at a
    // local, so they are taken back before the test ends.
    GameSession::SetSource(nullptr);
    BattleEntity::SetStatisticSink(nullptr);
}

TEST_F(BattleEntityTest, DamageInANetworkGameSendsMessage34WithTheHealth)
{
    // The list of sent messages is shared between tests, so leftovers are dropped before the
    // counts below.
    NetworkHelper::GetSentMessages().clear();
    Ref<BattleEntity> entity(new BattleEntity());
    entity->SetPosition(vec2f(120.0f, -30.5f));
    entity->SetHealth(20.0f);
    entity->ApplyDamage(nullptr, 5.0f, 0);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "nothing leaves in single play";

    NetworkGame game;
    GameSession::SetSource(&game);
    entity->SetIdentifier(0x1122334455667788ull);
    // The first blow took the health from 20 to 15. This one takes it to 12.5, and the message
    // carries that value, so it is built after the damage is applied.
    entity->ApplyDamage(nullptr, 2.5f, 0);
    // Cleared before the assertions, since a failing ASSERT leaves the test at once and would keep
    // a pointer to the dead local.
    GameSession::SetSource(nullptr);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const NetworkHelper::SentMessage& sent = NetworkHelper::GetSentMessages()[0];
    EXPECT_FALSE(sent.reliable);
    // The whole record is compared, zeros included: the identifier starts at byte 5, the position
    // at 17, the health at 33, and the total is 83 bytes.
    const std::vector<uint8_t> expected = testsupport::Bytes()
                                              .U8(34)
                                              .Zeros(4)
                                              .U64(0x1122334455667788ull)
                                              .Zeros(4)
                                              .F32(120.0f)
                                              .F32(-30.5f)
                                              .Zeros(4)
                                              .I32(2)
                                              .F32(12.5f)
                                              .Zeros(46)
                                              .v;
    EXPECT_EQ(sent.bytes, expected);
    NetworkHelper::GetSentMessages().clear();
}

TEST_F(BattleEntityTest, TheNetStateIsTheHealthAndShortOrBrokenStatesChangeNothing)
{
    Ref<BattleEntity> entity(new BattleEntity());
    entity->SetHealth(9.0f);
    uint8_t buffer[8] = {};
    // A buffer too small for the float gives 0 written bytes instead of a partial value.
    EXPECT_EQ(entity->WriteNetState(buffer, 3), 0u) << "no room";
    ASSERT_EQ(entity->WriteNetState(buffer, 8), 4u);
    EXPECT_EQ(NetBytes::GetF32(buffer), 9.0f);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> state;
        bool read;
        float health;
    };
    // The bit patterns 0x7FC00000 and 0x7F800000 are a float NaN and positive infinity. They have
    // the right length, so their refusal shows that the value is checked as well as the size.
    const Case cases[] = {
        {"four bytes", testsupport::Bytes().F32(3.0f).v, true, 3.0f},
        {"more bytes: the first four", testsupport::Bytes().F32(4.0f).F32(99.0f).v, true, 4.0f},
        {"three bytes", {0, 0, 0x40}, false, 9.0f},
        {"nothing", {}, false, 9.0f},
        {"not a number", testsupport::Bytes().I32(0x7FC00000).v, false, 9.0f},
        {"infinite", testsupport::Bytes().I32(0x7F800000).v, false, 9.0f},
    };
    for (const Case& c : cases)
    {
        // Set anew for each case, so a refused state shows as 9 still being there.
        entity->SetHealth(9.0f);
        EXPECT_EQ(entity->ReadNetState(c.state.data(), c.state.size()), c.read) << c.what;
        EXPECT_EQ(entity->GetHealth(), c.health) << c.what;
    }

    // Message 50 carries it: a whole record sets the health, a short one is dropped.
    std::vector<uint8_t> record = testsupport::Bytes().U8(50).U64(5).F32(1.5f).Zeros(46).v;
    // 1 + 8 + 4 + 46 bytes, with the health at byte 9.
    ASSERT_EQ(record.size(), IEnemyBase::kNetStateMessageSize);
    entity->SetHealth(9.0f);
    EXPECT_TRUE(entity->HandleNetMessage(record.data(), record.size()));
    EXPECT_EQ(entity->GetHealth(), 1.5f);
    entity->SetHealth(9.0f);
    // Twenty bytes already contain the health at bytes 9 to 12, yet the message is refused,
    // because the length must fit the record and not just the value.
    EXPECT_FALSE(entity->HandleNetMessage(record.data(), 20));
    EXPECT_EQ(entity->GetHealth(), 9.0f);
}

TEST_F(BattleEntityTest, TypeCodesAreExactOrCategories)
{
    Ref<BattleEntity> entity(new BattleEntity());
    struct Case
    {
        int32_t code;
        bool matches;
    };
    // 6160 is 0x1810. The codes 0x1000 and 0x0800 each name one of its bits and match, and 0x1400
    // matches through 0x1000 although 0x0400 is not in it. 0x1001 shares 0x1000 as well but fails,
    // so a plain test for a common bit would be wrong.
    const Case cases[] = {{6160, true},    {0x1000, true}, {0x0800, true}, {0x8000, false},
                          {0x1001, false}, {0, false},     {0x1400, true}};
    for (const Case& c : cases)
        EXPECT_EQ(entity->IsType(c.code), c.matches) << std::hex << c.code;
    EXPECT_EQ(entity->GetHostility(), 8);
    EXPECT_EQ(entity->GetClan(), 4);
    EXPECT_EQ(entity->GetTargetSize(), vec2i(60, 60));
}

TEST_F(BattleEntityTest, TheHitBoxIsSixtySquareAtTheEntity)
{
    Ref<BattleEntity> entity(new BattleEntity());
    entity->SetPosition(vec2f(200.0f, 100.0f));
    // Sixty square around (200, 100) runs from 170 to 230 and from 70 to 130. The points lie one
    // unit inside or outside those limits, so the edge itself is left open.
    const BBox box = entity->GetHitBox();
    EXPECT_TRUE(box.Contains(vec2f(171.0f, 71.0f)));
    EXPECT_TRUE(box.Contains(vec2f(229.0f, 129.0f)));
    EXPECT_FALSE(box.Contains(vec2f(231.0f, 100.0f)));
}

TEST_F(BattleEntityTest, TheRecordHoldsBothHealthsBeforeThePlacedEntity)
{
    Ref<BattleEntity> entity(new BattleEntity());
    entity->SetHealth(7.5f);
    entity->SetMaxHealth(20.0f);
    testsupport::MemoryByteStream first;
    entity->SaveState(first);
    // The two healths are the first eight bytes, current before maximum; the placed entity's part
    // follows them.
    const std::vector<uint8_t> head(first.Bytes().begin(), first.Bytes().begin() + 8);
    EXPECT_EQ(head, testsupport::Bytes().F32(7.5f).F32(20.0f).v);
    Ref<BattleEntity> loaded(new BattleEntity());
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 7.5f);
    EXPECT_FLOAT_EQ(loaded->GetMaxHealth(), 20.0f);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    // Comparing the second save with the first also covers the placed entity's part, which is not
    // checked value by value.
    EXPECT_EQ(second.Bytes(), first.Bytes());
    // Five bytes hold the first health and one byte of the second, so the load runs out in the
    // middle of a value and has to report it.
    testsupport::MemoryByteStream cut(testsupport::Bytes().F32(1.0f).U8(0).v);
    EXPECT_FALSE(Ref<BattleEntity>(new BattleEntity())->LoadState(cut));
}
} // namespace
