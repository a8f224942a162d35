// The older network layer under test: one offline store holding the host and the joining
// players (the store client acts as whichever end runs), a recording host of the running game
// with a small world, a match host that hands out a prepared world and records what the layer
// asks of the game, and the log lines written.
#pragma once

#include "Source/Game/net/BaseClient.h"
#include "Source/Game/net/BaseServer.h"
#include "Source/Game/net/ExpeditionHost.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchClientLink.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/MatchServerLink.h"
#include "Source/Game/net/MatchStatistics.h"
#include "core/CoreServices.h"
#include "tests/Game/net/HlkClientFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace oldnettest
{
using hlktest::Msg;
using hlktest::Put32;
using hlktest::Put64;
using hlktest::PutF;
using hlktest::SentPacket;

// One list serves all test files that include this header, because the function is inline and its
// static is shared. RecordLog appends to it and CountLines searches it. It outlives a single test,
// so whoever installs RecordLog has to clear the list first, as SetUp does.
inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}
inline void RecordLog(int, std::string_view text) { LogLines().emplace_back(text); }
// Compares whole lines, so a logged line with one more character does not count. Tests use it to
// prove that something was logged exactly once, or twice where both ends log the same text.
inline int CountLines(const std::string& line)
{
    int n = 0;
    for (const std::string& l : LogLines())
        n += l == line ? 1 : 0;
    return n;
}

// The fields stand for the game's state in both directions: a test fills those the getters return
// before it runs the layer, and reads those the setters write afterwards. None of the setters
// checks its arguments, so a value missing from a list was held back by the layer and not here.
class FakeMatchHost : public IMatchNetHost
{
public:
    float GetWantedSpeed() const override { return wantedSpeed; }
    void SetEffectiveSpeed(float speed) override { effectiveSpeed = speed; }
    void SetOthersSpeed(float speed) override { othersSpeed = speed; }
    bool GetOwnView(NetworkHelper::PlayerView& view) const override
    {
        view = ownView;
        return true;
    }
    void AddSpot(const MatchSpot& spot) override { spots.push_back(spot); }
    void AddSecondSpot(const MatchSpot& spot) override { secondSpots.push_back(spot); }
    // Accepts whatever cell it is given, even one outside the grid. An empty spotsOff after a
    // message therefore shows that the message handler refused the cell before calling.
    bool DeactivateSpot(int32_t x, int32_t y) override
    {
        spotsOff.push_back({x, y});
        return true;
    }
    void AddStartCell(int32_t x, int32_t y) override { startCells.push_back({x, y}); }
    int32_t GetLevelRecordCount() const override { return levelRecords; }
    void SetLevelRecordValue(int32_t index, int32_t value) override { levelValues.push_back({index, value}); }
    void AddPeerCell(int32_t x, int32_t y) override { peerCells.push_back({x, y}); }
    void ClearPeerCellFlags() override { ++peerCellClears; }
    void ShowMatchEnd() override { ++matchEnds; }
    void DeliverParcel(int32_t x, int32_t y, const std::vector<int32_t>& items) override
    {
        // Both lists grow together, so the same index in parcels and parcelItems means the same
        // parcel; clear them together too.
        parcels.push_back({x, y});
        parcelItems.push_back(items);
    }
    void GetHomeCell(int32_t& x, int32_t& y) const override
    {
        // A fixed home of column 10, row 5. The parcel test measures its columns from 10 and
        // expects row 4, so changing these numbers changes that test.
        x = 10;
        y = 5;
    }
    void OnGameEvent(int32_t kind, float, float, int32_t) override { events.push_back(kind); }
    void SetUpMatchWorld(const std::u16string& opponent) override
    {
        setUps.push_back(opponent);
        // Copies the send switch as it stands during the call, since it may be back on by the time
        // a test can look.
        setUpSending = NetNotifyFlag;
    }
    void BeginHostMatch(const std::u16string&) override { ++hostBegins; }
    void AnnounceMatchWorld(const std::u16string& opponent) override { announced.push_back(opponent); }
    // Block type 3 alone carries the flag that sends a placed block to BuildBlock; the other types
    // give 0 and end in the world's placements.
    uint32_t GetBlockTypeFlags(int32_t index) const override { return index == 3 ? kHostBuiltBlock : 0; }
    void BuildBlock(int32_t x, int32_t y, int32_t block, bool) override { built.push_back({x, y, block}); }
    bool GetWorldSnapshot(HLK_WorldSnapshot& world) override
    {
        // Before MakeWorld there is no world to hand out, and the layer is told so.
        if (cells.empty())
            return false;
        world.blockTypes = blockTypes;
        world.width = width;
        world.height = height;
        // The snapshot borrows these vectors' storage and copies no cells. A MakeWorld call while
        // a snapshot is still in use would leave its pointers dangling.
        world.cells = cells.data();
        world.cellCount = cells.size();
        world.background = background.data();
        world.backgroundCount = background.size();
        world.homeX = 1;
        world.homeY = 2;
        return true;
    }
    bool GetWorldExtras(MatchWorldExtras& out) override
    {
        out = extras;
        return true;
    }
    void TakeEnvironmentChanges(MatchEnvironmentChanges& changes) override
    {
        // Hands the changes over and empties them, so a second call returns none and each change
        // is taken once.
        changes = environment;
        environment = {};
    }

    // A world of the size, each cell's front block its index modulo the block types.
    void MakeWorld(int32_t w, int32_t h, int32_t types)
    {
        width = w;
        height = h;
        blockTypes.clear();
        // The type hashes run up from 0xB000. The fixture's receiving world knows four of them,
        // 0xB000 to 0xB003, so a world made with more types also covers blocks that the receiver
        // lacks.
        for (int32_t i = 0; i < types; ++i)
            blockTypes.push_back(0xB000u + static_cast<uint32_t>(i));
        // The sides are widened before they are multiplied, so the product is not formed in 32
        // bits. With 9 by 7 cells and 25 types there are 63 cells, and cell 27 gets front block 2.
        // The number of types must not be 0, as it is the divisor below.
        cells.assign(static_cast<size_t>(w) * static_cast<size_t>(h), WorldCell{});
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].front = static_cast<int16_t>(i % static_cast<size_t>(types));
        // One background cell for four world cells, rounded down: 63 cells give 15, and 96 give
        // 24.
        background.assign(static_cast<size_t>(w) * static_cast<size_t>(h) / 4, BackgroundCell{});
    }

    float wantedSpeed = 1.0f;
    // Minus one is no speed the tests use, so it shows that the layer has not set one yet.
    float effectiveSpeed = -1.0f;
    float othersSpeed = -1.0f;
    NetworkHelper::PlayerView ownView{0, 100.0f, 50.0f, 1280.0f, 720.0f};
    std::vector<MatchSpot> spots;
    std::vector<MatchSpot> secondSpots;
    std::vector<std::pair<int32_t, int32_t>> spotsOff;
    std::vector<std::pair<int32_t, int32_t>> startCells;
    // Three records, fewer than some tests send, so that the cut at the level's own count can be
    // seen.
    int32_t levelRecords = 3;
    std::vector<std::pair<int32_t, int32_t>> levelValues;
    std::vector<std::pair<int32_t, int32_t>> peerCells;
    int peerCellClears = 0;
    int matchEnds = 0;
    std::vector<std::pair<int32_t, int32_t>> parcels;
    std::vector<std::vector<int32_t>> parcelItems;
    std::vector<int32_t> events;
    std::vector<std::u16string> setUps;
    // Starts true so that the expected false can only come from a call to SetUpMatchWorld.
    bool setUpSending = true;
    int hostBegins = 0;
    std::vector<std::u16string> announced;
    std::vector<std::array<int32_t, 3>> built;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> blockTypes;
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
    MatchWorldExtras extras;
    MatchEnvironmentChanges environment;
};

// The running game as the expedition sees it: a party of a given size, a biome flag, dwarves alive
// and arriving, and a record of what the lobby asked.
class FakeExpeditionHost : public IExpeditionHost
{
public:
    bool IsBiome() const override { return biome; }
    bool HasOwnDialog() const override { return ownDialog; }
    float GetPlayTime() const override { return playTime; }
    int32_t CountLivingWorkers() const override { return living; }
    int32_t CountArrivingWorkers() const override { return arriving; }
    int32_t CollectParty() override { return party; }
    void CloseAllDialogs() override { ++closings; }
    bool SaveGame() override
    {
        ++saves;
        return true;
    }
    void StartBiome(const std::string& levelFile, bool host) override
    {
        biomeStarts.push_back({levelFile, host});
        // Starting a biome flips the flag that IsBiome reports, so the caller sees the change in
        // the same frame, as it would in a running game.
        biome = true;
    }
    void BeginSingleMatch(int32_t partySize) override { singleMatches.push_back(partySize); }
    bool LoadHomeGame() override
    {
        // The count rises before the comparison, so loadsThatWork = 1 lets the first load succeed
        // and fails the second, and 0 fails the first as well. The biome flag is cleared even when
        // the load reports failure.
        ++homeLoads;
        biome = false;
        return homeLoads <= loadsThatWork;
    }
    void GoToMainMenu() override { ++menus; }
    void EndBiomeLook() override { ++biomeLookEnds; }
    void FadeWaitScreen(bool in, float, float) override { waitScreens.push_back(in); }
    void ShowBanner(const std::u16string& text, const char* skin, const char*, float) override
    {
        // Stored as skin, colon, text. Each UTF-16 unit is narrowed to one char, so texts outside
        // ASCII would not compare correctly.
        banners.push_back(std::string(skin) + ":" + std::string(text.begin(), text.end()));
    }
    void ShowBiomeTimer(int32_t seconds, float) override { timers.push_back(seconds); }
    void ShowBiomeEnterQuestion() override { ++questions; }
    void ShowMatchEnd() override { ++matchEnds; }
    bool IsMiningResource(int32_t resource) const override { return resource < 10; }
    void DropResourceAtHome(int32_t resource) override { ++dropped[resource]; }

    bool biome = false;
    bool ownDialog = false;
    float playTime = 0.0f;
    int32_t living = 6;
    int32_t arriving = 0;
    int32_t party = 6;
    int loadsThatWork = 100;
    int closings = 0, saves = 0, homeLoads = 0, menus = 0, biomeLookEnds = 0, questions = 0, matchEnds = 0;
    std::vector<std::pair<std::string, bool>> biomeStarts;
    std::vector<int32_t> singleMatches;
    std::vector<bool> waitScreens;
    std::vector<std::string> banners;
    std::vector<int32_t> timers;
    std::map<int32_t, int32_t> dropped;
};

// The store with the host (logged on) and the players Ann, Bob, Cid and Dee, the hosts and the
// log; the store client acts as the host until a test says otherwise.
class OlderNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops whatever store an earlier test left before a new backend is prepared.
        Store::Shutdown();
        auto backend = std::make_unique<hlktest::RecordingBackend>();
        // The plain pointer is taken before ownership moves into Store::Init below; it gives the
        // tests access to the recorded sends and the statistics.
        store = backend.get();
        hostId = store->CreateUser("Host");
        store->SetLoggedOnUser(hostId);
        for (const char* name : {"Ann", "Bob", "Cid", "Dee"})
            players.push_back(store->CreateUser(name));
        // Kept out of players, so that loops over the players never turn the stranger into a
        // member.
        stranger = store->CreateUser("Stranger");
        Store::Init(std::move(backend));
        recording.world = &world;
        // Type hash to block index on the receiving side. A hash that is not listed is unknown
        // here and is remapped to -1.
        world.blocks = {{0xB000u, 0}, {0xB001u, 1}, {0xB002u, 2}, {0xB003u, 3}};
        IHLK_ClientHost::Set(&recording);
        IMatchNetHost::Set(&match);
        IExpeditionHost::Set(&expedition);
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::GetQueue().Clear();
        LogLines().clear();
        CoreServices::SetLog(&RecordLog);
        MatchKind = MatchStatistics::kMatchNone;
        MatchStatistics::Reset();
        // Created last, when the store, the three hosts and the log are already in place.
        Lobby::CreateInstance();
    }
    void TearDown() override
    {
        // The lobby goes first because it can own a network object. The hosts are members of this
        // fixture, so their pointers have to be withdrawn before the fixture is destroyed.
        Lobby::DestroyInstance();
        CoreServices::SetLog(nullptr);
        IMatchNetHost::Set(nullptr);
        IExpeditionHost::Set(nullptr);
        IHLK_ClientHost::Set(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::GetQueue().Clear();
        // These globals outlive the fixture, and a value left in them would leak into the next
        // test.
        GatheredResources.clear();
        MatchOverFlag = false;
        MatchKind = MatchStatistics::kMatchNone;
        MatchStatistics::Reset();
        Store::Shutdown();
    }
    // Both ends share one store client, so this must run before an end is built, updated or made
    // to send; otherwise it would act under the other's identity.
    void ActAs(Store::UserId user) { Store::SetCurrentUser(user); }
    int32_t Stat(Store::UserId user, const char* key)
    {
        // The result of GetStat is ignored, so a statistic that was never written reads as 0.
        int32_t value = 0;
        store->GetStat(user, key, value);
        return value;
    }
    // The sends of a user since the last call.
    std::vector<SentPacket> TakeSent(Store::UserId from)
    {
        std::vector<SentPacket> sent;
        std::vector<SentPacket> rest;
        // Splits the record by sender. Both parts keep their order, and the sends of other users
        // stay for a later call.
        for (SentPacket& packet : store->sent)
            (packet.from == from ? sent : rest).push_back(std::move(packet));
        store->sent = std::move(rest);
        return sent;
    }
    static std::vector<uint8_t> Ids(const std::vector<SentPacket>& sent)
    {
        std::vector<uint8_t> ids;
        for (const SentPacket& p : sent)
            ids.push_back(p.bytes.empty() ? 0 : p.bytes[0]);
        return ids;
    }
    // Reads and drops what waits for a user.
    void Discard(Store::UserId user)
    {
        uint32_t size = 0;
        while (store->IsP2PPacketAvailable(user, size, 0))
        {
            // At least one byte, so that an empty packet still has a valid buffer to be read into.
            std::vector<uint8_t> bytes(size == 0 ? 1 : size);
            uint32_t got = 0;
            Store::UserId sender = 0;
            // A failed read leaves the packet waiting, so going on would repeat the loop without
            // end.
            if (!store->ReadP2PPacket(user, bytes.data(), size, got, sender, 0))
                break;
        }
    }
    // The sender is named outright and need not be the user of ActAs, which lets a test send as
    // the stranger.
    void Deliver(Store::UserId from, Store::UserId to, const std::vector<uint8_t>& bytes)
    {
        store->SendP2PPacket(from, to, bytes.data(), static_cast<uint32_t>(bytes.size()), Store::kSendReliable, 0);
    }

    hlktest::RecordingBackend* store = nullptr;
    Store::UserId hostId = 0;
    std::vector<Store::UserId> players;
    Store::UserId stranger = 0;
    hlktest::RecordingHost recording;
    hlktest::FixtureWorld world;
    FakeMatchHost match;
    FakeExpeditionHost expedition;
};
} // namespace oldnettest
