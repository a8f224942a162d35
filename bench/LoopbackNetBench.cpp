// Two games on the loopback store in one process, with the broker between them: the throughput
// of 10,000 messages (35 and 58, half each) from one game's network helper to the other game's
// copies, and a frame of 500 synchronised entities with parameters: moving (each sends its
// position at the visible interval, a tenth change a parameter) and standing still; neither may
// allocate once warmed up (message buffers and the store's packets reuse their storage); and how
// far the joining game's copies of 350 walking entities stand behind the host's at 60 frames a
// second. ENet's own packet buffers come from malloc and are not counted; a standing frame sends
// no packet.
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Tarnex/libs/store/LoopbackBroker.h"
#include "Tarnex/libs/store/LoopbackStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "core/HashString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kMessages = 10000;
constexpr int kEntities = 500;
constexpr float kFrame = 1.0f / 60.0f;
const uint32_t kAge = HashName("NET_PARAM_AGE");
float s_clock = 0.0f;

void QuietLog(int, std::string_view) {}

class SecondLayerGame : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

struct Entity : BaseIdentifierItem, NetworkParamsManager
{
    explicit Entity(uint64_t id)
        : BaseIdentifierItem(id),
          NetworkParamsManager(this, NetParamMessage::kOwnerItemEntity),
          sync(id, 5, 100, 0.05f, NetPositionSync::kMessageId, nullptr)
    {
    }
    NetPositionSync sync;
};

// One game's copies of the entities, found by identity.
struct World
{
    std::vector<std::unique_ptr<Entity>> entities;
    std::unordered_map<uint64_t, Entity*> byId;
    explicit World(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            entities.push_back(std::make_unique<Entity>(0x1000 + static_cast<uint64_t>(i)));
            byId[entities.back()->GetIdentifier()] = entities.back().get();
        }
    }
};

// The broker and the two games; the store client acts as either.
class TwoGames
{
public:
    TwoGames()
    {
        CoreServices::SetLog(&QuietLog);
        GameSession::SetSource(&m_session);
        NetPositionSync::SetClock([] { return s_clock; });
        // Every entity is in view: positions go at the visible interval.
        NetworkHelper::GetPlayerViews().push_back({0, 0.0f, 0.0f, 1.0e6f, 1.0e6f});
        m_broker.Start(0);
        auto ann = std::make_unique<Store::LoopbackStoreBackend>("", "Ann", m_broker.GetPort());
        auto bo = std::make_unique<Store::LoopbackStoreBackend>("", "Bo", m_broker.GetPort());
        ann->StartConnect();
        bo->StartConnect();
        this->ann = ann.get();
        this->bo = bo.get();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((ann->GetPeers().empty() || bo->GetPeers().empty()) && std::chrono::steady_clock::now() < deadline)
            Pump();
        Store::Init(std::move(ann));
        m_parked = std::move(bo);
    }
    ~TwoGames()
    {
        Store::Shutdown();
        m_parked.reset();
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::GetQueue().Clear();
        NetPositionSync::SetClock(nullptr);
        GameSession::SetSource(nullptr);
        CoreServices::SetLog(nullptr);
    }
    bool Connected() const { return !ann->GetPeers().empty() && !bo->GetPeers().empty(); }
    void ActAs(Store::LoopbackStoreBackend* game)
    {
        if (Store::Backend() != game)
            m_parked = Store::ReplaceBackend(std::move(m_parked));
    }
    void Pump()
    {
        m_broker.Service(0);
        ann->Service();
        bo->Service();
        m_broker.Service(0);
    }
    // Drains the helper's queue from Ann to Bo.
    void Flush()
    {
        ActAs(ann);
        m_recipients.assign(1, bo->GetLoggedOnUser());
        NetworkHelper::GetQueue().DrainTo(m_recipients);
    }
    // As Bo, reads Ann's packets into the copies until count were read or the time is up;
    // answers how many were read.
    int Receive(World& copies, int count)
    {
        ActAs(bo);
        Context context{&copies, ann->GetLoggedOnUser(), 0};
        Context* at = &context;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do
        {
            Pump();
            const NetMessages::ReceiveResult result = NetMessages::ReceiveLoop(
                NetMessages::Layer::Older, [at](uint64_t sender) { return sender == at->expected; },
                [at](uint8_t id, const uint8_t* data, uint32_t size, uint64_t) { Apply(*at, id, data, size); });
            context.read += result.read;
        } while (context.read < count && std::chrono::steady_clock::now() < deadline);
        return context.read;
    }

    Store::LoopbackStoreBackend* ann = nullptr;
    Store::LoopbackStoreBackend* bo = nullptr;

private:
    struct Context
    {
        World* copies;
        uint64_t expected;
        int read;
    };
    static void Apply(Context& context, uint8_t id, const uint8_t* data, uint32_t size)
    {
        if (size < 9)
            return;
        const uint64_t owner = NetMessages::GetU64(data + 1);
        const auto found = context.copies->byId.find(owner);
        if (found == context.copies->byId.end())
            return;
        if (id == NetParamMessage::kId)
            found->second->ApplyMessage(data, size);
        else if (id == NetPositionSync::kMessageId)
            found->second->sync.OnMessage(data, size);
    }

    SecondLayerGame m_session;
    Store::LoopbackBroker m_broker;
    std::unique_ptr<Store::IStoreBackend> m_parked;
    std::vector<uint64_t> m_recipients;
};

void BM_LoopbackThroughput(benchmark::State& state)
{
    TwoGames games;
    if (!games.Connected())
    {
        state.SkipWithError("the games did not meet");
        return;
    }
    World sent(kEntities);
    World copies(kEntities);
    int64_t bytes = 0;
    int lost = 0;
    for (auto _ : state)
    {
        s_clock += 1.0f;
        for (int i = 0; i < kMessages; ++i)
        {
            const uint64_t id = 0x1000 + static_cast<uint64_t>(i % kEntities);
            if (i % 2 == 0)
            {
                uint8_t message[NetPositionSync::kMessageSize];
                NetPositionSync::BuildMessage(message, NetPositionSync::kMessageId, id,
                                              {static_cast<float>(i), s_clock}, s_clock);
                NetworkHelper::SendMessage(NetMessages::CopyMessage(message, NetPositionSync::kMessageSize), true);
                bytes += NetPositionSync::kMessageSize;
            }
            else
            {
                NetParamMessage param;
                param.owner = id;
                param.paramId = kAge;
                param.value = {NetParamValue::kInt, i, 0};
                NetworkHelper::SendMessage(param.Build(), false);
                bytes += NetParamMessage::kSize;
            }
        }
        games.Flush();
        lost += kMessages - games.Receive(copies, kMessages);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(bytes);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_LoopbackThroughput)->Unit(benchmark::kMillisecond);

// Messages sent and read by the frames.
struct Traffic
{
    int64_t sent = 0;
    int64_t read = 0;
};

// One frame of both games: Ann's entities move (or stand) and send, the broker relays, Bo's
// copies read and glide.
void Frame(TwoGames& games, World& sent, World& copies, int frame, bool moving, Traffic& traffic)
{
    s_clock += kFrame;
    games.ActAs(games.ann);
    for (int i = 0; i < kEntities; ++i)
    {
        Entity& entity = *sent.entities[static_cast<size_t>(i)];
        if (moving)
        {
            entity.sync.SetPosition({static_cast<float>(frame) * 0.5f, static_cast<float>(i)});
            if ((i + frame) % 10 == 0)
                entity.SetIntParam(kAge, frame, false);
        }
        entity.sync.Send(kFrame);
        entity.SendDirtyParams();
    }
    const NetMessages::Queue& queue = NetworkHelper::GetQueue();
    traffic.sent += static_cast<int64_t>(queue.ReliableCount() + queue.UnreliableCount());
    games.Flush();
    traffic.read += games.Receive(copies, 0);
    for (auto& entity : copies.entities)
        entity->sync.Apply(kFrame);
}

void BM_LoopbackFrame500(benchmark::State& state)
{
    const bool moving = state.range(0) != 0;
    TwoGames games;
    if (!games.Connected())
    {
        state.SkipWithError("the games did not meet");
        return;
    }
    World sent(kEntities);
    World copies(kEntities);
    int frame = 0;
    Traffic traffic;
    // Warm-up: every entity has sent and every copy holds its samples and parameter.
    for (int i = 0; i < 120; ++i)
        Frame(games, sent, copies, ++frame, true, traffic);
    for (int i = 0; i < 60; ++i)
        Frame(games, sent, copies, frame, false, traffic);
    traffic = Traffic();
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
    {
        if (moving)
            ++frame;
        Frame(games, sent, copies, frame, moving, traffic);
    }
    const long long allocations = benchsupport::ThreadAllocationCount() - before;
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["sent"] = benchmark::Counter(static_cast<double>(traffic.sent), benchmark::Counter::kAvgIterations);
    state.counters["read"] = benchmark::Counter(static_cast<double>(traffic.read), benchmark::Counter::kAvgIterations);
    if (allocations != 0)
        state.SkipWithError(moving ? "a moving frame allocated" : "a standing frame allocated");
}
BENCHMARK(BM_LoopbackFrame500)->Arg(1)->Arg(0)->ArgNames({"moving"})->Unit(benchmark::kMicrosecond);

// The joining game's view of a colony that moves: 50 dwarves and 300 creatures of the host walk at
// 60 units a second, every one in view, at 60 frames a second; each frame the host sends, the
// broker relays and the joiner reads and glides its copies. lag_max_s is the most any copy stood
// behind its original over 600 frames after a warm-up (its distance over the speed), lag_mean_s
// the mean; the time is one frame of both games.
void BM_JoinedViewLag(benchmark::State& state)
{
    constexpr int kWalkers = 50 + 300;
    constexpr float kSpeed = 60.0f;
    TwoGames games;
    if (!games.Connected())
    {
        state.SkipWithError("the games did not meet");
        return;
    }
    World sent(kWalkers);
    World copies(kWalkers);
    const float start = s_clock;
    const auto frame = [&](bool measure, double& worst, double& total, int64_t& counted) {
        s_clock += kFrame;
        games.ActAs(games.ann);
        for (int i = 0; i < kWalkers; ++i)
        {
            Entity& entity = *sent.entities[static_cast<size_t>(i)];
            entity.sync.SetPosition({kSpeed * (s_clock - start), static_cast<float>(i)});
            entity.sync.Send(kFrame);
        }
        games.Flush();
        games.Receive(copies, 0);
        for (int i = 0; i < kWalkers; ++i)
        {
            Entity& copy = *copies.entities[static_cast<size_t>(i)];
            copy.sync.Apply(kFrame);
            if (!measure)
                continue;
            const double behind =
                (sent.entities[static_cast<size_t>(i)]->sync.GetPosition().x - copy.sync.GetPosition().x) / kSpeed;
            worst = std::max(worst, behind);
            total += behind;
            ++counted;
        }
    };
    double worst = 0.0;
    double total = 0.0;
    int64_t counted = 0;
    for (int i = 0; i < 120; ++i)
        frame(false, worst, total, counted);
    for (auto _ : state)
        frame(true, worst, total, counted);
    state.counters["lag_max_s"] = worst;
    state.counters["lag_mean_s"] = counted ? total / static_cast<double>(counted) : 0.0;
    if (worst > 0.2)
        state.SkipWithError("the joining game's view fell more than 0.2 s behind");
}
BENCHMARK(BM_JoinedViewLag)->Iterations(600)->Unit(benchmark::kMicrosecond);
} // namespace
