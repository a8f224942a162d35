// The world's half of the shared messages another player's machine sends: blocks placed, placed
// entities made, removed and changed, dropped entities made or refreshed from their records.
#include "Source/Game/app/GameHlkClientHost.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
class GameHlkWorldChangesTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="wood"/>)");
        dir.Write("data/items.xml", R"(<items><item name="lantern" light="3"/><item name="crate"/>
                                       <item name="cart" properties="server_entity"/></items>)");
        Blocks(R"(
            <block name="rock" resource="stone"/>
            <block name="gate" properties="door"/>
            <block name="lamp" properties="light=3"/>
            <block name="lanternblock" item="lantern"/>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.ClearContents();
        world.Create(6, 4);
        NetworkHelper::SetLocalPlayerIndex(3);
    }
    void TearDown() override
    {
        NetworkHelper::SetLocalPlayerIndex(-1);
        NetworkHelper::SetRole(NetworkHelper::Role::Alone);
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) { return Block(name).id; }
    HLK_ItemEntitySpawn Spawn(const char* name, int32_t owner, uint64_t id, float x = 90.0f, float y = 150.0f)
    {
        HLK_ItemEntitySpawn spawn;
        spawn.templateHash = HashString(name).Hash();
        spawn.owner = owner;
        spawn.id = id;
        spawn.x = x;
        spawn.y = y;
        spawn.value = -1;
        spawn.state = m_state.data();
        spawn.stateSize = static_cast<uint32_t>(m_state.size());
        return spawn;
    }
    std::array<uint8_t, 50> m_state{};
};

TEST_F(GameHlkWorldChangesTest, BlocksGoIntoTheirLayersWithTheSentVariant)
{
    world.GetCell(1, 1)->variants = 0x03;
    HLK_BlockPlacement front{1, 1, Id("rock"), true, false, 7};
    GameHlkWorldChanges::PlaceBlock(world, front);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 1), Id("rock"));
    EXPECT_EQ(world.GetCell(1, 1)->variants & 0xF0, 0x70) << "the front variant is the sent one";

    GameHlkWorldChanges::PlaceBlock(world, HLK_BlockPlacement{2, 1, Id("rock"), false, false, -1});
    EXPECT_EQ(world.GetBackBlockIndex(2, 1), Id("rock"));
    EXPECT_EQ(world.GetFrontBlockIndex(2, 1), -1);

    GameHlkWorldChanges::PlaceBlock(world, HLK_BlockPlacement{1, 1, -1, true, false, -1});
    EXPECT_EQ(world.GetFrontBlockIndex(1, 1), -1);

    // An instance-only change and a block that stands for a placed entity leave the grid alone.
    GameHlkWorldChanges::PlaceBlock(world, HLK_BlockPlacement{3, 1, Id("rock"), true, true, -1});
    GameHlkWorldChanges::PlaceBlock(world, HLK_BlockPlacement{4, 1, Id("lanternblock"), true, false, -1});
    EXPECT_EQ(world.GetFrontBlockIndex(3, 1), -1);
    EXPECT_EQ(world.GetFrontBlockIndex(4, 1), -1);

    // A door opens its passage flag; a light adds its light.
    const size_t lights = world.GetStaticLights().size();
    GameHlkWorldChanges::PlaceBlock(world, HLK_BlockPlacement{0, 2, Id("gate"), true, false, -1});
    GameHlkWorldChanges::PlaceBlock(world, HLK_BlockPlacement{5, 2, Id("lamp"), true, false, -1});
    EXPECT_TRUE(world.TestCellFlags(0, 2, CellFlags::kAlternate));
    EXPECT_FALSE(world.TestCellFlags(5, 2, CellFlags::kAlternate));
    EXPECT_EQ(world.GetStaticLights().size(), lights + 1);
}

TEST_F(GameHlkWorldChangesTest, PlacedEntitiesAreAnotherMachinesUnlessTheyAreThisPlayers)
{
    m_state[0] = 0x5A;
    ASSERT_TRUE(GameHlkWorldChanges::CreateItemEntity(world, Spawn("crate", 2, 0x71)));
    ASSERT_TRUE(GameHlkWorldChanges::CreateItemEntity(world, Spawn("crate", 3, 0x72)));
    ItemEntity* theirs = world.FindItemEntityByGuid(0x71);
    ItemEntity* mine = world.FindItemEntityByGuid(0x72);
    ASSERT_TRUE(theirs && mine);
    EXPECT_EQ(theirs->GetFlag(), 1);
    EXPECT_EQ(mine->GetFlag(), 0);
    EXPECT_EQ(theirs->GetOwner(), 2);
    EXPECT_EQ(theirs->GetCellPos(), (vec2i{1, 2}));
    // The older layer's entities are always remote and keep no owner slot of the message, even
    // one naming this player or no player at all.
    HLK_ItemEntitySpawn older = Spawn("crate", 3, 0x78);
    older.alwaysRemote = true;
    ASSERT_TRUE(GameHlkWorldChanges::CreateItemEntity(world, older));
    EXPECT_EQ(world.FindItemEntityByGuid(0x78)->GetFlag(), 1);
    EXPECT_EQ(world.FindItemEntityByGuid(0x78)->GetOwner(), 0);
    older = Spawn("crate", 16, 0x79);
    older.alwaysRemote = true;
    EXPECT_TRUE(GameHlkWorldChanges::CreateItemEntity(world, older));
    // On a joined client an entity whose template keeps it with the server is another machine's,
    // even when it is this player's.
    NetworkHelper::SetRole(NetworkHelper::Role::JoinedClient);
    ASSERT_TRUE(GameHlkWorldChanges::CreateItemEntity(world, Spawn("cart", 3, 0x73)));
    EXPECT_EQ(world.FindItemEntityByGuid(0x73)->GetFlag(), 1);

    // A repeated id, an unknown template, a point outside the grid and a slot outside the game
    // make nothing; a block the table lacks is none.
    const size_t count = world.GetItemEntities().size();
    EXPECT_FALSE(GameHlkWorldChanges::CreateItemEntity(world, Spawn("crate", 2, 0x71)));
    EXPECT_FALSE(GameHlkWorldChanges::CreateItemEntity(world, Spawn("nothing", 2, 0x74)));
    EXPECT_FALSE(GameHlkWorldChanges::CreateItemEntity(world, Spawn("crate", 2, 0x75, -200.0f)));
    EXPECT_FALSE(GameHlkWorldChanges::CreateItemEntity(world, Spawn("crate", 16, 0x76)));
    EXPECT_EQ(world.GetItemEntities().size(), count);
    HLK_ItemEntitySpawn odd = Spawn("crate", 2, 0x77);
    odd.value = 999;
    ASSERT_TRUE(GameHlkWorldChanges::CreateItemEntity(world, odd));
    EXPECT_EQ(world.FindItemEntityByGuid(0x77)->GetBlockIndex(), -1);

    EXPECT_TRUE(GameHlkWorldChanges::ChangeItemEntity(world, 0x71, 250.0f, 170.0f, m_state.data(), 50));
    EXPECT_EQ(theirs->GetTransform()->GetPosition(), (vec2f{250.0f, 170.0f}));
    EXPECT_TRUE(GameHlkWorldChanges::RemoveItemEntity(world, 0x71));
    EXPECT_TRUE(theirs->IsRemoveMarked());
    EXPECT_TRUE(theirs->IsLocalOnly()) << "a removal the network brought is not sent again";
    EXPECT_FALSE(GameHlkWorldChanges::RemoveItemEntity(world, 0x99));
    EXPECT_FALSE(GameHlkWorldChanges::ChangeItemEntity(world, 0x99, 0.0f, 0.0f, m_state.data(), 50));
}

TEST_F(GameHlkWorldChangesTest, DroppedEntitiesAreMadeOnlyWhenTheMessageAsks)
{
    Ref<DynamicEntity> source(new DynamicEntity(1));
    source->SetIdentifier(0x81);
    source->SetPosition(vec2f(200.0f, 100.0f));
    const std::array<uint8_t, DynamicEntity::kNetStateSize> record = source->GetNetState();

    EXPECT_FALSE(
        GameHlkWorldChanges::ApplyDroppedState(world, 0x81, 200.0f, 100.0f, record.data(), record.size(), false));
    EXPECT_EQ(world.FindDroppedByGuid(0x81), nullptr);
    ASSERT_TRUE(
        GameHlkWorldChanges::ApplyDroppedState(world, 0x81, 200.0f, 100.0f, record.data(), record.size(), true));
    DynamicEntity* made = world.FindDroppedByGuid(0x81);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetResource(), 1);
    EXPECT_EQ(made->GetTransform()->GetPosition(), (vec2f{200.0f, 100.0f}));
    EXPECT_EQ(made->GetOwner(), -1) << "the second layer's message names no owner";
    // The older layer's entity takes the sender's slot when it is made, and only then; a slot
    // outside the game makes none.
    ASSERT_TRUE(
        GameHlkWorldChanges::ApplyDroppedState(world, 0x82, 200.0f, 100.0f, record.data(), record.size(), true, 2));
    EXPECT_EQ(world.FindDroppedByGuid(0x82)->GetOwner(), 2);
    EXPECT_TRUE(
        GameHlkWorldChanges::ApplyDroppedState(world, 0x82, 200.0f, 100.0f, record.data(), record.size(), true, 3));
    EXPECT_EQ(world.FindDroppedByGuid(0x82)->GetOwner(), 2);
    EXPECT_FALSE(
        GameHlkWorldChanges::ApplyDroppedState(world, 0x83, 200.0f, 100.0f, record.data(), record.size(), true, 16));
    EXPECT_EQ(world.FindDroppedByGuid(0x83), nullptr);
    // A second message refreshes the same entity; a near point does not move it.
    const size_t count = world.GetDroppedEntities().size();
    EXPECT_TRUE(
        GameHlkWorldChanges::ApplyDroppedState(world, 0x81, 210.0f, 100.0f, record.data(), record.size(), true));
    EXPECT_EQ(world.GetDroppedEntities().size(), count);
    EXPECT_EQ(made->GetTransform()->GetPosition(), (vec2f{200.0f, 100.0f}));
}
} // namespace

namespace
{
// A game of the second layer for the world's announcements.
class SecondLayerSession final : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

class GameHlkEntityAnnouncementTest : public GameHlkWorldChangesTest
{
protected:
    void SetUp() override
    {
        GameHlkWorldChangesTest::SetUp();
        dir.Write("data/items.xml", R"(<items><item name="fireball" properties="magic_fireball"/>
            <item name="crate"/><item name="crate_fake"/><item name="notice" properties="sign"/>
            <item name="horn" properties="magic_horn"/></items>)");
        world.LoadItems(String("data/items.xml"));
        NetworkHelper::SetRole(NetworkHelper::Role::Host);
        GameSession::SetSource(&m_session);
    }
    void TearDown() override
    {
        GameSession::SetSource(nullptr);
        GameHlkWorldChangesTest::TearDown();
    }
    ItemEntity* Make(const char* name, const CellPos& cell)
    {
        return world.CreateItemEntity(world.FindItem(HashString(name)), cell, nullptr, -1);
    }
    SecondLayerSession m_session;
};
} // namespace

TEST_F(GameHlkEntityAnnouncementTest, ASpellMadeInANetworkedGameGoesOutWithItsCreationRecord)
{
    auto* ball = dynamic_cast<MFireball*>(Make("fireball", CellPos{2, 1}));
    ASSERT_NE(ball, nullptr);
    ball->SetTarget(vec2f(250.0f, 40.0f));
    ball->SetFlightTime(1.5f);
    ball->GetTransform()->SetPosition(vec2f(130.0f, 95.0f));
    std::vector<WorldEntityChange>& queue = world.GetEntityChangeQueue();
    ASSERT_EQ(queue.size(), 1u);

    // Filled in when it is sent: where the ball is then and its own record.
    const std::array<uint8_t, 82> record = GameHlkWorldChanges::EntityRecord(world, queue[0]);
    EXPECT_EQ(NetMessages::GetU32(record.data() + 0), 3u) << "this player's slot";
    EXPECT_EQ(NetMessages::GetU64(record.data() + 4), ball->GetIdentifier());
    EXPECT_EQ(NetMessages::GetU32(record.data() + 12), HashString("fireball").Hash());
    EXPECT_EQ(NetMessages::GetF32(record.data() + 16), 130.0f);
    EXPECT_EQ(NetMessages::GetF32(record.data() + 20), 95.0f);
    EXPECT_EQ(static_cast<int32_t>(NetMessages::GetU32(record.data() + 24)), -1);
    EXPECT_EQ(NetMessages::GetU32(record.data() + 28), 0u) << "created";
    std::array<uint8_t, 50> own{};
    ASSERT_EQ(ball->WriteSpawnData(own.data(), own.size()), MFireball::kSpawnDataSize);
    EXPECT_TRUE(std::equal(own.begin(), own.end(), record.begin() + GameHlkWorldChanges::kEntityStateAt));

    // The receiving machine makes the ball from the record and reads its flight from it.
    queue.clear();
    world.TakeItemEntity(ball);
    HLK_ItemEntitySpawn spawn = Spawn("fireball", 1, NetMessages::GetU64(record.data() + 4), 130.0f, 95.0f);
    spawn.state = record.data() + GameHlkWorldChanges::kEntityStateAt;
    spawn.stateSize = GameHlkWorldChanges::kEntityStateSize;
    PushNetworkSendSwitch();
    ASSERT_TRUE(GameHlkWorldChanges::CreateItemEntity(world, spawn));
    PopNetworkSendSwitch();
    auto* copy = dynamic_cast<MFireball*>(world.FindItemEntityByGuid(spawn.id));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTarget(), vec2f(250.0f, 40.0f));
    EXPECT_EQ(copy->GetFlightTime(), 1.5f);
    EXPECT_TRUE(queue.empty()) << "what a peer made is not announced back";
}

TEST_F(GameHlkEntityAnnouncementTest, OnlyNetworkedGamesAnnounceAndNotEveryTemplate)
{
    // The peers make the stand-in of a template that has one.
    const ItemEntity* crate = Make("crate", CellPos{1, 1});
    std::vector<WorldEntityChange>& queue = world.GetEntityChangeQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].templateHash, HashString("crate_fake").Hash());
    EXPECT_EQ(queue[0].id, crate->GetIdentifier());
    queue.clear();

    // Signs and horns stay on their machine, and so does everything outside a networked game.
    Make("notice", CellPos{3, 1});
    Make("horn", CellPos{4, 1});
    EXPECT_TRUE(queue.empty());
    // An entity read from a file is made without a cell: the peers load their own.
    Make("crate", InvalidCellPosition);
    EXPECT_TRUE(queue.empty());
    GameSession::SetSource(nullptr);
    Make("crate", CellPos{2, 2});
    EXPECT_TRUE(queue.empty());

    // A removal goes out with this player's slot and no template; the entity is gone by then.
    const std::array<uint8_t, 82> removal =
        GameHlkWorldChanges::EntityRecord(world, WorldEntityChange{77, WorldEntityChange::kRemoved});
    EXPECT_EQ(NetMessages::GetU32(removal.data() + 0), 3u);
    EXPECT_EQ(NetMessages::GetU64(removal.data() + 4), 77u);
    EXPECT_EQ(NetMessages::GetU32(removal.data() + 28), 1u);
    EXPECT_TRUE(std::all_of(removal.begin() + GameHlkWorldChanges::kEntityStateAt, removal.end(),
                            [](uint8_t b) { return b == 0; }));
}
