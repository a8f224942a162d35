// The older layer's hot paths: a PLAYING frame of the hosting end that sends the changes of 200
// creatures (40 messages 27) and a full helper queue (200 reliable and 200 unreliable messages)
// to its player over the offline store; and the world of 500 by 500 cells sent in chunks by the
// hosting end (block types, cells, background cells, the world's parameters) and received,
// checked and applied by the joining end over the frames its receive budget takes.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/MatchClientLink.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/MatchServerLink.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

namespace
{
constexpr int32_t kSide = 500;
constexpr int kCreatures = 200;
constexpr int kQueued = 200;

void QuietLog(int, std::string_view) {}

// The world the joining end fills. Cells exist only after Resize, and the accessors check an index
// against the vectors, not against the width and height.
class BenchWorld : public IHLK_ClientWorld
{
public:
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    void Resize(int32_t width, int32_t height) override
    {
        m_width = width;
        m_height = height;
        // assign overwrites old cells too, so a repeated transfer starts from blank ones. For 500
        // x 500 this makes 250,000 cells and 62,500 background cells, one for every four cells.
        cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), WorldCell{});
        background.assign(cells.size() / 4, BackgroundCell{});
    }
    WorldCell* CellAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < cells.size() ? &cells[static_cast<size_t>(index)] : nullptr;
    }
    BackgroundCell* BackgroundAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < background.size() ? &background[static_cast<size_t>(index)]
                                                                            : nullptr;
    }
    // The transfer benchmark uses the hashes 0 to 39 as its block types, and each maps to itself
    // here, so a block keeps its number on both ends and the fronts can be compared directly.
    int32_t FindBlockIndex(uint32_t hash) const override { return static_cast<int32_t>(hash % 40); }
    void SetWorldState(int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void SetDayClock(float, int32_t) override {}
    void AddBackgroundRegion(float, float, float, float, int32_t) override {}
    void AddPortalCell(int32_t, int32_t) override {}
    void AddTreeId(uint64_t) override {}
    void TakePending(HLK_PendingBatches&) override {}
    bool GetOwnView(NetworkHelper::PlayerView&) const override { return false; }
    // Only the size is reset. The vectors keep their elements and memory until the next Resize,
    // which can then reuse the memory.
    void Clear()
    {
        m_width = 0;
        m_height = 0;
    }
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class BenchHost : public IHLK_ClientHost
{
public:
    void ShowBanner(const std::u16string&) override {}
    void AddChatLine(const std::u16string&, const std::u16string&) override {}
    std::u16string Localize(const std::string&) override { return {}; }
    IHLK_ClientWorld* GetWorld() override { return &world; }
    BenchWorld world;
};

class BenchMatch : public IMatchNetHost
{
public:
    // The snapshot points into this object's vectors, so they must not be resized or destroyed
    // while it is in use.
    bool GetWorldSnapshot(HLK_WorldSnapshot& world) override
    {
        world.blockTypes = blockTypes;
        world.width = kSide;
        world.height = kSide;
        world.cells = cells.data();
        world.cellCount = cells.size();
        world.background = background.data();
        world.backgroundCount = background.size();
        return true;
    }
    std::vector<uint32_t> blockTypes;
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
};

// Reads and drops what waits for the user.
void Drain(Store::UserId user)
{
    static std::vector<uint8_t> buffer(2048);
    uint32_t size = 0;
    while (Store::Backend()->IsP2PPacketAvailable(user, size, 0))
    {
        uint32_t got = 0;
        Store::UserId sender = 0;
        // A packet that is too large or fails to read ends the loop; trying again could find the
        // same packet waiting and never finish.
        if (size > buffer.size() || !Store::Backend()->ReadP2PPacket(user, buffer.data(), size, got, sender, 0))
            break;
    }
}

void BM_OlderPlayingFrame(benchmark::State& state)
{
    CoreServices::SetLog(&QuietLog);
    Store::Init();
    const Store::UserId player = Store::Offline()->CreateUser("player");
    BenchHost host;
    BenchMatch match;
    IHLK_ClientHost::Set(&host);
    IMatchNetHost::Set(&match);
    // The pointer is not kept: the loop reaches the manager through Instance(), and
    // ReleaseInstance ends it below.
    new EnemyManager();
    {
        // The inner scope destroys the server before the manager, the host objects and the store
        // it works with are taken down.
        MatchServerLink server;
        server.SetUpFromMembers({player});
        server.Start();
        // Puts the player straight into the playing state, so no join or world transfer is needed.
        // SetUpFromMembers must come first, since it supplies the player at index 0.
        server.GetPlayers()[0].playerState = INetwork::kPlaying;
        server.Update(0.016f);
        EnemyManager::StateRecord record{};
        record[31] = 1;
        int64_t messages = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // No client reads this player's packets, so without the drain they would pile up from
            // frame to frame. Draining and refilling the queues happen while the timer is paused,
            // which leaves only Update in the figure.
            Drain(player);
            for (int i = 0; i < kCreatures; ++i)
                EnemyManager::Instance()->QueueStateRecord(record);
            for (int i = 0; i < kQueued; ++i)
            {
                NetworkHelper::Push(NetMessages::MakeMessage(35, 21), true);
                NetworkHelper::Push(NetMessages::MakeMessage(58, 35), false);
            }
            state.ResumeTiming();
            server.Update(0.016f);
            // Worked out, not counted from the traffic: five creature records to a message gives
            // 200 / 5 = 40, plus 400 queued messages, so 440 a frame.
            messages += kCreatures / 5 + 2 * kQueued;
        }
        state.SetItemsProcessed(messages);
        server.EndSession();
    }
    EnemyManager::ReleaseInstance();
    IMatchNetHost::Set(nullptr);
    IHLK_ClientHost::Set(nullptr);
    Store::Shutdown();
}
BENCHMARK(BM_OlderPlayingFrame)->Unit(benchmark::kMicrosecond);

// Both ends run in turn on one thread over the same store. Switching the current user decides
// which end is acting, so the host's identity must be restored before the next round.
void BM_OlderWorldTransfer500(benchmark::State& state)
{
    CoreServices::SetLog(&QuietLog);
    Store::Init();
    const Store::UserId hostId = Store::GetCurrentUser();
    const Store::UserId player = Store::Offline()->CreateUser("player");
    BenchHost host;
    BenchMatch match;
    for (uint32_t i = 0; i < 40; ++i)
        match.blockTypes.push_back(i);
    match.cells.assign(static_cast<size_t>(kSide) * kSide, WorldCell{});
    // The fronts cycle through the 40 block types; the last cell, index 249,999, gets 249,999 % 40
    // = 39, the value the check below expects on arrival.
    for (size_t i = 0; i < match.cells.size(); ++i)
        match.cells[i].front = static_cast<int16_t>(i % 40);
    match.background.assign(match.cells.size() / 4, BackgroundCell{});
    IHLK_ClientHost::Set(&host);
    IMatchNetHost::Set(&match);
    for (auto _ : state)
    {
        state.PauseTiming();
        host.world.Clear();
        MatchServerLink server;
        server.SetUpFromMembers({player});
        state.ResumeTiming();
        // The whole world is sent before the client exists; the packets wait in the store until
        // the client's updates read them.
        server.SendWorld(server.GetPlayers()[0]);
        Store::SetCurrentUser(player);
        {
            MatchClientLink client(hostId);
            // The limit of 32 frames keeps a stalled transfer from looping for ever; the check
            // below then reports it as an error.
            for (int frame = 0; frame < 32 && client.GetState() != INetwork::kPlaying; ++frame)
                client.Update(0.016f);
            benchmark::DoNotOptimize(host.world.cells.back().front);
            // The check, the client's end and the clean-up are kept out of the figure.
            state.PauseTiming();
            if (client.GetState() != INetwork::kPlaying || host.world.cells.back().front != match.cells.back().front)
                state.SkipWithError("the world did not arrive whole");
            client.EndSession();
        }
        Store::SetCurrentUser(hostId);
        // Drops what the client sent to the host, so the next round does not begin with old
        // packets.
        Drain(hostId);
        state.ResumeTiming();
    }
    // host and match are locals, so the global pointers to them are cleared before they go out of
    // scope.
    IMatchNetHost::Set(nullptr);
    IHLK_ClientHost::Set(nullptr);
    Store::Shutdown();
}
BENCHMARK(BM_OlderWorldTransfer500)->Unit(benchmark::kMillisecond);
} // namespace
