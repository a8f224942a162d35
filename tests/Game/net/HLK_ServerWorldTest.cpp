// The world transfer to a joining player: the chunked grids and lists as tables of sizes, what the
// host's own client is not sent, the player's stock by its flags, and the end of the transfer.
#include "tests/Game/net/HlkServerFixture.h"

#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace
{
std::vector<uint8_t> ToBytes(const NetMessages::Buffer& m) { return std::vector<uint8_t>(m.data(), m.data() + m.size); }

class HlkServerWorldTest : public hlkserver::HlkServerTest
{
public:
    // A world of the size with the block types and regions given.
    void MakeWorld(int32_t width, int32_t height, size_t types, size_t regions)
    {
        cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), WorldCell{});
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].front = static_cast<int16_t>(i % 7);
        background.assign(cells.size() / 4 + 1, BackgroundCell{});
        HLK_WorldSnapshot world;
        world.width = width;
        world.height = height;
        world.cells = cells.data();
        world.cellCount = cells.size();
        world.background = background.data();
        world.backgroundCount = background.size();
        for (size_t i = 0; i < types; ++i)
            world.blockTypes.push_back(static_cast<uint32_t>(100 + i));
        world.regions.resize(regions);
        world.pairs = {{1, 2}, {3, 4}, {5, 6}};
        world.trees = {{7, 8}};
        world.homeX = 12;
        world.homeY = 34;
        host.world = world;
    }
    std::map<uint8_t, std::vector<hlkserver::Sent>> ById(const std::vector<hlkserver::Sent>& sent)
    {
        std::map<uint8_t, std::vector<hlkserver::Sent>> out;
        for (const hlkserver::Sent& m : sent)
            out[m.id()].push_back(m);
        return out;
    }
    // Requests the world for the peer's slot and runs the frame that sends it.
    std::vector<hlkserver::Sent> Transfer(uint64_t peer)
    {
        server->SetState(HLK_ServerState::kPlay);
        server->Take();
        Deliver(hlkserver::Packet(69, 1), peer);
        server->Update(0.0f);
        std::vector<hlkserver::Sent> sent = server->Take();
        std::vector<hlkserver::Sent> mine;
        for (const hlkserver::Sent& m : sent)
            if (m.to == peer)
                mine.push_back(m);
        return mine;
    }

    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
};
} // namespace

TEST_F(HlkServerWorldTest, ChunkCountsFollowTheSizesOfTheTablesAndGrids)
{
    struct Case
    {
        int32_t width, height;
        size_t types, regions;
        size_t typeMessages, cellMessages, backgroundMessages, regionMessages;
        int32_t lastTypeCount;
    };
    const Case cases[] = {
        {100, 100, 21, 3, 2, 500, 125, 1, 1},
        {10, 10, 40, 0, 2, 5, 2, 0, 20}, // background 25 cells: 20 and 5
        {3, 3, 0, 41, 0, 1, 1, 3, 0},    // 9 cells in one message; background 2 cells
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        MakeWorld(c.width, c.height, c.types, c.regions);
        ASSERT_EQ(AdmitPlaying(5), 0);
        auto sent = ById(Transfer(5));
        EXPECT_EQ(sent[8].size(), c.typeMessages) << c.width;
        EXPECT_EQ(sent[7].size(), c.cellMessages) << c.width;
        EXPECT_EQ(sent[9].size(), c.backgroundMessages) << c.width;
        EXPECT_EQ(sent[10].size(), c.regionMessages) << c.width;
        if (c.typeMessages)
        {
            HLK_ClientMessages::BlockNamesMsg types;
            const hlkserver::Sent& last = sent[8].back();
            ASSERT_TRUE(HLK_ClientMessages::ReadBlockNames(last.bytes.data(), 89, types));
            EXPECT_EQ(types.count, c.lastTypeCount);
            EXPECT_EQ(types.first, 20);
            EXPECT_EQ(types.hashes[0], 120u);
        }
        // Every cell message reads on the client; the last one's empty places hold the empty cell.
        int64_t cellsRead = 0;
        for (const hlkserver::Sent& m : sent[7])
        {
            HLK_ClientMessages::WorldCellsMsg read;
            ASSERT_TRUE(HLK_ClientMessages::ReadWorldCells(m.bytes.data(), 577, read));
            EXPECT_EQ(read.first, cellsRead);
            EXPECT_EQ(read.cells[0].front, static_cast<int16_t>(read.first % 7));
            cellsRead += read.count;
        }
        EXPECT_EQ(cellsRead, static_cast<int64_t>(c.width) * c.height);
        const std::vector<uint8_t>& last = sent[7].back().bytes;
        const int32_t filled = static_cast<int32_t>(cellsRead % 20 == 0 ? 20 : cellsRead % 20);
        if (filled < 20)
        {
            const uint8_t* empty = last.data() + 9 + 28 * filled;
            EXPECT_EQ(empty[0], 0xFF);
            EXPECT_EQ(empty[1], 0xFF);
            EXPECT_EQ(empty[27], 0x3F); // 1.0 in the last float
        }
        for (const hlkserver::Sent& m : sent[9])
        {
            HLK_ClientMessages::BackgroundCellsMsg read;
            EXPECT_TRUE(HLK_ClientMessages::ReadBackgroundCells(m.bytes.data(), 257, read));
        }
        HLK_ClientMessages::WorldStateMsg state;
        ASSERT_EQ(sent[14].size(), 1u);
        ASSERT_TRUE(HLK_ClientMessages::ReadWorldState(sent[14][0].bytes.data(), 47, state));
        EXPECT_EQ(state.homeX, 12);
        EXPECT_EQ(state.homeY, 34);
    }
}

TEST_F(HlkServerWorldTest, TheTransferEndsWithTheStockAndTheEndAndThePlayerPlays)
{
    MakeWorld(4, 4, 1, 0);
    host.world->resources = {{1, 0}, {2, 5}, {3, 0}, {4, 0}};
    host.objectIds = {43, 31, 34, 34};
    host.objectSendTypes = {2, 2, 3, 2};
    host.burningCells = 2;
    host.appliedSpeed = 2.5f;
    ASSERT_EQ(Admit(5), 0);
    host.engineTime = 80.0f;
    const std::vector<hlkserver::Sent> sent = Transfer(5);
    ASSERT_FALSE(sent.empty());
    // The order in which the world's messages went out.
    std::vector<uint8_t> order;
    for (const hlkserver::Sent& m : sent)
        if (order.empty() || order.back() != m.id())
            order.push_back(m.id());
    // After the end: what burns (40) and the game's speed (39), then the player list.
    const std::vector<uint8_t> expected = {8, 7, 9, 96, 103, 14, 13, 43, 31, 34, 77, 79, 40, 39, 73};
    EXPECT_EQ(order, expected);
    // The world's objects go with the send type the game gives each (a buffered run flushed by
    // its last message).
    std::vector<int32_t> objectTypes;
    for (const hlkserver::Sent& m : sent)
        if (m.id() == 43 || m.id() == 31 || m.id() == 34)
            objectTypes.push_back(m.sendType);
    EXPECT_EQ(objectTypes, host.objectSendTypes);
    size_t fires = 0;
    for (const hlkserver::Sent& m : sent)
    {
        fires += m.id() == 40 ? 1 : 0;
        if (m.id() == 39)
        {
            ASSERT_EQ(m.bytes.size(), 5u);
            float speed = 0.0f;
            std::memcpy(&speed, m.bytes.data() + 1, 4);
            EXPECT_FLOAT_EQ(speed, 2.5f);
        }
    }
    EXPECT_EQ(fires, 2u);
    // Without entries: resource 1 (no stock, flag A 1) is skipped, 2 (stock 5) goes; 3 and 4 skipped.
    std::vector<int32_t> stock;
    for (const hlkserver::Sent& m : sent)
        if (m.id() == 77)
        {
            stock.push_back(static_cast<int32_t>(m.bytes[1]));
            EXPECT_EQ(m.bytes[9], 1);
            EXPECT_EQ(m.bytes[10], 1);
        }
    EXPECT_EQ(stock, (std::vector<int32_t>{2}));
    // The runs of 96 go buffered, flushed by their last message.
    std::vector<int32_t> types;
    for (const hlkserver::Sent& m : sent)
        if (m.id() == 96)
            types.push_back(m.sendType);
    EXPECT_EQ(types, (std::vector<int32_t>{3, 3, 2}));
    HLK_ClientMessages::SettingsMsg settings;
    for (const hlkserver::Sent& m : sent)
        if (m.id() == 13)
        {
            ASSERT_TRUE(HLK_ClientMessages::ReadSettings(m.bytes.data(), 66, settings));
            EXPECT_FALSE(settings.playerSaveFound);
        }
    EXPECT_EQ(server->GetSlots()[0].clientState, HLK_ClientState::kPlaying);
    EXPECT_EQ(server->GetSlots()[0].stateTime, 80.0f);
    EXPECT_FALSE(server->GetSlots()[0].worldWanted);
    // A player new to the game has no file: a fresh start, not an error.
    EXPECT_FALSE(log.Containing("   no file.").empty());
    EXPECT_TRUE(log.Containing("Error loading player data").empty());
}

TEST_F(HlkServerWorldTest, APlayersOwnStockAndFlagsDecideWhatItIsSent)
{
    MakeWorld(2, 2, 0, 0);
    host.world->resources = {{1, 0}, {2, 0}, {3, 0}};
    host.world->pairs.clear();
    host.world->trees.clear();
    ASSERT_EQ(Admit(5), 0);
    // The player's own records as its messages 77 set them: 4 of resource 1, none of 2 with flag
    // A clear, none of 3 with flag A set.
    server->SetState(HLK_ServerState::kPlay);
    for (const HLK_PersonalResource& r :
         {HLK_PersonalResource{1, 4, 1, 0}, HLK_PersonalResource{2, 0, 0, 1}, HLK_PersonalResource{3, 0, 1, 1}})
        Deliver(ToBytes(HLK_ServerMessages::PlayerStock(r.resourceId, r.count, r.flagA, r.flagB, 0)), 5);
    ASSERT_EQ(server->GetPlayerData()[0].personalResources.size(), 3u);
    std::vector<int32_t> ids;
    for (const hlkserver::Sent& m : Transfer(5))
        if (m.id() == 77)
            ids.push_back(static_cast<int32_t>(m.bytes[1]));
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
}

TEST_F(HlkServerWorldTest, TheHostsOwnClientGetsNoPairsOrTrees)
{
    Store::Shutdown();
    auto backend = std::make_unique<Store::OfflineStoreBackend>("");
    const Store::UserId own = backend->CreateUser("Host");
    backend->SetLoggedOnUser(own);
    Store::Init(std::move(backend));
    HLK_Client::CreateInstance();
    MakeWorld(2, 2, 1, 0);
    Deliver(ConnectRequest(own, "", false, true), own);
    server->OnAuthCompleted(true, 0);
    ASSERT_EQ(server->FindSlotById(own), 0);
    host.burningCells = 3;
    auto sent = ById(Transfer(own));
    EXPECT_TRUE(sent[96].empty());
    EXPECT_TRUE(sent[103].empty());
    EXPECT_TRUE(sent[40].empty());
    EXPECT_TRUE(sent[39].empty());
    EXPECT_EQ(sent[79].size(), 1u);
    HLK_Client::DestroyInstance();
    Store::Shutdown();
}

TEST_F(HlkServerWorldTest, WithoutAWorldThePlayerStillGetsItsSettingsAndTheEnd)
{
    ASSERT_EQ(Admit(5), 0);
    std::vector<uint8_t> ids;
    for (const hlkserver::Sent& m : Transfer(5))
        ids.push_back(m.id());
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], 13);
    EXPECT_EQ(ids[1], 79);
    // An invalid slot does nothing.
    server->SendWorld(10);
    server->SendWorld(-1);
    EXPECT_TRUE(server->Take().empty());
}
