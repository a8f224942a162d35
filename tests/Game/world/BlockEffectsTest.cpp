// The block animation effects: slots per cell that end together, dense slot numbers, the shake's
// swing, the announcement to the peers and the peers' effect message.
#include "Source/Game/app/Game.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using worldtest::Bytes;

namespace
{
// An effect that counts its updates and lasts as long as it is told.
class CountingEffect : public BlocksAniEffect
{
public:
    CountingEffect(float seconds, int* updates) : BlocksAniEffect(2), m_updates(updates) { m_remaining = seconds; }
    void Update(float dt) override
    {
        ++*m_updates;
        m_remaining -= dt;
    }

private:
    int* m_updates;
};

class BlockEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.Create(10, 10);
        Random::Seed(3);
    }
    void TearDown() override
    {
        HLK_Client::DestroyInstance();
        NetworkHelper::GetSentMessages().clear();
        Game::ReleaseInstance();
    }
    BAEContainer& Effects() { return world.GetBlockEffects(); }
    Ref<BlocksAniEffect> Counting(float seconds) { return Ref<BlocksAniEffect>(new CountingEffect(seconds, &updates)); }

    World world;
    int updates = 0;
};

TEST_F(BlockEffectsTest, TheEffectsOfACellEndTogether)
{
    Effects().AddEffect(CellPos{2, 2}, Counting(0.1f));
    Effects().AddEffect(CellPos{2, 2}, Counting(5.0f));
    EXPECT_EQ(Effects().GetEffectsAt(CellPos{2, 2}).size(), 2u) << "both play";
    EXPECT_EQ(Effects().GetEffectsAt(CellPos{2, 2})[0]->GetCell(), (CellPos{2, 2}));
    Effects().Update(0.05f);
    EXPECT_EQ(Effects().GetEffectsAt(CellPos{2, 2}).size(), 2u);
    Effects().Update(0.05f);
    EXPECT_TRUE(Effects().GetEffectsAt(CellPos{2, 2}).empty()) << "the first ended and took the second";
    EXPECT_EQ(Effects().GetSlotCount(), 0u);
    // An effect with no time left runs its update once and goes at that update.
    updates = 0;
    Effects().AddEffect(CellPos{3, 3}, Counting(0.0f));
    Effects().Update(0.0f);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(Effects().GetEffectsAt(CellPos{3, 3}).empty());
    // A null effect does nothing.
    Effects().AddEffect(CellPos{4, 4}, nullptr);
    EXPECT_EQ(Effects().GetSlotCount(), 0u);
}

TEST_F(BlockEffectsTest, RemovingASlotRenumbersTheLaterOnes)
{
    const CellPos cells[] = {{1, 1}, {5, 2}, {3, 7}, {9, 9}};
    for (const CellPos& c : cells)
        Effects().AddEffect(c, Counting(1.0f));
    Effects().RemoveAt(CellPos{5, 2});
    EXPECT_EQ(Effects().GetSlotOf(CellPos{1, 1}), 0);
    EXPECT_EQ(Effects().GetSlotOf(CellPos{5, 2}), -1);
    EXPECT_EQ(Effects().GetSlotOf(CellPos{3, 7}), 1);
    EXPECT_EQ(Effects().GetSlotOf(CellPos{9, 9}), 2);
    for (const CellPos& c : {cells[0], cells[2], cells[3]})
    {
        ASSERT_EQ(Effects().GetEffectsAt(c).size(), 1u);
        EXPECT_EQ(Effects().GetEffectsAt(c)[0]->GetCell(), c);
    }
    // The same through an ended slot in the middle of the walk: the slot after it is still updated.
    Effects().AddEffect(CellPos{3, 7}, Counting(0.0f));
    updates = 0;
    Effects().Update(0.1f);
    EXPECT_EQ(updates, 4) << "slot 0, both of slot 1, then slot 2 moved into its place";
    EXPECT_EQ(Effects().GetSlotOf(CellPos{9, 9}), 1);
}

TEST_F(BlockEffectsTest, AShakeSwingsAlongADirectionDrawnEachSwing)
{
    BAEQuake quake(2);
    EXPECT_EQ(quake.GetRemaining(), 0.5f);
    EXPECT_EQ(quake.GetOffset(), vec2f(0.0f, 0.0f));
    quake.Update(0.01f);
    const vec2f direction = quake.GetDirection();
    EXPECT_NEAR(std::hypot(direction.x, direction.y), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(quake.GetPhase(), 20.0f);
    EXPECT_NEAR(quake.GetRemaining(), 0.49f, 1e-6f);
    const float s = std::sin(20.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(quake.GetOffset().x, direction.x * s, 1e-5f);
    EXPECT_NEAR(quake.GetOffset().y, direction.y * s, 1e-5f);
    // Within the swing the direction stays; once the angle passes 360 a new one is drawn.
    quake.Update(0.17f);
    EXPECT_EQ(quake.GetDirection(), direction);
    EXPECT_GE(quake.GetPhase(), 360.0f);
    quake.Update(0.01f);
    EXPECT_FLOAT_EQ(quake.GetPhase(), 20.0f);
    EXPECT_NE(quake.GetDirection(), direction);
}

TEST_F(BlockEffectsTest, NewEffectsAreAnnouncedOnlyInANetworkGame)
{
    Effects().AddEffect(CellPos{1, 2}, Ref<BlocksAniEffect>(new BAEQuake(2)));
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "single player";
    EXPECT_TRUE(Effects().GetEffectsToSend().empty());
    Game::Instance()->SetNetworkMode(2);
    // Without a client of the second layer the host keeps the effect for its network layer.
    Effects().AddEffect(CellPos{1, 2}, Ref<BlocksAniEffect>(new BAEQuake(1)));
    ASSERT_EQ(Effects().GetEffectsToSend().size(), 1u);
    EXPECT_EQ(Effects().GetEffectsToSend()[0].x, 1);
    EXPECT_EQ(Effects().GetEffectsToSend()[0].y, 2);
    EXPECT_EQ(Effects().GetEffectsToSend()[0].kind, 1);
    HLK_Client::CreateInstance();
    Effects().AddEffect(CellPos{7, 3}, Ref<BlocksAniEffect>(new BAEQuake(2)));
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    EXPECT_EQ(NetworkHelper::GetSentMessages()[0].bytes, Bytes().U8(33).I32(7).I32(3).I32(2).v);
    EXPECT_TRUE(NetworkHelper::GetSentMessages()[0].reliable);
    // A received effect is not sent back.
    const std::vector<uint8_t> received = Bytes().U8(33).I32(4).I32(4).I32(2).v;
    EXPECT_TRUE(Effects().ApplyEffectMessage(received.data(), received.size()));
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    EXPECT_TRUE(NetNotifyFlag);
}

TEST_F(BlockEffectsTest, ThePeersEffectMessageIsCheckedBeforeUse)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool applied;
    } cases[] = {
        {"good", Bytes().U8(33).I32(9).I32(9).I32(2).v, true},
        {"short", Bytes().U8(33).I32(9).I32(9).v, false},
        {"long", Bytes().U8(33).I32(9).I32(9).I32(2).U8(0).v, false},
        {"other id", Bytes().U8(32).I32(1).I32(1).I32(2).v, false},
        {"x outside", Bytes().U8(33).I32(10).I32(1).I32(2).v, false},
        {"y negative", Bytes().U8(33).I32(1).I32(-1).I32(2).v, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Effects().ApplyEffectMessage(c.bytes.data(), c.bytes.size()), c.applied) << c.what;
    EXPECT_EQ(Effects().GetSlotCount(), 1u);
    ASSERT_EQ(Effects().GetEffectsAt(CellPos{9, 9}).size(), 1u);
    EXPECT_EQ(Effects().GetEffectsAt(CellPos{9, 9})[0]->GetKind(), 2);
    EXPECT_NE(dynamic_cast<BAEQuake*>(Effects().GetEffectsAt(CellPos{9, 9})[0].Get()), nullptr);
}

TEST_F(BlockEffectsTest, ShakesOfNewCellsReuseTheStorageOfEndedOnes)
{
    // A digging dwarf shakes a new cell with every blow and each shake ends soon after: once a
    // few have come and gone, the next ones take nothing from the heap.
    const CellPos cells[] = {{1, 1}, {5, 2}, {3, 7}, {9, 9}, {0, 4}, {6, 6}};
    const auto shakeRound = [this](const CellPos& first, const CellPos& second) {
        Effects().AddEffect(first, Ref<BlocksAniEffect>(new BAEQuake(2)));
        Effects().AddEffect(first, Ref<BlocksAniEffect>(new BAEQuake(2)));
        Effects().AddEffect(second, Ref<BlocksAniEffect>(new BAEQuake(1)));
        Effects().Update(BAEQuake::kDuration + 0.1f);
    };
    shakeRound(cells[0], cells[1]);
    shakeRound(cells[2], cells[3]);
    ASSERT_EQ(Effects().GetSlotCount(), 0u);
    testsupport::allocprobe::Arm();
    shakeRound(cells[4], cells[5]);
    shakeRound(cells[1], cells[3]);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_EQ(Effects().GetSlotCount(), 0u);
    // The kept storage serves cells as before: a new cell has its own slot and its effects.
    Effects().AddEffect(cells[2], Counting(1.0f));
    Effects().AddEffect(cells[0], Counting(1.0f));
    Effects().AddEffect(cells[0], Counting(1.0f));
    EXPECT_EQ(Effects().GetSlotOf(cells[2]), 0);
    EXPECT_EQ(Effects().GetSlotOf(cells[0]), 1);
    EXPECT_EQ(Effects().GetEffectsAt(cells[0]).size(), 2u);
    EXPECT_EQ(Effects().GetEffectsAt(cells[2]).size(), 1u);
    EXPECT_TRUE(Effects().GetEffectsAt(cells[4]).empty());
    Effects().RemoveAt(cells[2]);
    EXPECT_EQ(Effects().GetSlotOf(cells[0]), 0);
    EXPECT_EQ(Effects().GetEffectsAt(cells[0]).size(), 2u);
}

} // namespace
