// The biome crystal: damage stages from its health, healing, its death state, its shape and the
// spell ban around it, "clear", its light, its record and state blob, and the states a file or a
// peer may give that lie outside its table.
#include "Source/Game/buildings/Biome1CrystalEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/SimpleVariant.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Works on crystals made directly, each with an item that gives its health and a cell that gives
// its place. Health set from outside shows as a damage stage at the next update, while fatal
// damage changes the state at once. The state and health travel in two forms, a longer record for
// saves and an eight-byte blob for peers, and both are written, read back and fed with bad values.
// Crystals share one static "current" crystal, and the last test also uses the global session
// source and list of sent messages.
class Biome1CrystalTest : public roomtest::RoomTest
{
protected:
    Ref<Biome1CrystalEntity> Crystal(const CellPos& cell = CellPos{10, 14})
    {
        Ref<Item> item(new Item());
        // The properties are parsed before the item is handed over, so the crystal finds its 300
        // health in them.
        item->properties.ParseText(String("biome1_crystal,healt=300"));
        // The fixture holds a reference to each item, so it outlives this function whatever the
        // crystal does with the bare pointer.
        items.push_back(item);
        Ref<Biome1CrystalEntity> crystal(new Biome1CrystalEntity());
        crystal->SetItem(item.Get());
        crystal->SetCellXY(cell.x, cell.y);
        return crystal;
    }
    // The point at the centre of the cell.
    vec2f Centre(int32_t x, int32_t y) const
    {
        const float size = static_cast<float>(world.GetCellSize());
        return vec2f((static_cast<float>(x) + 0.5f) * size, (static_cast<float>(y) + 0.5f) * size);
    }

    std::vector<Ref<Item>> items;
};

TEST_F(Biome1CrystalTest, DamageShowsInStagesAndHealingShowsNothing)
{
    struct Case
    {
        const char* what;
        std::vector<float> healths;
        int32_t state;
    };
    // With 300 health each third is 100 points: 250 is in the top third, 150 in the middle one and
    // 60 in the lowest. Stages only go forward: after healing to 300 the crystal still shows the
    // first damage, and a hit down to 120, again in the middle third, changes nothing.
    const Case cases[] = {
        {"untouched", {300.0f}, Biome1CrystalEntity::kStateIdle},
        {"a scratch in the top third", {250.0f}, Biome1CrystalEntity::kStateIdle},
        {"below two thirds", {150.0f}, Biome1CrystalEntity::kStateDamage1},
        {"from full to 20 percent at once", {60.0f}, Biome1CrystalEntity::kStateDamage2},
        {"in two steps", {150.0f, 60.0f}, Biome1CrystalEntity::kStateDamage2},
        {"healed after damage", {150.0f, 300.0f}, Biome1CrystalEntity::kStateDamage1},
        {"healed, then hit within the same stage", {150.0f, 300.0f, 120.0f}, Biome1CrystalEntity::kStateDamage1},
    };
    for (const Case& c : cases)
    {
        Ref<Biome1CrystalEntity> crystal = Crystal();
        crystal->Update(0.1f);
        ASSERT_EQ(crystal->GetState(), Biome1CrystalEntity::kStateIdle) << "the first update shows it whole";
        // An update follows each value, so the crystal sees every step and not just the last one.
        // The rows that reach 60 at once and by way of 150 must end in the same stage.
        for (const float health : c.healths)
        {
            crystal->SetHealth(health);
            crystal->Update(0.1f);
        }
        EXPECT_EQ(crystal->GetState(), c.state) << c.what;
    }
}

TEST_F(Biome1CrystalTest, AtNoHealthItDiesAndStays)
{
    EnemyManager* enemies = EnemyManager::Instance();
    Ref<Biome1CrystalEntity> crystal = Crystal();
    // Entered by hand, so that the check below can see the death take it out again.
    enemies->AddActive(crystal.Get());
    crystal->Update(0.1f);
    // No update runs between the damage and the checks: the death state and the leaving of the
    // enemy list both happen inside this call.
    crystal->ApplyDamage(nullptr, 1000.0f, 0);
    EXPECT_EQ(crystal->GetState(), Biome1CrystalEntity::kStateDeath);
    EXPECT_FALSE(crystal->IsRemoveMarked()) << "the crystal is never removed by damage";
    EXPECT_FALSE(enemies->IsActive(crystal.Get())) << "it is no enemy any more";
    // A later update must not turn the death state back into a damage stage or the idle state.
    crystal->Update(0.1f);
    EXPECT_EQ(crystal->GetState(), Biome1CrystalEntity::kStateDeath);
    EnemyManager::ReleaseInstance();
}

TEST_F(Biome1CrystalTest, SpellsAreRefusedOnAndNearTheCurrentCrystal)
{
    Ref<Biome1CrystalEntity> crystal = Crystal(CellPos{10, 14});
    EXPECT_EQ(Biome1CrystalEntity::GetCurrent(), crystal.Get());
    struct Case
    {
        vec2i cell;
        bool occupied;
        bool forbidden;
    };
    // On the crystal's own row the shape spans columns 7 to 13, three to each side; at row 2 it
    // holds 9 and 11 but not 8. The ban is no even margin around the shape: (8, 2) touches an
    // occupied cell and is allowed, while (16, 14), six columns from the crystal, is refused and
    // (18, 14), eight away, is not.
    const Case cases[] = {
        {vec2i(10, 14), true, true},  {vec2i(7, 14), true, true},    {vec2i(13, 14), true, true},
        {vec2i(7, 13), false, true},  {vec2i(9, 2), true, true},     {vec2i(11, 2), true, true},
        {vec2i(8, 2), false, false},  {vec2i(13, 3), false, false},  {vec2i(12, 1), false, false},
        {vec2i(16, 14), false, true}, {vec2i(18, 14), false, false}, {vec2i(10, 21), false, false},
        {vec2i(4, 14), false, true},  {vec2i(13, 6), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(crystal->OccupiesCell(c.cell), c.occupied) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(crystal->IsForbidden(Centre(c.cell.x, c.cell.y)), c.forbidden) << c.cell.x << "," << c.cell.y;
    }
    // Only the current crystal bans spells.
    Ref<Biome1CrystalEntity> newer = Crystal(CellPos{30, 14});
    // The newer crystal has taken over as the current one, so the older no longer refuses even its
    // own cell.
    EXPECT_FALSE(crystal->IsForbidden(Centre(10, 14)));
    EXPECT_TRUE(newer->IsForbidden(Centre(30, 14)));
    // Dropping the last reference ends the current crystal. The older one still lives but does not
    // take the place back.
    newer = nullptr;
    EXPECT_EQ(Biome1CrystalEntity::GetCurrent(), nullptr);
}

TEST_F(Biome1CrystalTest, ClearTakesTheShapesFrontBlocks)
{
    Paint({"###", "###"});
    const CellPos base = At(0, 1);
    // With the crystal three columns to the right, the painted blocks lie at offsets -3, -2 and
    // -1. The shape reaches -3 on its own row but not on the row above, so the upper left block
    // must survive.
    Ref<Biome1CrystalEntity> crystal = Crystal(CellPos{base.x + 3, base.y});
    crystal->OnMessage(String("clear"), SimpleVariant());
    for (int32_t x = base.x; x < base.x + 3; ++x)
        EXPECT_EQ(world.GetCell(x, base.y)->front, -1);
    EXPECT_NE(world.GetCell(base.x, base.y - 1)->front, -1) << "the row above is outside the shape there";
    EXPECT_EQ(world.GetCell(base.x + 1, base.y - 1)->front, -1);
}

TEST_F(Biome1CrystalTest, LightShinesFromEightRowsUp)
{
    Ref<Biome1CrystalEntity> crystal = Crystal(CellPos{10, 14});
    EXPECT_EQ(crystal->GetCell(60), vec2i(10, 6));
    // The centre of cell (10, 6) with cells of 60: 10.5 * 60 = 630 and 6.5 * 60 = 390. Row 6 is
    // row 14 less eight.
    EXPECT_EQ(crystal->GetPosition(60), vec2f(630.0f, 390.0f));
    EXPECT_EQ(crystal->GetRange(), 13);
}

TEST_F(Biome1CrystalTest, RecordAndBlobKeepTheStateAndRefuseStatesOutsideTheTable)
{
    Ref<Biome1CrystalEntity> crystal = Crystal();
    crystal->Update(0.1f);
    // State and health are set one after the other with no update after them, so the record holds
    // exactly this pair.
    crystal->SetState(5);
    crystal->SetHealth(80.0f);
    testsupport::MemoryByteStream first;
    // The record begins with the state as an integer, then three floats, of which the middle one
    // is the current health of 80.
    crystal->SaveState(first);
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 16),
              testsupport::Bytes().I32(5).F32(300.0f).F32(80.0f).F32(300.0f).v);
    first.Rewind();
    Ref<Biome1CrystalEntity> loaded = Crystal();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(loaded->GetState(), 5) << "a save in state 5 loads in state 5";
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 80.0f);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    // The whole record is compared, so fields after the first 16 bytes must survive the round trip
    // too.
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // A file or a peer may name a state outside 1 to 7: it is ignored.
    for (const int32_t bad : {0, 8, -1, 1000})
    {
        testsupport::Bytes record = testsupport::Bytes().I32(bad).F32(80.0f);
        // Only the first eight bytes are new, the bad state and one float; from byte 8 on the good
        // record continues, so the state is the one value out of range.
        record.Append(std::vector<uint8_t>(first.Bytes().begin() + 8, first.Bytes().end()));
        testsupport::MemoryByteStream in(record.v);
        Ref<Biome1CrystalEntity> odd = Crystal();
        // A bad state is no failure of the load: the rest is taken, the state stays 0 as in a new
        // crystal, and the next update makes it idle.
        ASSERT_TRUE(odd->LoadState(in)) << bad;
        EXPECT_EQ(odd->GetState(), 0) << bad;
        odd->Update(0.1f);
        EXPECT_EQ(odd->GetState(), Biome1CrystalEntity::kStateIdle) << bad;
        // The blob has the health first and the state second, the other way round from the start
        // of the record.
        const std::vector<uint8_t> blob = testsupport::Bytes().F32(10.0f).I32(bad).v;
        EXPECT_TRUE(odd->ReadNetState(blob.data(), blob.size()));
        EXPECT_EQ(odd->GetState(), Biome1CrystalEntity::kStateIdle) << bad;
        // The health of the blob is taken even though its state is ignored.
        EXPECT_FLOAT_EQ(odd->GetHealth(), 10.0f);
    }
    // A crystal whose media are not ready yet keeps the loaded state for its first update and
    // saves it meanwhile.
    Ref<Biome1CrystalEntity> bare(new Biome1CrystalEntity());
    // Loading has moved the stream's read position, so it goes back to the start before the record
    // is read again.
    first.Rewind();
    ASSERT_TRUE(bare->LoadState(first));
    // GetState still gives 0 while the loaded 5 waits. Saving must write the 5, or a save made
    // before the first update would lose the state.
    EXPECT_EQ(bare->GetState(), 0);
    testsupport::MemoryByteStream resaved;
    bare->SaveState(resaved);
    EXPECT_EQ(std::vector<uint8_t>(resaved.Bytes().begin(), resaved.Bytes().begin() + 4),
              testsupport::Bytes().I32(5).v);
    // Four bytes hold the state but no health, so the load must report failure.
    testsupport::MemoryByteStream cut(testsupport::Bytes().I32(3).v);
    EXPECT_FALSE(Crystal()->LoadState(cut));

    uint8_t blob[8] = {};
    // A buffer one byte short gives 0 and not a part of the blob; reading seven bytes is refused
    // in the same way below.
    EXPECT_EQ(loaded->WriteNetState(blob, 7), 0u);
    ASSERT_EQ(loaded->WriteNetState(blob, 8), 8u);
    EXPECT_EQ(std::vector<uint8_t>(blob, blob + 8), testsupport::Bytes().F32(80.0f).I32(5).v);
    Ref<Biome1CrystalEntity> peer = Crystal();
    EXPECT_FALSE(peer->ReadNetState(blob, 7));
    ASSERT_TRUE(peer->ReadNetState(blob, 8));
    EXPECT_EQ(peer->GetState(), 5);
    EXPECT_FLOAT_EQ(peer->GetHealth(), 80.0f);
}
TEST_F(Biome1CrystalTest, ANewStateIsSentToThePeersOnlyInAGameWithALobby)
{
    // Stands in for the running game. The test changes its peers while it is set as the source, so
    // one crystal can be tried without and with a lobby.
    struct Session final : GameSession::ISource
    {
        GameSession::Peers peers;
        int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
        GameSession::Peers GetPeers() const override { return peers; }
        bool IsBiomeLevel() const override { return true; }
        bool IsFullLight() const override { return false; }
        bool IsPointerLightOff() const override { return false; }
        bool IsCrasherMode() const override { return false; }
    } session;
    session.peers.client = true;
    Ref<Biome1CrystalEntity> crystal = Crystal();
    crystal->Update(0.1f);
    // Emptied after the crystal's first update, so that only messages of the state changes below
    // are counted.
    NetworkHelper::GetSentMessages().clear();
    GameSession::SetSource(&session);

    // A client without a lobby sends nothing of the state.
    crystal->SetState(3);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());

    session.peers.clientHasLobby = true;
    // The health is set before the state, because the message goes out with the state change and
    // carries the health of that moment.
    crystal->SetHealth(90.0f);
    crystal->SetState(5);
    crystal->SetState(5); // the same state again is no change
    // The session is a local object, so the source is cleared before it goes out of scope, and
    // before the checks that may leave the test early.
    GameSession::SetSource(nullptr);
    // A copy, so that emptying the shared list on the next line leaves the messages here to be
    // checked.
    const std::vector<NetworkHelper::SentMessage> sent = NetworkHelper::GetSentMessages();
    NetworkHelper::GetSentMessages().clear();
    // One message for three calls: state 3 was set without a lobby and is not sent later, and the
    // second 5 is no change.
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t>& bytes = sent[0].bytes;
    ASSERT_EQ(bytes.size(), 83u);
    EXPECT_EQ(bytes[0], 34);
    // Twelve bytes from offset 29: four for the kind, then the same eight-byte layout that
    // WriteNetState gives.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 29, bytes.begin() + 41),
              testsupport::Bytes().I32(2).F32(90.0f).I32(5).v)
        << "the kind 2, then the health and the state";
}

} // namespace
