// 10,000 messages of mixed sizes (the id table's lengths from 1 to 1409 bytes, a fifth of them
// unreliable) built, queued, drained to a second user of the offline store and read by that
// user's receive loop, as one frame of a busy game would, only larger.
#include "Source/Game/net/NetMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace
{
constexpr int kMessages = 10000;
constexpr uint8_t kIds[] = {17, 22, 23, 28, 35, 41, 43, 58, 4, 7, 65, 10, 34, 31};

void QuietLog(int, std::string_view) {}

void BM_QueueDrainReceive(benchmark::State& state)
{
    CoreServices::SetLog(&QuietLog);
    Store::Init();
    const Store::UserId host = Store::GetCurrentUser();
    const Store::UserId client = Store::Offline()->CreateUser("client");
    int64_t bytes = 0;
    for (auto _ : state)
    {
        Store::SetCurrentUser(host);
        NetMessages::Queue queue;
        for (int i = 0; i < kMessages; ++i)
        {
            const uint8_t id = kIds[i % std::size(kIds)];
            const uint32_t length = NetMessages::MinLength(id, NetMessages::Layer::Current);
            bytes += length;
            queue.Push(NetMessages::MakeMessage(id, length), i % 5 == 0);
        }
        queue.DrainTo({client});
        Store::SetCurrentUser(client);
        int received = 0;
        while (received < kMessages)
        {
            const NetMessages::ReceiveResult result = NetMessages::ReceiveLoop(
                NetMessages::Layer::Current, [host](uint64_t sender) { return sender == host; },
                [&received](uint8_t, const uint8_t* data, uint32_t size, uint64_t) {
                    benchmark::DoNotOptimize(data[size - 1]);
                    ++received;
                });
            if (result.read == 0)
                break;
        }
        if (received != kMessages)
            state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(bytes);
    Store::Shutdown();
    CoreServices::SetLog(nullptr);
}
BENCHMARK(BM_QueueDrainReceive)->Unit(benchmark::kMillisecond);
} // namespace
