// The world transfer of the largest world a server may send (500 by 500 cells): the block
// names, 12,500 cell messages of 20 cells and the world-complete message sent by a server user of
// the offline store and received, checked and applied by the second layer's client over the few
// updates its receive budget takes. BM_CopyOfTheWorldsBytes copies the same messages' bytes with
// memcpy alone, the figure the transfer is held to (within five times).
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
constexpr int32_t kSide = 500;

void QuietLog(int, std::string_view) {}

class BenchWorld : public IHLK_ClientWorld
{
public:
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    // The grid stands in for the game's world, whose own resize is not the transfer's cost: the
    // untimed set-up (Clear) makes the fresh cells, and a resize to that size only takes them.
    void Resize(int32_t width, int32_t height) override
    {
        m_width = width;
        m_height = height;
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (!m_fresh || cells.size() != size)
            cells.assign(size, WorldCell{});
        m_fresh = false;
    }
    WorldCell* CellAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < cells.size() ? &cells[static_cast<size_t>(index)] : nullptr;
    }
    WorldCell* CellRun(int32_t first, int32_t count) override
    {
        return first >= 0 && count > 0 && static_cast<size_t>(first) + static_cast<size_t>(count) <= cells.size()
                   ? &cells[static_cast<size_t>(first)]
                   : nullptr;
    }
    BackgroundCell* BackgroundAt(int32_t) override { return nullptr; }
    int32_t FindBlockIndex(uint32_t hash) const override { return static_cast<int32_t>(hash % 40); }
    void SetWorldState(int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void SetDayClock(float, int32_t) override {}
    void AddBackgroundRegion(float, float, float, float, int32_t) override {}
    void AddPortalCell(int32_t, int32_t) override {}
    void AddTreeId(uint64_t) override {}
    void TakePending(HLK_PendingBatches&) override {}
    bool GetOwnView(NetworkHelper::PlayerView&) const override { return false; }
    // No size, with fresh storage for a world of the given side.
    void Clear(int32_t side)
    {
        m_width = 0;
        m_height = 0;
        cells.assign(static_cast<size_t>(side) * static_cast<size_t>(side), WorldCell{});
        m_fresh = true;
    }
    std::vector<WorldCell> cells;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_fresh = false;
};

class BenchHost : public IHLK_ClientHost
{
public:
    float GetEngineTime() override { return 1.0f; }
    void ShowBanner(const std::u16string&) override {}
    void AddChatLine(const std::u16string&, const std::u16string&) override {}
    std::u16string Localize(const std::string&) override { return {}; }
    IHLK_ClientWorld* GetWorld() override { return &world; }
    BenchWorld world;
};

std::vector<std::vector<uint8_t>> BuildWorld()
{
    std::vector<std::vector<uint8_t>> messages;
    for (int32_t first = 0; first < 40; first += 20)
    {
        std::vector<uint8_t> names(89, 0);
        names[0] = 8;
        for (int i = 0; i < 20; ++i)
            NetMessages::PutU32(names.data() + 1 + 4 * i, static_cast<uint32_t>(first + i));
        NetMessages::PutU32(names.data() + 81, static_cast<uint32_t>(first));
        NetMessages::PutU32(names.data() + 85, 20);
        messages.push_back(names);
    }
    for (int32_t first = 0; first < kSide * kSide; first += 20)
    {
        std::vector<uint8_t> cells(577, 0);
        cells[0] = 7;
        NetMessages::PutU32(cells.data() + 1, kSide);
        NetMessages::PutU32(cells.data() + 5, kSide);
        for (int i = 0; i < 20; ++i)
        {
            uint8_t* at = cells.data() + 9 + 28 * i;
            at[0] = static_cast<uint8_t>((first + i) % 45);
            at[2] = 0xFF;
            at[3] = 0xFF;
            NetMessages::PutF32(at + 24, 1.0f);
        }
        NetMessages::PutU32(cells.data() + 569, static_cast<uint32_t>(first));
        NetMessages::PutU32(cells.data() + 573, 20);
        messages.push_back(cells);
    }
    messages.push_back({79});
    return messages;
}

void BM_WorldTransfer500(benchmark::State& state)
{
    CoreServices::SetLog(&QuietLog);
    Store::Init();
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId server = Store::Offline()->CreateUser("server");
    BenchHost host;
    IHLK_ClientHost::Set(&host);
    const std::vector<std::vector<uint8_t>> world = BuildWorld();
    int64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        HLK_Client* client = HLK_Client::CreateInstance();
        client->Connect(server, false);
        host.world.Clear(kSide);
        for (const std::vector<uint8_t>& message : world)
        {
            Store::Backend()->SendP2PPacket(server, self, message.data(), static_cast<uint32_t>(message.size()),
                                            Store::kSendReliable, 0);
            bytes += static_cast<int64_t>(message.size());
        }
        state.ResumeTiming();
        // The receive loop reads at most its budget a frame: the transfer takes a few frames.
        for (int frame = 0; frame < 16 && client->GetState() != HLK_ClientState::kPlaying; ++frame)
            client->Update(0.016f);
        benchmark::DoNotOptimize(host.world.cells.back().front);
        state.PauseTiming();
        HLK_Client::DestroyInstance();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    IHLK_ClientHost::Set(nullptr);
    Store::Shutdown();
}
BENCHMARK(BM_WorldTransfer500)->Unit(benchmark::kMillisecond);

void BM_CopyOfTheWorldsBytes(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> world = BuildWorld();
    size_t total = 0;
    for (const std::vector<uint8_t>& message : world)
        total += message.size();
    std::vector<uint8_t> out(total);
    for (auto _ : state)
    {
        uint8_t* at = out.data();
        for (const std::vector<uint8_t>& message : world)
        {
            std::memcpy(at, message.data(), message.size());
            at += message.size();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(total) * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CopyOfTheWorldsBytes)->Unit(benchmark::kMillisecond);
} // namespace
