// The running game's answers to the second layer's server: a player's stock change reaches the
// world's resource and every player, the host's requested speed goes out once, and a creature's
// network message reaches only a creature that exists; a player's rain spell reaches the weather;
// the world's dwarves and the wave level are what a joining player is sent and judged by; a
// player's dwarves go into its file and back to it; a leaving player's creatures are run here.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "Source/Game/net/NetAnnouncements.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/XmlLoader.h"
#include "framework/engFile.h"
#include "tests/Game/app/PaintedGameTest.h"
#include "tests/Game/net/HlkServerFixture.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace
{
// Paint, used throughout, takes the world as one string per row, so {"...", "..."} is three cells
// wide and two high. Tests that need block, item or creature files write them into dir before they
// paint.
class GameHlkServerHostTest : public gametest::PaintedGameTest
{
protected:
    void SetUp() override
    {
        PaintedGameTest::SetUp();
        // The scene of a running game: the dwarves made here join it, and it deletes them when the
        // game's singletons go (made without one, a dwarf would be nobody's).
        GameObjectManager::Instance();
    }
};
} // namespace

// Two players join through the whole handshake, then one of them sends stock changes. The change
// has to pass from the server through the host to the world, and its echo is counted per player,
// so an accepted change leaves two messages in the server's outgoing list.
TEST_F(GameHlkServerHostTest, AStockChangeOfAPlayerReachesTheWorldsResourceAndEveryPlayer)
{
    Game* game = Paint({".."});
    // The cases below run one after another on this same stock, so the expected values build on
    // each other from 5.
    game->GetWorld()->GetResource(0)->SetStockCount(5);
    auto* server = new hlkserver::FakeServer();
    HLK_HostSettings settings;
    settings.params.maxPlayers = 4;
    server->Init(settings);
    for (uint64_t peer : {1, 2})
    {
        // The proof is computed over the nonce just issued and the peer's own id, so it cannot be
        // shared between the two peers. Each of them goes through nonce, request and completed
        // authentication before the next one starts.
        const auto nonce = server->IssueNonce(peer);
        const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), peer);
        const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", nullptr, 0, proof, false);
        server->Dispatch(65, request.data(), request.size, peer);
        server->OnAuthCompleted(true, 0);
    }
    // Empties what the two joins queued. Without it the first case would count the joining
    // messages along with its own two.
    server->Take();
    struct Case
    {
        int32_t index;
        int32_t delta;
        int32_t stock;
        size_t sent;
    };
    // 5 - 2 = 3 is applied and told to both players. 3 - 4 would be -1, so that change is dropped
    // whole rather than cut to zero: the stock stays 3 and nothing goes out. Index 999 names no
    // resource here, and nothing goes out either.
    for (const Case& c : {Case{0, -2, 3, 2}, Case{0, -4, 3, 0}, Case{999, 1, 3, 0}})
    {
        // The message is 17 bytes with its number in byte 0, the resource index at byte 1 and the
        // signed change at byte 5.
        std::vector<uint8_t> change = hlkserver::Packet(75, 17);
        hlkserver::Set32(change, 1, c.index);
        hlkserver::Set32(change, 5, c.delta);
        server->Dispatch(75, change.data(), 17, 1);
        // Resource 0 is read even for the case with index 999, so a change that landed on it by
        // mistake would show as a stock other than 3.
        EXPECT_EQ(game->GetWorld()->GetResource(0)->GetStockCount(), c.stock) << c.delta;
        EXPECT_EQ(server->Take().size(), c.sent) << c.delta;
    }
    HLK_Server::DestroyInstance();
}

// TakeSpeedChange is a one-time question: it answers true when a request differs from what was
// last taken, and that take uses the request up. The second half asks for a creature in a world
// that has none.
TEST_F(GameHlkServerHostTest, TheRequestedSpeedIsAppliedAndToldOnceAndUnknownCreaturesAreLeftAlone)
{
    Game* game = Paint({".."});
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    // Puts the running speed at a known 1, so the first take has nothing to report and the later 3
    // is a real change.
    game->SetGameSpeed(1.0f);
    float speed = 0.0f;
    EXPECT_FALSE(host.TakeSpeedChange(speed));
    game->SetRequestedSpeed(3.0f);
    ASSERT_TRUE(host.TakeSpeedChange(speed));
    EXPECT_FLOAT_EQ(speed, 3.0f);
    EXPECT_FLOAT_EQ(game->GetGameSpeed(), 3.0f);
    // The request was used up by the take before. Were it still reported, the server would send
    // the speed again each time it asked.
    EXPECT_FALSE(host.TakeSpeedChange(speed));
    // Byte 0 holds the message number and the remaining 32 bytes are zero. The id is passed beside
    // the message, and as no creature has it, the host reports the message as not applied and the
    // control record as not found.
    const uint8_t message[33] = {76};
    EXPECT_FALSE(host.ApplyCreatureMessage(0x1234, message, sizeof message));
    EXPECT_FALSE(host.GetCreatureControl(0x1234).found);
}

// The snapshot is what the server sends a joining player from, so its sizes, home cell, stock and
// cell lists are compared with the world they were taken from.
TEST_F(GameHlkServerHostTest, TheWorldSnapshotIsTheRunningWorldsGridsAndStock)
{
    Game* game = Paint({"...", "..."});
    World* world = game->GetWorld();
    world->SetHomeCell(CellPos{2, 1});
    world->GetResource(0)->SetStockCount(9);
    HLK_WorldSnapshot snapshot;
    ASSERT_TRUE(IHLK_ServerHost::Get().GetWorldSnapshot(snapshot));
    EXPECT_EQ(snapshot.width, world->GetWidth());
    EXPECT_EQ(snapshot.height, world->GetHeight());
    EXPECT_EQ(snapshot.cellCount, static_cast<size_t>(world->GetWidth() * world->GetHeight()));
    // The background grid may be coarser than the cells, so just a lower bound is checked. For 3 x
    // 2 cells the integer division gives 6 / 4 = 1.
    EXPECT_GE(snapshot.backgroundCount, static_cast<size_t>(world->GetWidth() * world->GetHeight() / 4));
    EXPECT_EQ(snapshot.blockTypes.size(), world->GetBlockTypes().size());
    EXPECT_EQ(snapshot.homeX, 2);
    EXPECT_EQ(snapshot.homeY, 1);
    ASSERT_FALSE(snapshot.resources.empty());
    EXPECT_EQ(snapshot.resources[0].globalStock, 9);
    // The land top row in its byte (the nearest that fits), and the portal-area cells.
    world->GetLairs() = {CellPos{1, 0}, CellPos{2, 1}};
    // Each pair is the row set on the world and the byte expected in the snapshot. 7 and 255 pass
    // unchanged, and 300 does not fit a byte and becomes 255. The 0 beside -1 is not used, as the
    // check below takes another value for negative rows.
    const std::pair<int32_t, int32_t> rows[] = {{-1, 0}, {7, 7}, {255, 255}, {300, 255}};
    for (const auto& [row, sent] : rows)
    {
        world->SetLandTopRow(row);
        // A new snapshot for each row, so that neither the byte nor the cell pairs can be left
        // over from the round before.
        HLK_WorldSnapshot again;
        ASSERT_TRUE(IHLK_ServerHost::Get().GetWorldSnapshot(again));
        // For -1 the expected value is what the world itself answers after being given that row,
        // not a fixed number.
        EXPECT_EQ(again.landTop, row < 0 ? world->GetLandTopRow() : sent) << row;
        EXPECT_EQ(again.pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 1}}));
    }
}

// The host's trees go to a joiner as their trunks' cells; the joiner's client reads each as one
// id and its world takes the tree whose trunk the received cells hold there, as tall as that
// trunk. A cell outside the grid, one without a trunk and a tree sent again add nothing.
TEST_F(GameHlkServerHostTest, TheHostsTreesBecomeAJoinedWorldsTreesWhereTheirTrunksStand)
{
    // The oak has a column of further blocks. Those get block types of their own whose base is the
    // oak, so a trunk can hold cells with different ids that belong to one tree.
    dir.Write("data/blocks.xml", R"(<blocks><block name="rock"/><block name="wall" draw_layer="back"/>)"
                                 R"(<block name="oak" through="true" properties="tree">)"
                                 R"(<collumn><block name="top"/><block name="pillar"/></collumn></block></blocks>)");
    Game* game = Paint({".....", ".....", ".....", ".....", "#####"});
    World* world = game->GetWorld();
    // The loading stage that makes the world's tree registry.
    world->InitServices();
    Trees* trees = world->GetTrees();
    ASSERT_NE(trees, nullptr);
    // The column block is looked up through its base, not by its name. The loop does not stop at
    // the first match, so of several types based on the oak the last one is used.
    const int32_t oak = BlockIndex("oak");
    int32_t pillar = -1;
    for (const auto& type : world->GetBlockTypes())
        if (type && type->GetBase() && type->GetBase()->id == oak)
            pillar = type->id;
    ASSERT_TRUE(oak >= 0 && pillar >= 0);
    // A trunk three cells tall at column 1 (its lowest cell a column block), one cell at column 3.
    world->GetCell(1, 3)->front = static_cast<int16_t>(pillar);
    // With the cell set just above, column 1 holds trunk cells in rows 3, 2 and 1, over the solid
    // row 4. Column 3 gets a single cell in row 3.
    world->GetCell(1, 2)->front = static_cast<int16_t>(oak);
    world->GetCell(1, 1)->front = static_cast<int16_t>(oak);
    world->GetCell(3, 3)->front = static_cast<int16_t>(oak);
    // Starts the registry empty, so that the two trees registered next are its whole content and
    // the snapshot's list can be compared exactly.
    trees->Clear();
    // The records have to agree with the cells set above: a trunk of 3 at column 1 and of 1 at
    // column 3, each standing on row 3.
    ASSERT_TRUE(trees->RegisterTree(TreeRec{1, 3, 5, 3, oak}));
    ASSERT_TRUE(trees->RegisterTree(TreeRec{3, 3, 4, 1, oak}));
    HLK_WorldSnapshot snapshot;
    ASSERT_TRUE(IHLK_ServerHost::Get().GetWorldSnapshot(snapshot));
    // Just the cell at the foot of each trunk travels. Height and block are not part of the pair,
    // which is why the joiner has to work them out from its cells.
    ASSERT_EQ(snapshot.trees, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {3, 3}}));

    // The joiner's world has the cells but no trees yet; the messages come as the server builds
    // them, the last one again, then ids that name no tree.
    trees->Clear();
    IHLK_ClientWorld* joined = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(joined, nullptr);
    std::vector<std::pair<int32_t, int32_t>> sent = snapshot.trees;
    sent.push_back(snapshot.trees.back());
    // (2, 3) is inside the grid but holds no trunk. The others are outside the 5 x 5 grid: left of
    // it, one row below the last row 4, and right of the last column 4.
    sent.insert(sent.end(), {{2, 3}, {-1, 3}, {1, 5}, {9, 3}});
    for (const auto& [x, y] : sent)
    {
        // The message is 9 bytes, its number and two 32-bit coordinates. The client reads those
        // eight bytes as a single id, so the server's writing and the client's reading are checked
        // against each other here, with the negative coordinate included.
        const NetMessages::Buffer message = HLK_ServerMessages::WorldPair(103, x, y);
        uint64_t id = 0;
        ASSERT_TRUE(HLK_ClientMessages::ReadTreeId(message.bytes.get(), 9, id));
        joined->AddTreeId(id);
    }
    // Seven ids were sent: two trees, one of them again, and four that name none. Exactly two
    // records may result, and the assertion stops the test before the indexing below could run
    // past the end.
    ASSERT_EQ(trees->GetRecords().size(), 2u);
    const TreeRec& tall = trees->GetRecords()[0];
    EXPECT_EQ(tall.x, 1);
    EXPECT_EQ(tall.y, 3);
    EXPECT_EQ(tall.height, 3);
    // The greatest height is not sent. The host's record had 5 there, but the joiner picks its
    // own, so the check is just that the tree is not already taller than its limit.
    EXPECT_GE(tall.maxHeight, tall.height);
    EXPECT_EQ(tall.blockIndex, oak);
    const TreeRec& small = trees->GetRecords()[1];
    EXPECT_EQ(small.x, 3);
    EXPECT_EQ(small.height, 1);
    EXPECT_EQ(small.blockIndex, oak);
    // Cell (1, 1) is the top of the trunk, two rows above the foot, so a lookup has to cover the
    // trunk's whole height. The comparison is by address, which holds as long as the record list
    // is not changed after the reference was taken.
    EXPECT_EQ(trees->FindTreeAt(CellPos{1, 1}), &tall);
    // The end of the transfer makes the world ready; its trees stay.
    IHLK_ClientHost::Get().OnWorldComplete(false);
    // The registry is fetched from the world again instead of through the earlier pointer, so the
    // check holds even if finishing the world were to replace it.
    EXPECT_EQ(world->GetTrees()->GetRecords().size(), 2u);
}

TEST_F(GameHlkServerHostTest, TheHostsParallaxRegionsReachAJoinedWorldOnceWithTheirSets)
{
    Game* game = Paint(std::vector<std::string>(8, std::string(8, '.')));
    World* world = game->GetWorld();
    // 23 regions go as two messages, the second of three; each draws with a set other than its place.
    world->GetParallaxRegions().clear();
    // Keeps the regions as the host made them. The world's own list is cleared further down to
    // play the joiner, so it cannot serve as the expected value.
    std::vector<std::pair<BBox, int32_t>> host;
    for (int32_t i = 0; i < 23; ++i)
    {
        BBox box;
        // Left, top, right and bottom grow at different rates, so swapped sides show up. For i = 4
        // the box runs from (4, 2) to (7, 13) and its set is 22 - 4 = 18, the numbers checked in
        // the snapshot below.
        box.SetMinMax(vec2f(static_cast<float>(i), 0.5f * static_cast<float>(i)),
                      vec2f(static_cast<float>(i + 3), static_cast<float>(2 * i + 5)));
        world->AddParallaxRegion(box, 22 - i);
        host.emplace_back(box, 22 - i);
    }
    HLK_WorldSnapshot snapshot;
    ASSERT_TRUE(IHLK_ServerHost::Get().GetWorldSnapshot(snapshot));
    ASSERT_EQ(snapshot.regions.size(), host.size());
    EXPECT_EQ(snapshot.regions[4].left, 4.0f);
    EXPECT_EQ(snapshot.regions[4].top, 2.0f);
    EXPECT_EQ(snapshot.regions[4].right, 7.0f);
    EXPECT_EQ(snapshot.regions[4].bottom, 13.0f);
    EXPECT_EQ(snapshot.regions[4].background, 18);

    // The joiner's world starts without regions and takes the messages as its client reads them;
    // the same transfer again (the player joining anew) adds nothing.
    world->GetParallaxRegions().clear();
    IHLK_ClientWorld* joined = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(joined, nullptr);
    // The second round repeats the whole transfer, so 46 regions are offered in total and 23 have
    // to remain.
    for (int round = 0; round < 2; ++round)
        for (int32_t start = 0; start < 23; start += 20)
        {
            // The first message starts at 0 with 20 regions, the second at 20 with min(20, 23 -
            // 20) = 3.
            const NetMessages::Buffer message =
                HLK_ServerMessages::Regions(snapshot.regions.data(), start, std::min(20, 23 - start));
            HLK_ClientMessages::RegionsMsg read;
            ASSERT_TRUE(HLK_ClientMessages::ReadRegions(message.bytes.get(), 409, read));
            // Both messages are read at the same 409 bytes, however many regions they carry. The
            // loop therefore goes by the count that was read, so the unfilled places of the second
            // message are not added.
            for (int32_t i = 0; i < read.count; ++i)
            {
                const HLK_ClientMessages::Region& r = read.regions[static_cast<size_t>(i)];
                joined->AddBackgroundRegion(r.left, r.top, r.right, r.bottom, r.background);
            }
        }
    ASSERT_EQ(world->GetParallaxRegions().size(), host.size());
    for (size_t i = 0; i < host.size(); ++i)
    {
        EXPECT_EQ(world->GetParallaxRegions()[i].GetMin(), host[i].first.GetMin()) << i;
        EXPECT_EQ(world->GetParallaxRegions()[i].GetMax(), host[i].first.GetMax()) << i;
        // A region's set is looked up by the region's index, so boxes and sets have to keep the
        // same order. Since set 22 - i differs from i for all but the middle region, a set taken
        // from the place in the list would fail.
        EXPECT_EQ(world->GetParallaxRegionSet(i), host[i].second) << i;
    }
    // The same box with another set is another region.
    joined->AddBackgroundRegion(0.0f, 0.0f, 3.0f, 5.0f, 7);
    // Region 0 already has the box from (0, 0) to (3, 5), with set 22. Set 7 on the same box is
    // added, so the test for a repeated region has to compare the set as well as the box.
    EXPECT_EQ(world->GetParallaxRegions().size(), host.size() + 1);

    // The end of the transfer makes the world ready without carving caves of its own over them.
    IHLK_ClientHost::Get().OnWorldComplete(false);
    ASSERT_EQ(world->GetParallaxRegions().size(), host.size() + 1);
    // Region 3 was made with set 22 - 3 = 19 and still has it after the world was completed.
    EXPECT_EQ(world->GetParallaxRegionSet(3), 19);
}

// One dwarf and one dropped stone make the list short enough to check its order and its bytes: the
// dwarf's appearance, state and position come first, then the dropped object.
TEST_F(GameHlkServerHostTest, TheWorldsDwarvesAndDropsGoWithTheirRecordsAndTheSpeedIsTheGames)
{
    Game* game = Paint({"....", "...."});
    // Nothing gives this dwarf an owner, so it counts as the colony's and goes to the player in
    // slot 1.
    Worker* dwarf = AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    ASSERT_NE(dwarf, nullptr);
    const int32_t stone = game->GetWorld()->FindResourceIndex(HashString("stone"));
    std::vector<DynamicEntity*> dropped;
    game->GetWorld()->DropResourceAtCell(dropped, 2, 0, stone);
    ASSERT_EQ(dropped.size(), 1u);
    std::vector<NetMessages::Buffer> objects;
    IHLK_ServerHost::Get().CollectWorldObjects(1, objects);
    std::vector<uint8_t> ids;
    for (const NetMessages::Buffer& m : objects)
        ids.push_back(m.bytes[0]);
    // The appearance 31 has to come before the state 29 and the position 28, because it is the
    // message that makes the dwarf on the receiver. The other two just name it by id.
    ASSERT_EQ(ids, (std::vector<uint8_t>{31, 29, 28, 25}));
    // The dropped stone: its state record, then its resource.
    ASSERT_EQ(objects[3].size, 96u);
    // The state record starts right after the message number, and the resource index is the last
    // four of the 96 bytes.
    const std::array<uint8_t, DynamicEntity::kNetStateSize> state = dropped[0]->GetNetState();
    EXPECT_TRUE(std::equal(state.begin(), state.end(), objects[3].data() + 1));
    EXPECT_EQ(static_cast<int32_t>(NetMessages::GetU32(objects[3].data() + 92)), stone);
    // 129 bytes are the message number, the 8-byte id and a 120-byte appearance record. Byte 9 is
    // thus the record's first byte, the flag that has the receiver make the dwarf.
    EXPECT_EQ(objects[0].size, 129u);
    EXPECT_EQ(NetMessages::GetU64(objects[0].data() + 1), dwarf->GetNetworkId());
    EXPECT_EQ(objects[0].bytes[9], 1) << "made on the receiver";
    // The dwarf's state, running.
    EXPECT_EQ(objects[1].size, 21u);
    EXPECT_EQ(NetMessages::GetU64(objects[1].data() + 1), dwarf->GetNetworkId());
    EXPECT_EQ(objects[1].bytes[9], static_cast<uint8_t>(dwarf->GetState()));
    EXPECT_EQ(objects[1].bytes[17], 1);
    // In message 28 the id stands at byte 5, not at byte 1 as in 31 and 29, and the position
    // follows it from byte 13.
    EXPECT_EQ(NetMessages::GetU64(objects[2].data() + 5), dwarf->GetNetworkId());
    EXPECT_FLOAT_EQ(NetMessages::GetF32(objects[2].data() + 13), dwarf->GetPosition().x);
    game->SetGameSpeed(2.0f);
    EXPECT_FLOAT_EQ(IHLK_ServerHost::Get().GetAppliedSpeed(), 2.0f);
}

TEST_F(GameHlkServerHostTest, PlacedEntitiesGoUnderTheNameTheirReceiverSees)
{
    dir.Write("data/items.xml", R"(<items><item name="crate"/><item name="crate_fake"/><item name="lone"/>)"
                                R"(<item name="notice" properties="sign"/><item name="home_enemy"/></items>)");
    Game* game = Paint({"........", "........"});
    World* world = game->GetWorld();
    // The name sent depends on who owns the entity. An item of the receiver goes under its plain
    // name, another player's under the name with _fake, if such an item exists. A null shown means
    // the entity is not sent to a joiner.
    struct Case
    {
        const char* name;
        int32_t owner;
        const char* shown;
    };
    // The receiver is slot 1.
    const Case cases[] = {
        {"crate", 1, "crate"}, {"crate", 2, "crate_fake"}, {"crate_fake", 1, "crate"}, {"crate_fake", 2, "crate_fake"},
        {"lone", 2, "lone"},   {"notice", 2, nullptr},     {"home_enemy", 2, nullptr},
    };
    std::vector<uint64_t> ids;
    int32_t x = 0;
    for (const Case& c : cases)
    {
        // Each entity gets a cell of its own, from column 0 to 6. That leaves x at 7, the last
        // free column of the eight, for the entity added at the end.
        ItemEntity* entity = world->CreateItemEntity(world->FindItem(HashString(c.name)), CellPos{x++, 1}, nullptr, -1);
        ASSERT_NE(entity, nullptr) << c.name;
        entity->SetOwner(c.owner);
        ids.push_back(entity->GetIdentifier());
    }
    std::vector<NetMessages::Buffer> objects;
    std::vector<int32_t> types;
    IHLK_ServerHost::Get().CollectTypedWorldObjects(1, objects, types);
    // The two lists run side by side: types[i] says how objects[i] is to be sent.
    ASSERT_EQ(types.size(), objects.size());
    std::vector<std::pair<uint64_t, uint32_t>> sent;
    for (size_t i = 0; i < objects.size(); ++i)
        if (const NetMessages::Buffer& m = objects[i]; m.bytes[0] == 34)
        {
            ASSERT_EQ(m.size, 83u);
            // The entity's id is at byte 5 and the hash of the shown name at byte 13. The hash is
            // what tells a crate from its fake.
            sent.emplace_back(NetMessages::GetU64(m.data() + 5), NetMessages::GetU32(m.data() + 13));
            // The list ends with a skipped entity: every one sent goes buffered.
            EXPECT_EQ(types[i], Store::kSendReliableWithBuffering);
        }
    // Five of the seven cases are shown: the four crates and the lone one. Comparing whole lists
    // also checks that they go out in the order they were made.
    std::vector<std::pair<uint64_t, uint32_t>> expected;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].shown)
            expected.emplace_back(ids[i], HashString(cases[i].shown).Hash());
    EXPECT_EQ(sent, expected);
    // Collecting also marks each entity that was sent. The sign and the enemy home have to stay
    // unmarked.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(world->GetItemEntities()[i]->IsNetSent(), cases[i].shown != nullptr) << cases[i].name;

    // An entity sent as the list's last entry flushes the run.
    ASSERT_NE(world->CreateItemEntity(world->FindItem(HashString("lone")), CellPos{x, 1}, nullptr, -1), nullptr);
    // Emptied first, so that the counts and the last element below belong to this second
    // collection alone.
    objects.clear();
    types.clear();
    IHLK_ServerHost::Get().CollectTypedWorldObjects(1, objects, types);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.back().bytes[0], 34);
    EXPECT_EQ(types.back(), Store::kSendReliable);
    // The added entity takes the last place and goes out unbuffered. The five sent before it are
    // still buffered, and they are the only messages in the list that are.
    EXPECT_EQ(std::count(types.begin(), types.end(), Store::kSendReliableWithBuffering),
              static_cast<std::ptrdiff_t>(expected.size()));
}

TEST_F(GameHlkServerHostTest, AJoiningPlayerGetsTheColonysDwarvesThenTheOtherPlayersCopiesButNeverItsOwn)
{
    // Copies are made of the dwarves' kinds only.
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/></params>)"
              R"(</creature><creature name="worker_female" from="worker"><params><gender value="female"/>)"
              R"(</params></creature></creatures>)");
    // The loader is released and made again after the files are written, so that what it holds
    // cannot come from before them.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Paint({"....", "...."});
    AIManager* jobs = AIManager::Instance();
    Worker* colony = jobs->SpawnWorker(CellPos{1, 1}, false);
    // These two are copies of dwarves run on other machines: they are made with a given network id
    // and a player slot. The one of slot 3 is made first, so order of creation and order of slots
    // differ, and the lists below show which one is followed.
    Worker* third = jobs->SpawnWorker(false, CellPos{2, 1}, 0x3333, Color3i{}, 3, false, -1);
    Worker* second = jobs->SpawnWorker(true, CellPos{3, 1}, 0x2222, Color3i{}, 2, false, -1);
    ASSERT_TRUE(colony && third && second);
    third->SetOwnerPlayerIndex(3);
    second->SetOwnerPlayerIndex(2);
    // Copies are kept apart from the colony's own dwarves, in the order they were made.
    ASSERT_EQ(jobs->GetRemoteWorkers(), (std::vector<Worker*>{third, second}));
    struct Case
    {
        int32_t slot;
        std::vector<Worker*> dwarves;
    };
    // Slot 2 does not get the copy of its own dwarf back, nor does slot 3, since that dwarf is run
    // on the player's machine. Slot 1 owns none of the copies and gets both. The colony's dwarf
    // comes first for each receiver.
    const Case cases[] = {
        {2, {colony, third}},
        {3, {colony, second}},
        {1, {colony, third, second}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        std::vector<NetMessages::Buffer> objects;
        IHLK_ServerHost::Get().CollectWorldObjects(c.slot, objects);
        // Each dwarf gives three messages in a row, so slots 2 and 3 get six and slot 1 gets nine,
        // and dwarf i starts at 3 * i.
        ASSERT_EQ(objects.size(), 3 * c.dwarves.size());
        for (size_t i = 0; i < c.dwarves.size(); ++i)
        {
            const Worker* dwarf = c.dwarves[i];
            const NetMessages::Buffer* m = &objects[3 * i];
            // Appearance, state and position, each naming the dwarf.
            ASSERT_EQ(m[0].bytes[0], 31);
            ASSERT_EQ(m[0].size, 129u);
            EXPECT_EQ(NetMessages::GetU64(m[0].data() + 1), dwarf->GetNetworkId());
            EXPECT_EQ(m[0].bytes[9], 1) << "made on the receiver";
            // The record starts at byte 9 of the message and its owner field is 112 bytes into it,
            // so the owner is read at byte 121.
            EXPECT_EQ(static_cast<int32_t>(NetMessages::GetU32(m[0].data() + 9 + 112)), dwarf->GetOwnerPlayerIndex())
                << "the record names the dwarf's owner";
            ASSERT_EQ(m[1].bytes[0], 29);
            EXPECT_EQ(NetMessages::GetU64(m[1].data() + 1), dwarf->GetNetworkId());
            ASSERT_EQ(m[2].bytes[0], 28);
            EXPECT_EQ(NetMessages::GetU64(m[2].data() + 5), dwarf->GetNetworkId());
            EXPECT_FLOAT_EQ(NetMessages::GetF32(m[2].data() + 13), dwarf->GetPosition().x);
        }
    }
    // The checks above tell the dwarves apart by id, which proves something just because the two
    // ids differ.
    EXPECT_NE(third->GetNetworkId(), second->GetNetworkId());
}

TEST_F(GameHlkServerHostTest, APlayerLeavesWithItsDwarvesAndComesBackWithThem)
{
    Paint({"....", "...."});
    AIManager* jobs = AIManager::Instance();
    Worker* own = jobs->SpawnWorker(CellPos{1, 1}, false);
    Worker* other = jobs->SpawnWorker(CellPos{2, 1}, true);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    // The player joining below gets slot 0, so the first dwarf is its own and has to be in its
    // file. The second belongs to slot 1 and must stay out of it.
    own->SetOwnerPlayerIndex(0);
    other->SetOwnerPlayerIndex(1);
    // Look, position and health are taken before the file is written, so they can be compared with
    // the message made from that file.
    std::array<uint8_t, Worker::kAppearanceRecordSize> record{};
    own->FillAppearanceRecord(1, 0, record);
    const vec2f at = own->GetPosition();
    const float health = own->GetHealth();

    auto* server = new hlkserver::FakeServer();
    server->Init(HLK_HostSettings{});
    const auto nonce = server->IssueNonce(7);
    const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), 7);
    const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", nullptr, 0, proof, false);
    server->Dispatch(65, request.data(), request.size, 7);
    server->OnAuthCompleted(true, 0);
    ASSERT_EQ(server->FindSlotById(7), 0);

    // The player's file holds its one dwarf; read back, the dwarf goes to the player as a new one.
    const std::string path = dir.Path() + "/player1.sav";
    // Writes slot 0's file, reads it back and appends each dwarf message 78 the reading sends. The
    // list is appended to, not replaced, so callers empty it between uses.
    auto roundTrip = [&](std::vector<hlkserver::Sent>& dwarves) {
        {
            // The writer lives in a block of its own and is gone before the same path is opened
            // for reading.
            engFile out(path, engFile::kWrite);
            ASSERT_TRUE(server->WritePlayerState(out, 0));
        }
        server->Take();
        engFile in(path, engFile::kReadAll);
        ASSERT_TRUE(server->ReadPlayerState(in, in.GetSize(), 0));
        for (hlkserver::Sent& m : server->Take())
            if (m.id() == 78)
                dwarves.push_back(std::move(m));
    };
    std::vector<hlkserver::Sent> dwarves;
    roundTrip(dwarves);
    ASSERT_EQ(dwarves.size(), 1u);
    const std::vector<uint8_t>& m = dwarves[0].bytes;
    // The parts checked below: dwarf id at 1, health at 21, the 120-byte appearance from 49 to
    // 168, and the position at 169 and 173.
    ASSERT_EQ(m.size(), 205u);
    EXPECT_EQ(dwarves[0].to, 7u);
    EXPECT_EQ(NetMessages::GetU64(m.data() + 1), own->GetNetworkId());
    EXPECT_FLOAT_EQ(NetMessages::GetF32(m.data() + 21), health);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), m.begin() + 49)) << "the appearance as message 31 has it";
    EXPECT_FLOAT_EQ(NetMessages::GetF32(m.data() + 169), at.x);
    EXPECT_FLOAT_EQ(NetMessages::GetF32(m.data() + 173), at.y);
    EXPECT_EQ(NetMessages::GetU32(m.data() + 201), 0u);
    EXPECT_EQ(jobs->GetWorkers().size(), 2u) << "the dwarf read from the file is not one of the colony's";

    // A player without dwarves has a file that still loads, and gives none.
    own->SetOwnerPlayerIndex(1);
    dwarves.clear();
    roundTrip(dwarves);
    EXPECT_TRUE(dwarves.empty());

    // A file cut inside a dwarf's record is refused.
    own->SetOwnerPlayerIndex(0);
    {
        engFile out(path, engFile::kWrite);
        ASSERT_TRUE(server->WritePlayerState(out, 0));
    }
    std::filesystem::resize_file(path, 40);
    engFile in(path, engFile::kReadAll);
    testsupport::CoreLogCapture log;
    // The size handed over is that of the shortened file, 40 bytes, so it agrees with what can be
    // read. The refusal therefore comes from the record that breaks off, which the log line
    // confirms.
    EXPECT_FALSE(server->ReadPlayerState(in, in.GetSize(), 0));
    EXPECT_FALSE(log.Containing("in a player file does not read").empty());
    HLK_Server::DestroyInstance();
}

// Goes the whole way round: dwarves with set values are written to a player's file, read back by
// the server, sent as message 78, and made again by the client's world. Host and joiner share one
// game here, so the new dwarves stand beside the originals and can be compared with them.
TEST_F(GameHlkServerHostTest, AReturningPlayersMachineMakesTheDwarvesItsFileKept)
{
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/></params>)"
              R"(</creature><creature name="worker_female" from="worker"><params><gender value="female"/>)"
              R"(</params></creature></creatures>)");
    // The definitions have to contain the skills given to the dwarves below, since those are added
    // by name.
    dir.Write(Skills::kFile, R"(<skills><skill name="miner"/><skill name="cook"/><skill name="smith"/>)"
                             R"(<skill name="hunter"/></skills>)");
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    // Comes after the loader was made again and before any dwarf exists, so the names are known by
    // the time skills are added.
    Skills::LoadDefinitions();
    Paint({"........", "........"});
    AIManager* jobs = AIManager::Instance();

    // The player's two dwarves, each with values of its own: one of this machine's and this
    // machine's copy of one the player's machine ran.
    struct Kept
    {
        Worker* dwarf;
        std::vector<std::pair<std::string, float>> skills;
        float health;
        int32_t deathNumber;
        float age;
        bool waiting;
    };
    std::vector<Kept> kept = {
        {jobs->CreateWorker(String("worker"), CellPos{1, 1}, false),
         {{"smith", 42.0f}, {"miner", 7.5f}, {"cook", 3.0f}},
         17.5f,
         2,
         9.0f,
         false},
        {jobs->SpawnWorker(true, CellPos{5, 1}, 0xD0Dull, Color3i(10, 20, 30), 0, false, -1),
         {{"hunter", 55.0f}},
         40.0f,
         0,
         31.0f,
         true},
    };
    for (Kept& k : kept)
    {
        ASSERT_NE(k.dwarf, nullptr);
        // A new dwarf comes with a profession of its own. It is cleared so that the listed skills,
        // in their order, are all the dwarf has.
        k.dwarf->GetSkills().Clear();
        for (const auto& [name, value] : k.skills)
            k.dwarf->GetSkills().AddOrImproveByName(name, value);
        k.dwarf->SetHealth(k.health, 40.0f);
        k.dwarf->SetDeathNumber(k.deathNumber);
        k.dwarf->SetAge(k.age);
        k.dwarf->SetWaitingToRespawn(k.waiting);
        // Both belong to slot 0, the slot the player gets below, which is what puts them into its
        // file, the copy as well as the local one.
        k.dwarf->SetOwnerPlayerIndex(0);
    }
    // Set as a point instead of a cell, so a dwarf put back by its cell would not match this
    // position.
    kept[0].dwarf->SetPosition(vec2f(70.0f, 55.0f));

    auto* server = new hlkserver::FakeServer();
    server->Init(HLK_HostSettings{});
    const auto nonce = server->IssueNonce(7);
    const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), 7);
    const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", nullptr, 0, proof, false);
    server->Dispatch(65, request.data(), request.size, 7);
    server->OnAuthCompleted(true, 0);
    ASSERT_EQ(server->FindSlotById(7), 0);
    const std::string path = dir.Path() + "/player1.sav";
    {
        engFile out(path, engFile::kWrite);
        ASSERT_TRUE(server->WritePlayerState(out, 0));
    }
    server->Take();
    std::vector<hlkserver::Sent> dwarves;
    {
        engFile in(path, engFile::kReadAll);
        ASSERT_TRUE(server->ReadPlayerState(in, in.GetSize(), 0));
        for (hlkserver::Sent& m : server->Take())
            if (m.id() == 78)
                dwarves.push_back(std::move(m));
    }
    // The server's part ends here. The messages were moved into a list of this test, so they
    // outlive it.
    HLK_Server::DestroyInstance();
    ASSERT_EQ(dwarves.size(), kept.size());

    // The dwarf's saved record keeps neither its health nor its waiting flag (its kind gives
    // them), so the builder sends its kind's; the new dwarf takes what the message says.
    for (size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_FLOAT_EQ(NetMessages::GetF32(dwarves[i].bytes.data() + 21), 40.0f);
        // Bytes 21 and 25 are health and greatest health, and byte 29 is the waiting flag. They
        // are overwritten so the client side is tested with values that differ from the kind's:
        // 17.5 of 40 for the first dwarf, waiting for the second.
        NetMessages::PutF32(dwarves[i].bytes.data() + 21, kept[i].health);
        NetMessages::PutF32(dwarves[i].bytes.data() + 25, 40.0f);
        dwarves[i].bytes[29] = kept[i].waiting ? 1 : 0;
    }

    // The player's machine makes each one anew, as it was.
    IHLK_ClientWorld* client = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(client, nullptr);
    // New dwarves are appended to the list, so the one made from message i is found at before + i.
    const size_t before = jobs->GetWorkers().size();
    for (const hlkserver::Sent& m : dwarves)
    {
        HLK_ReturningDwarf read;
        ASSERT_TRUE(
            HLK_ClientMessages::ReadReturningDwarf(m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), read));
        EXPECT_TRUE(client->CreateReturningDwarf(read));
    }
    ASSERT_EQ(jobs->GetWorkers().size(), before + kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const Worker* was = kept[i].dwarf;
        Worker* made = jobs->GetWorkers()[before + i];
        SCOPED_TRACE(i);
        EXPECT_NE(made, was);
        EXPECT_EQ(made->GetName(), was->GetName()) << "the kind of its gender";
        // Both records are filled with the same arguments, so any difference between their bytes
        // comes from the dwarves themselves.
        std::array<uint8_t, Worker::kAppearanceRecordSize> wasLook{};
        std::array<uint8_t, Worker::kAppearanceRecordSize> madeLook{};
        kept[i].dwarf->FillAppearanceRecord(1, 0, wasLook);
        made->FillAppearanceRecord(1, 0, madeLook);
        EXPECT_EQ(madeLook, wasLook);
        // The skills are collected in the order the new dwarf holds them. The first dwarf's must
        // come out as smith, miner, cook, which is not the order of the definitions file.
        std::vector<std::pair<std::string, float>> skills;
        for (const SkillEntry& entry : made->GetSkills().GetEntries())
            skills.emplace_back(entry.definition->name, entry.value.Get());
        EXPECT_EQ(skills, kept[i].skills) << "the new dwarf's own profession is gone";
        EXPECT_FLOAT_EQ(made->GetHealth(), kept[i].health);
        EXPECT_FLOAT_EQ(made->GetMaxHealth(), 40.0f);
        EXPECT_EQ(made->GetDeathNumber(), kept[i].deathNumber);
        EXPECT_FLOAT_EQ(made->GetAge(), kept[i].age);
        EXPECT_EQ(made->IsWaitingToRespawn(), kept[i].waiting);
        EXPECT_EQ(made->GetPosition(), was->GetPosition());
        EXPECT_EQ(made->GetOwnerPlayerIndex(), 0);
    }

    // A message whose values are not numbers, or that is cut short, is refused by its reader.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HLK_ReturningDwarf refused;
    // Each round spoils one number in a fresh copy of a good message, so each offset is shown to
    // be checked by itself. Byte 21 is the health and byte 169 the x position.
    for (size_t at : {size_t{21}, size_t{169}, size_t{193}})
    {
        std::vector<uint8_t> bad = dwarves[0].bytes;
        NetMessages::PutF32(bad.data() + at, nan);
        EXPECT_FALSE(HLK_ClientMessages::ReadReturningDwarf(bad.data(), static_cast<uint32_t>(bad.size()), refused))
            << at;
    }
    // The message itself is good. Just the stated length is one short of 205, so the reader has to
    // go by the length it is given.
    EXPECT_FALSE(HLK_ClientMessages::ReadReturningDwarf(dwarves[0].bytes.data(), 204, refused));
}

// Three creatures separate the two conditions for taking one over: it has to be a copy and it has
// to belong to the leaving slot. One meets both, one has another owner, and one has the right
// owner but is run here already.
TEST_F(GameHlkServerHostTest, TheCreaturesALeavingPlayerRanAreRunHere)
{
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="hen"><params><ai value="chicken"/><healt value="15"/>)"
              R"(<height value="30"/><width value="28"/></params></creature></creatures>)");
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Paint({"........", "........"});
    MonstersManager* creatures = MonstersManager::Instance();
    Creature* leaving = creatures->CreateCreature(String("hen"), vec2i(1, 1), false, nullptr);
    Creature* staying = creatures->CreateCreature(String("hen"), vec2i(3, 1), false, nullptr);
    Creature* local = creatures->CreateCreature(String("hen"), vec2i(5, 1), false, nullptr);
    ASSERT_TRUE(leaving && staying && local);
    leaving->SetNetworkReplica(true);
    leaving->SetOwnerPlayerIndex(2);
    staying->SetNetworkReplica(true);
    staying->SetOwnerPlayerIndex(3);
    local->SetOwnerPlayerIndex(2);
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    // Taken before the player leaves, to show that the host then named slot 2 as the one running
    // this creature.
    const HLK_CreatureControl control = host.GetCreatureControl(leaving->GetNetworkId());
    EXPECT_TRUE(control.found && control.networked);
    EXPECT_EQ(control.ownerSlot, 2);
    EXPECT_FALSE(host.GetCreatureControl(local->GetNetworkId()).networked) << "run here";

    host.OnPlayerLeft(2);
    EXPECT_FALSE(leaving->IsNetworkReplica());
    EXPECT_EQ(leaving->GetOwnerPlayerIndex(), NetworkHelper::GetLocalPlayerIndex());
    EXPECT_FALSE(host.GetCreatureControl(leaving->GetNetworkId()).networked);
    EXPECT_TRUE(staying->IsNetworkReplica()) << "another player's";
    EXPECT_EQ(local->GetOwnerPlayerIndex(), 2) << "not a copy: nobody else ran it";

    // A player giving one up by message.
    host.ReleaseCreatureControl(staying->GetNetworkId());
    // Giving a creature up by message ends the copy without its player leaving, and it works by
    // the creature's id alone.
    EXPECT_FALSE(staying->IsNetworkReplica());
}

// Two separate events are covered. OnPlayerLeft takes away the slot's portal copies, while
// RemovePlayerBelongings takes away its warehouse and turns its stored resources into packs on the
// ground.
TEST_F(GameHlkServerHostTest, ALeavingPlayersPortalCopiesGoAndARemovedPlayersStockDropsAtItsWarehouse)
{
    dir.Write("data/voduv_resources.xml",
              R"(<resources><resource name="stone" application="block" build="rock"/>)"
              R"(<resource name="chair" properties="comfort"/><resource name="resource_pack"/></resources>)");
    dir.Write("data/items.xml", R"(<items><item name="portal_copy" properties="magic_portal_fake"/>)"
                                R"(<item name="store_copy" properties="hearthlink_warehouse_fake"/>)"
                                R"(<item name="crate"/></items>)");
    Game* game = Paint({"........", "........", "........"});
    World* world = game->GetWorld();
    world->SetHomeCell(CellPos{1, 1});
    // Places an item by name in row 1 and gives it an owner, since owner and kind together decide
    // what is removed.
    const auto place = [&](const char* name, int32_t x, int32_t owner) {
        ItemEntity* entity = world->CreateItemEntity(world->FindItem(HashString(name)), CellPos{x, 1}, nullptr, -1);
        entity->SetOwner(owner);
        return entity;
    };
    // A leave: only the leaving slot's portal copies go.
    ItemEntity* mine = place("portal_copy", 1, 2);
    ItemEntity* theirs = place("portal_copy", 2, 3);
    ItemEntity* crate = place("crate", 3, 2);
    IHLK_ServerHost::Get().OnPlayerLeft(2);
    // Removal is a mark, not an immediate deletion, so the pointers can still be read here. The
    // crate has the leaving owner too, but it is no portal copy and stays.
    EXPECT_TRUE(mine->IsRemoveMarked());
    EXPECT_FALSE(theirs->IsRemoveMarked());
    EXPECT_FALSE(crate->IsRemoveMarked());

    const int32_t stone = world->FindResourceIndex(HashString("stone"));
    const int32_t chair = world->FindResourceIndex(HashString("chair"));
    // Twelve stones, which can lie on the ground, three chairs with the comfort property, and a
    // resource index the world does not have.
    const std::vector<HLK_PersonalResource> held = {{stone, 12, 0, 0}, {chair, 3, 0, 0}, {999, 5, 0, 0}};
    const float size = static_cast<float>(world->GetCellSize());
    struct Case
    {
        bool warehouse;
        vec2f drop;
    };
    // Without a warehouse the packs drop at the middle of the home cell (1, 1), which is 1.5 cells
    // along each axis. With one, the drop point is taken from the warehouse once it has been
    // placed.
    for (const Case& c : {Case{false, vec2f(1.5f * size, 1.5f * size)}, Case{true, vec2f()}})
    {
        HLK_CargoController& cargo = HLK_CargoController::Get();
        // Packs from the first case are still there in the second, so each case looks just at
        // those added after this count.
        const size_t before = cargo.GetPacks().size();
        vec2f drop = c.drop;
        ItemEntity* store = nullptr;
        if (c.warehouse)
        {
            // Owner 4 is the player being removed. Column 6 is far enough from the home cell that
            // packs dropped at the wrong one of the two places would miss the tolerance.
            store = place("store_copy", 6, 4);
            drop = store->GetTransform()->GetPosition();
        }
        IHLK_ServerHost::Get().RemovePlayerBelongings(4, held);
        if (store)
        {
            EXPECT_TRUE(store->IsRemoveMarked());
        }
        // Twelve stones in packs of at most ten; the comfort and the unknown resource stay out.
        ASSERT_EQ(cargo.GetPacks().size() - before, 2u) << c.warehouse;
        for (size_t i = before; i < cargo.GetPacks().size(); ++i)
        {
            // One cell of play is allowed around the drop point, while home and warehouse lie
            // about five cells apart.
            EXPECT_NEAR(cargo.GetPacks()[i]->GetTransform()->GetPosition().x, drop.x, size) << c.warehouse;
            EXPECT_NEAR(cargo.GetPacks()[i]->GetTransform()->GetPosition().y, drop.y, size) << c.warehouse;
        }
    }
}

TEST_F(GameHlkServerHostTest, AWaveTheServerSchedulesReachesTheWaveController)
{
    Paint({".."});
    // The counter belongs to a singleton, so the test measures the increase instead of expecting a
    // fixed number.
    const int32_t before = HLK_MonstersWaves::Instance()->GetScheduledWaves();
    IHLK_ServerHost::Get().ScheduleWave();
    EXPECT_EQ(HLK_MonstersWaves::Instance()->GetScheduledWaves(), before + 1);
}

// A player reports its level and then asks for the world. At that point the server compares the
// level with the host's wave level and, from that level on, schedules one wave.
TEST_F(GameHlkServerHostTest, AJoiningPlayerAtTheLevelsWaveLevelHasAWaveScheduled)
{
    Paint({".."});
    IHLK_ServerHost& host = IHLK_ServerHost::Get();
    EXPECT_EQ(host.GetWaveLevel(), LevelConfig::Instance()->GetInt("params/monstersWaveLevel"));
    EXPECT_FALSE(host.IsWaveArmed());
    const int32_t waveLevel = host.GetWaveLevel();
    // One below the limit, exactly on it, and above it, which shows that the limit itself counts.
    for (const int32_t level : {waveLevel - 1, waveLevel, waveLevel + 2})
    {
        // Each round has a server of its own, destroyed at its end, so the level reported in one
        // round cannot carry over to the next.
        auto* server = new hlkserver::FakeServer();
        HLK_HostSettings settings;
        settings.params.maxPlayers = 4;
        settings.params.difficulty = 2;
        server->Init(settings);
        const auto nonce = server->IssueNonce(7);
        const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), 7);
        const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", nullptr, 0, proof, false);
        server->Dispatch(65, request.data(), request.size, 7);
        server->OnAuthCompleted(true, 0);
        // The server is put into play by hand before the player's level and its request for the
        // world arrive.
        server->SetState(HLK_ServerState::kPlay);
        std::vector<uint8_t> levelUp = hlkserver::Packet(85, 9);
        hlkserver::Set32(levelUp, 1, level);
        server->Dispatch(85, levelUp.data(), 9, 7);
        // The world the player asked for goes out in the next step, and with it the wave.
        const int32_t before = HLK_MonstersWaves::Instance()->GetScheduledWaves();
        std::vector<uint8_t> ask = hlkserver::Packet(69, 1);
        server->Dispatch(69, ask.data(), 1, 7);
        // A step of zero seconds is enough: the pending world request is handled without any time
        // having to pass.
        server->Update(0.0f);
        EXPECT_EQ(HLK_MonstersWaves::Instance()->GetScheduledWaves() - before, level >= waveLevel ? 1 : 0) << level;
        HLK_Server::DestroyInstance();
    }
}

TEST_F(GameHlkServerHostTest, APlayersRainSpellCallsTheRainAtItsPointAndOneOutsideTheGridIsRefused)
{
    Game* game = Paint({"......", "......"});
    // Not deleted through this pointer: ReleaseInstance at the end of the test lets go of it.
    auto* weather = new Weather();
    const int32_t cell = IGameWorld::Of(game->GetWorld())->GetCellSize();
    uint8_t spell[Weather::kSpellMessageSize];
    struct Case
    {
        vec2i point;
        size_t showers;
    };
    // The world is six cells wide, so x runs from 0 up to just below 6 cells. -5 lies left of it
    // and cell * 6 is the first point past the right edge. Two cells in is a good point and gives
    // one shower.
    for (const Case& c : {Case{vec2i(-5, cell), 0}, Case{vec2i(cell * 6, cell), 0}, Case{vec2i(cell * 2, cell), 1}})
    {
        Weather::WriteSpellMessage(c.point, spell);
        IHLK_ServerHost::Get().SummonRain(spell, sizeof spell);
        // 41 steps of 0.05 are a little over two seconds of weather. The refused spells get the
        // same time as the good one, so their count of zero is not just a shower that has yet to
        // start.
        for (int i = 0; i < 41; ++i)
            weather->Update(0.05f);
        EXPECT_EQ(weather->GetPrecipitations().size(), c.showers) << c.point.x;
    }
    // The rain is centred on the x of the one accepted spell, two cells in.
    EXPECT_EQ(weather->GetCentreX(), static_cast<float>(cell * 2));
    Weather::ReleaseInstance();
}

TEST_F(GameHlkServerHostTest, TheClockAnswerIsTheHostsWorldClockAndAJoinedGameRunsItsWorldClockFromIt)
{
    Paint({"..."});
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    // Gives the world a phase and a phase time that differ from the world clock set next, so the
    // fields of the answer cannot be mistaken for each other.
    world->SetWorldState(World::kPhaseNight, 12.5f, 0, 1, 1, 0, 0);
    WorldClock = 812.5f;
    auto* server = new hlkserver::FakeServer();
    server->Init(HLK_HostSettings{});
    const auto nonce = server->IssueNonce(5);
    const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), 5);
    const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", nullptr, 0, proof, false);
    server->Dispatch(65, request.data(), request.size, 5);
    server->OnAuthCompleted(true, 0);
    // Drops the joining messages, so that the clock answer is the one message left to count.
    server->Take();
    const NetMessages::Buffer ask = HLK_ClientMessages::ClockRequest();
    server->Dispatch(18, ask.data(), ask.size, 5);
    const std::vector<hlkserver::Sent> sent = server->Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].id(), 18);
    // 13 bytes are the message number, the world clock at byte 1, the time within the phase at
    // byte 5 and the phase at byte 9.
    ASSERT_EQ(sent[0].bytes.size(), 13u);
    EXPECT_FLOAT_EQ(NetMessages::GetF32(sent[0].bytes.data() + 1), 812.5f);
    EXPECT_FLOAT_EQ(NetMessages::GetF32(sent[0].bytes.data() + 5), 12.5f);
    EXPECT_EQ(NetMessages::GetU32(sent[0].bytes.data() + 9), static_cast<uint32_t>(World::kPhaseNight));
    HLK_Server::DestroyInstance();

    // The clock that stamps this game's forwarded blows and positions is its world clock, so a
    // joined game that takes over the host's clock stamps them on the host's time.
    IHLK_ClientHost& client = IHLK_ClientHost::Get();
    EXPECT_FLOAT_EQ(client.GetSessionClock(), 812.5f);
    client.SetSessionClock(900.25f);
    EXPECT_FLOAT_EQ(WorldClock, 900.25f);
    // The clock is global and would otherwise keep its 900.25 for whatever runs after this test.
    WorldClock = 0.0f;
}

TEST_F(GameHlkServerHostTest, ABlowAJoinedPlayersDwarfStrikesOnACopyKillsTheCreatureHereAndItsDeathGoesOut)
{
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/></params>)"
              R"(</creature><creature name="worker_female" from="worker"><params><gender value="female"/>)"
              R"(</params></creature><creature name="hen"><params><ai value="chicken"/><healt value="15"/>)"
              R"(<height value="30"/><width value="28"/></params></creature></creatures>)");
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Game* game = Paint({"........", "........"});
    // Both the game and the network helper are told of the network mode, and a client instance is
    // made. The end of the test takes down the client and resets the helper.
    game->SetNetworkMode(Game::kNetworkSecondLayer);
    NetworkHelper::SetGameNetworkMode(2);
    HLK_Client::CreateInstance();
    auto* server = new hlkserver::FakeServer();
    server->Init(HLK_HostSettings{});
    const auto nonce = server->IssueNonce(7);
    const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), 7);
    const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", nullptr, 0, proof, false);
    server->Dispatch(65, request.data(), request.size, 7);
    server->OnAuthCompleted(true, 0);
    ASSERT_EQ(server->FindSlotById(7), 0);

    // The joined player's dwarf reaches the host as its announcement; this colony's own dwarf
    // lends the look.
    Worker* own = AIManager::Instance()->SpawnWorker(CellPos{1, 1}, false);
    ASSERT_NE(own, nullptr);
    std::array<uint8_t, Worker::kAppearanceRecordSize> look{};
    own->FillAppearanceRecord(1, 0, look);
    // An id unlike that of the local dwarf whose look is borrowed, so the blows below can be
    // traced to the joined player's copy.
    constexpr uint64_t kJoinersDwarf = 0x7000000000000042ull;
    const NetMessages::Buffer announce = NetAnnouncements::DwarfAppearance(kJoinersDwarf, look.data());
    server->Dispatch(31, announce.data(), announce.size, 7);
    const std::vector<Worker*>& remote = AIManager::Instance()->GetRemoteWorkers();
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_TRUE(std::find(AIManager::Instance()->GetWorkers().begin(), AIManager::Instance()->GetWorkers().end(),
                          remote[0]) == AIManager::Instance()->GetWorkers().end())
        << "the copy is none of this colony's dwarves";

    MonstersManager* creatures = MonstersManager::Instance();
    Creature* hen = creatures->CreateCreature(String("hen"), vec2i(4, 1), false, nullptr);
    ASSERT_NE(hen, nullptr);
    // Kept as a number because the hen itself is gone by the time its removal message is looked
    // for.
    const uint64_t henId = hen->GetNetworkId();
    server->Take();

    // The joined machine forwards the blow its dwarf struck on its copy of the hen, stamped on
    // its world clock, which it runs from the host's clock answer.
    WorldClock = 640.0f;
    // Builds the damage message as the player's machine would send it: the hen's id at bytes 1 and
    // 9, the striker at 17, the damage at 25 and the clock stamp at 33. It reads the id from the
    // hen, so it must not be called once the hen has left play.
    auto blow = [&](uint64_t attacker, float damage, float clock) {
        std::array<uint8_t, IEnemyBase::kDamageMessageSize> m{};
        m[0] = IEnemyBase::kDamageMessage;
        NetMessages::PutU64(m.data() + 1, hen->GetNetworkId());
        NetMessages::PutU64(m.data() + 9, hen->GetNetworkId());
        NetMessages::PutU64(m.data() + 17, attacker);
        NetMessages::PutF32(m.data() + 25, damage);
        NetMessages::PutU32(m.data() + 29, 1);
        NetMessages::PutF32(m.data() + 33, clock);
        server->Dispatch(IEnemyBase::kDamageMessage, m.data(), static_cast<uint32_t>(m.size()), 7);
    };
    // Both of these blows would kill a hen of 15 health if they counted. The first has a good
    // stamp but an unknown striker, the second a known striker but a stamp 40 seconds behind the
    // clock of 640.
    blow(0x1234, 50.0f, 640.5f);
    blow(kJoinersDwarf, 50.0f, 600.0f);
    EXPECT_FLOAT_EQ(hen->GetHealth(), 15.0f) << "an unknown striker and a stale blow do nothing";
    // A stamp one second ahead of the host's clock is accepted, and 15 - 4 leaves 11.
    blow(kJoinersDwarf, 4.0f, 641.0f);
    EXPECT_FLOAT_EQ(hen->GetHealth(), 11.0f);
    // One second behind is accepted as well, so small differences between the machines' clocks do
    // not lose blows. 11 - 20 ends the hen.
    blow(kJoinersDwarf, 20.0f, 639.0f);
    EXPECT_LE(hen->GetHealth(), 0.0f);

    // The hen dies here and leaves play, and its removal goes to the players.
    for (int n = 0; n < 1200 && !creatures->GetCreatures().empty(); ++n)
    {
        // Dying takes a while, so the creatures are stepped until the list is empty, for at most
        // 1200 steps of a sixtieth, or 20 seconds. The limit turns a hen that stays into a failed
        // check instead of an endless loop.
        creatures->Update(1.0f / 60.0f);
    }
    EXPECT_TRUE(creatures->GetCreatures().empty());
    bool removal = false;
    // The removal was queued while the creatures were updated, so it is looked for in the server's
    // queue, among whatever else the hen sent.
    server->GetQueue().Drain([&](const uint8_t* data, uint32_t size, int32_t) {
        // The size is tested first, since byte 40 exists just in messages of at least 41 bytes.
        // The message has to be number 43, name this hen and carry 1 in byte 40.
        if (size >= 41 && data[0] == 43 && NetMessages::GetU64(data + 1) == henId && data[40] == 1)
            removal = true;
    });
    EXPECT_TRUE(removal);
    HLK_Server::DestroyInstance();
    HLK_Client::DestroyInstance();
    NetworkHelper::SetGameNetworkMode(0);
    WorldClock = 0.0f;
}

TEST_F(GameHlkServerHostTest, AReturningPlayersDwarfIsMadeQuietlyAndTellsTheOtherPlayersOfItselfAsItStarts)
{
    dir.Write("data/creatures.xml",
              R"(<creatures><creature name="worker"><params><ai value="worker"/><healt value="40"/></params>)"
              R"(</creature></creatures>)");
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    Game* game = Paint({"....", "...."});
    game->SetNetworkMode(Game::kNetworkSecondLayer);
    GameObjectManager* objects = GameObjectManager::Instance();
    // Empties the record of sent messages, so that what is counted below was sent after this
    // point.
    NetworkHelper::GetSentMessages().clear();
    // A hand-made message 78: zero throughout except for its number, 30 of 40 health and the
    // position (70, 55).
    std::vector<uint8_t> m(205, 0);
    m[0] = 78;
    NetMessages::PutF32(m.data() + 21, 30.0f);
    NetMessages::PutF32(m.data() + 25, 40.0f);
    NetMessages::PutF32(m.data() + 169, 70.0f);
    NetMessages::PutF32(m.data() + 173, 55.0f);
    AIManager* jobs = AIManager::Instance();
    const size_t before = jobs->GetWorkers().size();
    // Applied as the client applies message 78: with sending switched off.
    PushNetworkSendSwitch();
    HLK_ReturningDwarf read;
    ASSERT_TRUE(HLK_ClientMessages::ReadReturningDwarf(m.data(), static_cast<uint32_t>(m.size()), read));
    const bool created = IHLK_ClientHost::Get().GetWorld()->CreateReturningDwarf(read);
    PopNetworkSendSwitch();
    // Checked after the sending switch is back, because a failing assertion leaves the test at
    // once and would otherwise leave sending off.
    ASSERT_TRUE(created);
    ASSERT_EQ(jobs->GetWorkers().size(), before + 1);
    const Worker* made = jobs->GetWorkers().back();
    // Counts the appearance messages that name the new dwarf and carry the flag to make it on the
    // receiver. The size is compared first, so the id and the flag are read just from messages
    // long enough to hold them.
    auto announcements = [&] {
        size_t count = 0;
        for (const NetworkHelper::SentMessage& sent : NetworkHelper::GetSentMessages())
            if (sent.bytes.size() == NetAnnouncements::kDwarfAppearanceSize &&
                sent.bytes[0] == NetAnnouncements::kDwarfAppearance &&
                NetMessages::GetU64(sent.bytes.data() + 1) == made->GetNetworkId() && sent.bytes[9] == 1)
                ++count;
        return count;
    };
    EXPECT_EQ(announcements(), 0u) << "nothing while the message is applied";
    // One step of the object manager starts the new dwarf. Sending is on again by then, so the
    // announcement held back while it was made goes out now.
    objects->Update(1.0f / 60.0f);

    EXPECT_EQ(announcements(), 1u) << "its start announces it, which makes its copy on the other machines";
    // Leaves the shared record of sent messages empty for what follows.
    NetworkHelper::GetSentMessages().clear();
}
