// The server's world transfer of the largest world (500 by 500 cells, its background grid and 200
// block types) to one player over an in-memory transport that copies every message into the
// player's buffer; beside it, a memcpy of the cell and background bytes the transfer carries, for
// the ratio. The creatures, characters and entities come from the running game and are not part
// of the server's own work measured here.
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
constexpr int32_t kSide = 500;

void QuietLog(int, std::string_view) {}

class BenchServerHost : public IHLK_ServerHost
{
public:
    float GetEngineTime() override { return 1.0f; }
    uint32_t GetDateStamp() override { return 1; }
    std::string GetPersonaName(uint64_t) override { return "p"; }
    void UnlockAchievement(int32_t, const char*) override {}
    bool GetWorldSnapshot(HLK_WorldSnapshot& out) override
    {
        out = world;
        return true;
    }
    HLK_WorldSnapshot world;
};

class BenchServer : public HLK_Server
{
public:
    void ReceiveLoop() override {}
    bool Send(uint64_t, const uint8_t* data, uint32_t size, int32_t) override
    {
        const size_t at = delivered.size();
        delivered.resize(at + size);
        std::memcpy(delivered.data() + at, data, size);
        return true;
    }
    using HLK_Server::Send;
    bool BeginAuth(uint64_t, const uint8_t*, uint32_t) override { return true; }
    std::vector<uint8_t> delivered;
};

void BM_ServerSendsTheLargestWorld(benchmark::State& state)
{
    CoreServices::SetLog(&QuietLog);
    std::vector<WorldCell> cells(static_cast<size_t>(kSide) * kSide);
    std::vector<BackgroundCell> background(cells.size() / 4);
    BenchServerHost host;
    host.world.width = kSide;
    host.world.height = kSide;
    host.world.cells = cells.data();
    host.world.cellCount = cells.size();
    host.world.background = background.data();
    host.world.backgroundCount = background.size();
    for (uint32_t i = 0; i < 200; ++i)
        host.world.blockTypes.push_back(i);
    IHLK_ServerHost::Set(&host);
    auto* server = new BenchServer();
    HLK_HostSettings settings;
    settings.params.maxPlayers = 2;
    server->Init(settings);
    const auto nonce = server->IssueNonce(1);
    const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), 1);
    const uint8_t ticket[4] = {1, 2, 3, 4};
    const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", ticket, 4, proof, false);
    server->Dispatch(request.data()[0], request.data(), request.size, 1);
    server->OnAuthCompleted(true, 0);
    server->delivered.reserve(16u << 20);
    for (auto _ : state)
    {
        server->delivered.clear();
        server->SendWorld(0);
        benchmark::DoNotOptimize(server->delivered.data());
    }
    state.counters["delivered bytes"] = static_cast<double>(server->delivered.size());
    HLK_Server::DestroyInstance();
    IHLK_ServerHost::Set(nullptr);
}
BENCHMARK(BM_ServerSendsTheLargestWorld)->Unit(benchmark::kMillisecond);

// The cell and background bytes the transfer carries (28 and 12 bytes each), copied at once.
void BM_MemcpyOfTheCellAndBackgroundBytes(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(kSide) * kSide * 28 + static_cast<size_t>(kSide) * kSide / 4 * 12;
    const std::vector<uint8_t> from(bytes, 7);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MemcpyOfTheCellAndBackgroundBytes)->Unit(benchmark::kMillisecond);
} // namespace
