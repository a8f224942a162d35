// The chest: its states and what breaking and digging do, its prize handed out once (at once when
// nobody sees it), other players' chests, the boost chests of a run, its state blob and record.
#include "Source/Game/buildings/ChestEntity.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/SimpleVariant.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;

// These tests drive chests without a running game: one fake answers the questions about network
// mode and level kind, the other records what chests report. Both are registered through static
// setters, and the count of opened boost chests is static too, so the fixture resets the three
// around each test. A chest starts opening when CanBeCrashed is asked, and the following Update
// hands out the prize, the statistics and the end of the game. State reaches other machines as a
// four-byte blob and reaches files as a record, and both ways are checked for damaged or older
// input.
struct FakeSource final : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    // Tests change mode and biome before they make their chests; the defaults describe a game
    // played alone on an ordinary level.
    int32_t mode = GameSession::kNetworkAlone;
    bool biome = false;
};

// Keeps the calls in order, so a test can check how often something was reported as well as its
// values.
struct FakeHost final : ChestEntity::IHost
{
    void AddMatchStatistic(int32_t counter, float value) override { added.push_back({counter, value}); }
    void ShowNetworkGameEnd(const vec2f& at) override { endedAt.push_back(at); }
    std::vector<std::pair<int32_t, float>> added;
    std::vector<vec2f> endedAt;
};

class ChestEntityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameSession::SetSource(&source);
        ChestEntity::SetHost(&host);
        ChestEntity::ResetBoostChestsOpened();
    }
    void TearDown() override
    {
        // The registered pointers lead to members of this fixture, so they must be cleared before
        // it is destroyed.
        GameSession::SetSource(nullptr);
        ChestEntity::SetHost(nullptr);
        ChestEntity::ResetBoostChestsOpened();
    }
    // The chest gets a template but no world and no Start, so tests move it along with Update and
    // SetState. The template stays in items because SetItem receives a bare pointer.
    Ref<ChestEntity> Make(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        items.push_back(item);
        Ref<ChestEntity> chest(new ChestEntity());
        chest->SetItem(item.Get());
        return chest;
    }

    FakeSource source;
    FakeHost host;
    std::vector<Ref<Item>> items;
};

TEST_F(ChestEntityTest, BreakingOpensOnceAndDiggingShakesTheChest)
{
    Ref<ChestEntity> chest = Make("");
    chest->Update(0.0f);
    EXPECT_TRUE(chest->IsState(ChestEntity::kClosed)) << "a new chest closes";
    chest->OnMessage(String("dig"), SimpleVariant());
    EXPECT_TRUE(chest->IsState(ChestEntity::kOnAttack));
    chest->SetState(ChestEntity::kClosed);
    EXPECT_TRUE(chest->HasPrize());
    // The question has a side effect: asking a closed chest whether it can be crashed is what
    // starts the opening, and the answer is still no.
    EXPECT_FALSE(chest->CanBeCrashed()) << "the world never removes a chest";
    EXPECT_TRUE(chest->IsState(ChestEntity::kOpening));
    // Nobody sees it: the prize comes out in the first update while it opens.
    chest->Update(0.0f);
    EXPECT_FALSE(chest->HasPrize());
    chest->SetState(ChestEntity::kOpen);
    EXPECT_FALSE(chest->CanBeCrashed());
    EXPECT_TRUE(chest->IsState(ChestEntity::kOpen)) << "breaking an open chest changes nothing";
    // Forces a second opening of a chest whose prize is already gone, to show that the state alone
    // does not bring it back.
    chest->SetState(ChestEntity::kOpening);
    EXPECT_FALSE(chest->CanBeCrashed());
    EXPECT_TRUE(chest->IsState(ChestEntity::kOpening));
    chest->Update(0.0f);
    EXPECT_FALSE(chest->HasPrize()) << "the prize is handed out once";
    EXPECT_FALSE(chest->IsOpenedHere()) << "a chest alone is not marked";
}

TEST_F(ChestEntityTest, BoostChestsOnBiomeLevelsCountForThisMachineOnly)
{
    source.biome = true;
    source.mode = GameSession::kNetworkSecondLayer;
    for (int i = 0; i < 5; ++i)
    {
        Ref<ChestEntity> chest = Make("boost_chest");
        // The answer is not needed; the call opens the chest and marks it as opened on this
        // machine. The count rises by one per chest, reaching 5 after the loop.
        chest->CanBeCrashed();
        EXPECT_TRUE(chest->IsOpenedHere());
        chest->Update(0.0f);
        EXPECT_EQ(ChestEntity::GetBoostChestsOpened(), i + 1);
    }
    EXPECT_EQ(host.added.size(), 5u);
    EXPECT_EQ(host.added[0], (std::pair<int32_t, float>{1, 1.0f}));

    // Another player's chest: its state comes from the peer that opened it; it hands out no
    // statistics and, outside network mode 0, nothing into this machine's stock.
    Ref<ChestEntity> opener = Make("");
    // The qualified call sets the state through the base class and goes around the chest's own
    // SetState, so the chest opens without being marked as opened here.
    opener->StateEntity::SetState(ChestEntity::kOpening);
    uint8_t blob[4];
    ASSERT_EQ(opener->WriteNetState(blob, sizeof blob), 4u);
    EXPECT_EQ(opener->WriteNetState(blob, 3), 0u) << "a buffer too small";
    Ref<ChestEntity> theirs = Make("boost_chest");
    // Flag 1 makes this chest a copy of one that belongs to another player.
    theirs->SetFlag(1);
    ASSERT_TRUE(theirs->ReadNetState(blob, sizeof blob));
    EXPECT_TRUE(theirs->IsState(ChestEntity::kOpening));
    EXPECT_FALSE(theirs->IsOpenedHere());
    theirs->Update(0.0f);
    EXPECT_FALSE(theirs->HasPrize());
    // The copy has given up its prize, yet both totals stay at the five from the loop.
    EXPECT_EQ(host.added.size(), 5u);
    EXPECT_EQ(ChestEntity::GetBoostChestsOpened(), 5);
}

TEST_F(ChestEntityTest, AMainChestEndsTheNetworkedGame)
{
    source.biome = true;
    Ref<ChestEntity> chest = Make("biome_main_chest");
    chest->GetTransform()->SetPosition(vec2f(90.0f, 30.0f));
    // Again set through the base class: the end of the game must be reported even by a machine
    // that did not open the chest itself.
    chest->StateEntity::SetState(ChestEntity::kOpening);
    chest->Update(0.0f);
    EXPECT_TRUE(host.added.empty()) << "not opened by this machine";
    EXPECT_EQ(host.endedAt, std::vector<vec2f>{vec2f(90.0f, 30.0f)});
}

TEST_F(ChestEntityTest, TheStateBlobAndTheRecord)
{
    Ref<ChestEntity> chest = Make("");
    uint8_t blob[4];
    chest->StateEntity::SetState(ChestEntity::kOpen);
    ASSERT_EQ(chest->WriteNetState(blob, sizeof blob), 4u);
    Ref<ChestEntity> copy = Make("");
    EXPECT_FALSE(copy->ReadNetState(blob, 3)) << "too short";
    // A refused blob leaves the state unset, and the same chest still accepts a good one further
    // down.
    EXPECT_EQ(copy->GetCurrentState().Hash(), 0u);
    const uint8_t unknown[4] = {1, 2, 3, 4};
    EXPECT_FALSE(copy->ReadNetState(unknown, 4)) << "no state of the table";
    EXPECT_TRUE(copy->ReadNetState(blob, 4));
    EXPECT_TRUE(copy->IsState(ChestEntity::kOpen));

    testsupport::MemoryByteStream first;
    chest->SaveState(first);
    first.Rewind();
    Ref<ChestEntity> loaded = Make("");
    ASSERT_TRUE(loaded->LoadState(first));
    // Loading only notes the state as pending; the first update would apply it. Saving before that
    // update must therefore write the pending state, or the chest would lose it.
    EXPECT_EQ(loaded->GetPendingState().Hash(), ChestEntity::kOpen.Hash());
    EXPECT_EQ(first.Position(), first.Bytes().size()) << "the state record ends the record";
    testsupport::MemoryByteStream again;
    loaded->SaveState(again);
    EXPECT_EQ(again.Bytes(), first.Bytes()) << "saved again before its first update";

    // Files of version 284 end with the placed entity's record.
    const FileUtils::LoadVersionScope scope(SaveVersion::kChestStateRecord - 1);
    // The older record is built by hand, 41 bytes in all. The 77 is the identifier checked below,
    // and the position check proves that the loader reads these field widths to the end and
    // expects nothing after them.
    const Bytes placed = Bytes()
                             .U8(0)
                             .F32(-1.0f)
                             .I32(-1)
                             .U8(0)
                             .I32(0x7FFFFFFF)
                             .I32(77)
                             .U8(0)
                             .F32(100.0f)
                             .F32(60.0f)
                             .U8(1)
                             .F32(60.0f)
                             .F32(60.0f)
                             .U8(1)
                             .I32(0);
    testsupport::MemoryByteStream old(placed.v);
    Ref<ChestEntity> oldChest = Make("");
    ASSERT_TRUE(oldChest->LoadState(old));
    EXPECT_EQ(old.Position(), placed.v.size());
    EXPECT_EQ(oldChest->GetIdentifier(), 77u);
}
} // namespace
