// A joined client of the second layer applying 10,000 mixed world messages in the frames its
// receive budget takes: cell flags, blocks breaking, sounds, game events, quakes and object
// messages for objects it does not know, on a world of 500 by 500 cells; and 10,000 messages of
// the world's objects (blocks placed, dropped and placed entities, dwarves, creatures, position
// samples, water surfaces, peer cells and block-instance moves), which the bench world takes and
// drops. The counter "allocations" is what the frames allocate, per run of 10,000.
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
constexpr int32_t kSide = 500;
constexpr int kMessages = 10000;

void QuietLog(int, std::string_view) {}

// Keeps real cells, so that messages about cells have something to change, and answers the other
// calls with empty bodies or fixed values. The cost of the game's own world thus stays out of the
// figure.
class BenchWorld : public IHLK_ClientWorld
{
public:
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    void Resize(int32_t width, int32_t height) override
    {
        m_width = width;
        m_height = height;
        // Sets all cells back to their defaults, and may move the storage: a pointer got from
        // CellAt must not be kept across a Resize.
        cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), WorldCell{});
    }
    WorldCell* CellAt(int32_t index) override
    {
        // The sign is tested before the cast, as a negative index would turn into a huge size_t.
        // With 500 by 500 cells the last valid index is 249999; 250000 gives null.
        return index >= 0 && static_cast<size_t>(index) < cells.size() ? &cells[static_cast<size_t>(index)] : nullptr;
    }
    BackgroundCell* BackgroundAt(int32_t) override { return nullptr; }
    // A hash always finds a block, with an index from 0 to 39 (hash 85 gives 5), so no message is
    // turned away here for an unknown block name.
    int32_t FindBlockIndex(uint32_t hash) const override { return static_cast<int32_t>(hash % 40); }
    void SetWorldState(int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void SetDayClock(float, int32_t) override {}
    void AddBackgroundRegion(float, float, float, float, int32_t) override {}
    void AddPortalCell(int32_t, int32_t) override {}
    void AddTreeId(uint64_t) override {}
    void TakePending(HLK_PendingBatches&) override {}
    bool GetOwnView(NetworkHelper::PlayerView&) const override { return false; }
    void Clear()
    {
        m_width = 0;
        m_height = 0;
    }
    std::vector<WorldCell> cells;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class BenchHost : public IHLK_ClientHost
{
public:
    // The clock stands still at 1 second; only the step passed to Update tells the client of
    // passing time.
    float GetEngineTime() override { return 1.0f; }
    void ShowBanner(const std::u16string&) override {}
    void AddChatLine(const std::u16string&, const std::u16string&) override {}
    std::u16string Localize(const std::string&) override { return {}; }
    IHLK_ClientWorld* GetWorld() override { return &world; }
    BenchWorld world;
};

// Builds the messages byte by byte: the id in byte 0, then the fields at fixed offsets, with zeros
// where nothing is written. The six kinds take turns, so the first four come up 1667 times and the
// last two 1666 times.
std::vector<std::vector<uint8_t>> BuildMixed()
{
    std::vector<std::vector<uint8_t>> messages;
    for (int i = 0; i < kMessages; ++i)
    {
        std::vector<uint8_t> m;
        // The factors spread the messages over the map and the remainder keeps them inside it:
        // message 100 goes to cell (200, 300). The pairs repeat after 500 messages.
        const int32_t x = (i * 7) % kSide;
        const int32_t y = (i * 13) % kSide;
        switch (i % 6)
        {
        case 0:
            m.assign(12, 0);
            m[0] = 26;
            NetMessages::PutU32(m.data() + 1, static_cast<uint32_t>(x));
            NetMessages::PutU32(m.data() + 5, static_cast<uint32_t>(y));
            m[9] = 0x10;
            break;
        case 1:
            m.assign(32, 0);
            m[0] = 22;
            NetMessages::PutU32(m.data() + 1, static_cast<uint32_t>(x));
            NetMessages::PutU32(m.data() + 5, static_cast<uint32_t>(y));
            break;
        case 2:
            m.assign(13, 0);
            m[0] = 38;
            // Cell numbers times 60 give the position, so cell 200 becomes 12000. Bytes 1 to 4
            // stay zero, and the two floats end exactly at the message's 13 bytes.
            NetMessages::PutF32(m.data() + 5, static_cast<float>(x * 60));
            NetMessages::PutF32(m.data() + 9, static_cast<float>(y * 60));
            break;
        case 3:
        {
            NetMessages::Buffer event =
                NetworkHelper::BuildGameEvent(9, static_cast<float>(x), static_cast<float>(y), 0);
            // The size comes from the builder, unlike the hand-written kinds. The bytes are copied
            // because the buffer ends with this block.
            m.assign(event.data(), event.data() + event.size);
            break;
        }
        case 4:
            m.assign(13, 0);
            m[0] = 33;
            NetMessages::PutU32(m.data() + 1, static_cast<uint32_t>(x));
            NetMessages::PutU32(m.data() + 5, static_cast<uint32_t>(y));
            break;
        default:
            m.assign(9, 0);
            m[0] = 29;
            // Object ids start at 1, so 0 is not sent as an id.
            NetMessages::PutU64(m.data() + 1, static_cast<uint64_t>(i) + 1);
            break;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

// The messages of the world's objects, each with fields its handler accepts.
std::vector<std::vector<uint8_t>> BuildObjects()
{
    std::vector<std::vector<uint8_t>> messages;
    // Gives a zeroed message with its id in place; the cases fill in only the fields that must
    // differ from zero.
    auto make = [](uint8_t id, size_t size) {
        std::vector<uint8_t> m(size, 0);
        m[0] = id;
        return m;
    };
    for (int i = 0; i < kMessages; ++i)
    {
        const int32_t x = (i * 7) % kSide;
        const int32_t y = (i * 13) % kSide;
        const uint64_t id = static_cast<uint64_t>(i) + 1;
        std::vector<uint8_t> m;
        // Eight kinds in turn divide the 10,000 messages evenly, 1250 of each.
        switch (i % 8)
        {
        case 0:
            m = make(23, 20);
            NetMessages::PutU32(m.data() + 1, static_cast<uint32_t>(x));
            NetMessages::PutU32(m.data() + 5, static_cast<uint32_t>(y));
            // The cast keeps the bit pattern of -1, so bytes 9 to 12 are all 0xFF.
            NetMessages::PutU32(m.data() + 9, static_cast<uint32_t>(-1));
            m[13] = 1;
            break;
        case 1:
            m = make(34, 83);
            // In this kind the object's id begins at byte 5, not at byte 1 as in the three kinds
            // after it.
            NetMessages::PutU64(m.data() + 5, id);
            NetMessages::PutF32(m.data() + 17, static_cast<float>(x * 60));
            NetMessages::PutU32(m.data() + 29, 2);
            break;
        case 2:
            m = make(35, 21);
            NetMessages::PutU64(m.data() + 1, id);
            break;
        case 3:
            m = make(43, 54);
            NetMessages::PutU64(m.data() + 1, id);
            // Copies the six letters without a terminator; the zero bytes that make() left behind
            // them end the name.
            std::memcpy(m.data() + 9, "goblin", 6);
            m[39] = 1;
            break;
        case 4:
            m = make(31, 129);
            NetMessages::PutU64(m.data() + 1, id);
            m[10] = 1;
            break;
        case 5:
            m = make(20, 13);
            NetMessages::PutU32(m.data() + 1, static_cast<uint32_t>(x));
            NetMessages::PutU32(m.data() + 5, static_cast<uint32_t>(y));
            break;
        case 6:
            m = make(93, 17);
            NetMessages::PutU32(m.data() + 1, static_cast<uint32_t>(x));
            NetMessages::PutU32(m.data() + 5, static_cast<uint32_t>(y));
            break;
        default:
            m = make(60, 9);
            NetMessages::PutU32(m.data() + 1, static_cast<uint32_t>(x));
            NetMessages::PutU32(m.data() + 5, static_cast<uint32_t>(y));
            break;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

// Joins one client to an offline server user, then in each iteration queues all messages and lets
// the client work them off. The store comes first, then the host, then the client; the end takes
// them down in reverse.
void RunJoinedClient(benchmark::State& state, const std::vector<std::vector<uint8_t>>& messages)
{
    CoreServices::SetLog(&QuietLog);
    Store::Init();
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId server = Store::Offline()->CreateUser("server");
    BenchHost host;
    // The size must be set before messages arrive: with no cells CellAt gives null throughout, and
    // the read of cells[0] in the loop would have nothing to read.
    host.world.Resize(kSide, kSide);
    // The host lives on this function's stack, so the registration has to be withdrawn before the
    // function returns.
    IHLK_ClientHost::Set(&host);
    HLK_Client* client = HLK_Client::CreateInstance();
    client->Connect(server, false);
    long long allocations = 0;
    for (auto _ : state)
    {
        // The client empties the queue, so it is refilled for each iteration. That happens with
        // the clock stopped and before the allocation count is read, so it enters neither figure.
        state.PauseTiming();
        for (const std::vector<uint8_t>& message : messages)
            Store::Backend()->SendP2PPacket(server, self, message.data(), static_cast<uint32_t>(message.size()),
                                            Store::kSendReliable, 0);
        state.ResumeTiming();
        const long long before = benchsupport::ThreadAllocationCount();
        uint32_t size = 0;
        // The client takes only its budget in a frame, so several frames may be needed. The loop
        // stops at an empty queue, or after 8 frames even if packets are left.
        for (int frame = 0; frame < 8 && Store::Backend()->IsP2PPacketAvailable(self, size, 0); ++frame)
            client->Update(0.016f);
        allocations += benchsupport::ThreadAllocationCount() - before;
        benchmark::DoNotOptimize(host.world.cells[0].flags);
    }
    // Lets the library report messages per second: 20 iterations count as 200,000 items.
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    HLK_Client::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
    Store::Shutdown();
}
// The messages are built before the timed loop begins, and the temporary list lives until
// RunJoinedClient returns.
void BM_JoinedClientAppliesMixedMessages(benchmark::State& state) { RunJoinedClient(state, BuildMixed()); }
void BM_JoinedClientAppliesObjectMessages(benchmark::State& state) { RunJoinedClient(state, BuildObjects()); }
BENCHMARK(BM_JoinedClientAppliesMixedMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinedClientAppliesObjectMessages)->Unit(benchmark::kMillisecond);
} // namespace
