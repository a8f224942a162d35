// A frame of the second layer's server relaying the players' gameplay messages: eight seated
// players each send 50 messages that the server relays to the seven others, over an in-memory
// transport that copies each delivery into its player's buffer. Beside it, a plain memcpy of the
// same delivered bytes, for the ratio; the frame counts its allocations (none in a steady frame).
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
constexpr int kPlayers = 8;
constexpr int kMessagesEach = 50;
// A position sample of a dwarf (21 bytes), relayed unchanged.
constexpr uint8_t kRelayedId = 35;
constexpr uint32_t kRelayedSize = 21;

void QuietLog(int, std::string_view) {}

// Fixed answers for what the server asks of the game; its clock does not move between frames.
class BenchServerHost : public IHLK_ServerHost
{
public:
    float GetEngineTime() override { return 1.0f; }
    uint32_t GetDateStamp() override { return 1; }
    std::string GetPersonaName(uint64_t) override { return "p"; }
    void UnlockAchievement(int32_t, const char*) override {}
};

// Puts memory in place of the transport: ReceiveLoop feeds the server from m_incoming, and Send
// appends what leaves it to the buffer of the receiving player.
class BenchServer : public HLK_Server
{
public:
    BenchServer()
    {
        // Room for 8 * 50 * 21 = 8400 bytes. A player is relayed the messages of seven others,
        // 7350 bytes a frame, so the buffers need not grow while frames are measured.
        for (auto& buffer : m_delivered)
            buffer.reserve(kPlayers * kMessagesEach * kRelayedSize);
    }
    // The frame's packets, as the transport would hand them over.
    void ReceiveLoop() override
    {
        // The packets are read but not removed, so one list serves all frames. The size passed on
        // is fixed, so a packet must hold at least 21 bytes.
        for (const Packet& packet : m_incoming)
            Dispatch(packet.bytes[0], packet.bytes.data(), kRelayedSize, packet.sender);
    }
    bool Send(uint64_t peer, const uint8_t* data, uint32_t size, int32_t) override
    {
        // Peers are numbered from 1 to 8 and the buffers from 0 to 7; another peer number would
        // index outside the array.
        std::vector<uint8_t>& buffer = m_delivered[static_cast<size_t>(peer - 1)];
        const size_t at = buffer.size();
        buffer.resize(at + size);
        std::memcpy(buffer.data() + at, data, size);
        return true;
    }
    using HLK_Server::Send;
    bool BeginAuth(uint64_t, const uint8_t*, uint32_t) override { return true; }
    void ClearDelivered()
    {
        // clear() keeps the capacity, so refilling a buffer allocates nothing.
        for (auto& buffer : m_delivered)
            buffer.clear();
    }
    size_t DeliveredBytes() const
    {
        size_t total = 0;
        for (const auto& buffer : m_delivered)
            total += buffer.size();
        return total;
    }

    struct Packet
    {
        uint64_t sender = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Packet> m_incoming;
    std::array<std::vector<uint8_t>, kPlayers> m_delivered;
};

// Takes a peer through the whole join. The nonce comes first, because the proof in the request is
// computed from it and the peer's id. BeginAuth only accepts the ticket, so the loop then reports
// success for the pending entries itself.
void Seat(BenchServer& server, uint64_t peer)
{
    const auto nonce = server.IssueNonce(peer);
    const std::string proof = Store::PasswordProof("", nonce.data(), nonce.size(), peer);
    const uint8_t ticket[4] = {1, 2, 3, 4};
    const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("p", ticket, 4, proof, false);
    server.Dispatch(request.data()[0], request.data(), request.size, peer);
    for (int32_t i = 0; i < HLK_Server::kSlots; ++i)
        if (server.GetPending()[static_cast<size_t>(i)].active)
            server.OnAuthCompleted(true, i);
}

void BM_ServerFrameRelaysEightPlayersMessages(benchmark::State& state)
{
    CoreServices::SetLog(&QuietLog);
    BenchServerHost host;
    IHLK_ServerHost::Set(&host);
    auto* server = new BenchServer();
    HLK_HostSettings settings;
    settings.params.maxPlayers = kPlayers;
    server->Init(settings);
    for (uint64_t peer = 1; peer <= kPlayers; ++peer)
        Seat(*server, peer);
    server->SetState(HLK_ServerState::kPlay);
    // The message number is the outer loop, so the senders alternate: one message from each of the
    // eight players, then the next round, 400 packets in all.
    for (int m = 0; m < kMessagesEach; ++m)
        for (uint64_t peer = 1; peer <= kPlayers; ++peer)
        {
            // The bytes are filled with the message number, and then the first is overwritten with
            // the id that Dispatch is given.
            BenchServer::Packet packet{peer, std::vector<uint8_t>(kRelayedSize, static_cast<uint8_t>(m))};
            packet.bytes[0] = kRelayedId;
            server->m_incoming.push_back(std::move(packet));
        }
    // Drops what was sent during seating. The one frame that follows is not timed, and it gives
    // the byte count for the counter: the relays alone make 400 * 7 * 21 = 58,800.
    server->ClearDelivered();
    server->Update(0.016f);
    const size_t delivered = server->DeliveredBytes();
    long long allocations = 0;
    for (auto _ : state)
    {
        // Without this the buffers would outgrow their reserve after a frame or two and the
        // copying would include reallocations.
        server->ClearDelivered();
        const long long before = benchsupport::ThreadAllocationCount();
        server->Update(0.016f);
        allocations += benchsupport::ThreadAllocationCount() - before;
        benchmark::DoNotOptimize(server->m_delivered[0].data());
    }
    state.counters["delivered bytes"] = static_cast<double>(delivered);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    HLK_Server::DestroyInstance();
    IHLK_ServerHost::Set(nullptr);
}
BENCHMARK(BM_ServerFrameRelaysEightPlayersMessages)->Unit(benchmark::kMicrosecond);

// The same bytes copied with memcpy alone: seven copies of each of the 400 messages.
void BM_MemcpyOfTheDeliveredBytes(benchmark::State& state)
{
    const std::vector<uint8_t> message(kRelayedSize, 7);
    // 8 * 50 * 7 = 2800 copies of 21 bytes, 58,800 bytes, the same amount as the relays of one
    // server frame.
    std::vector<uint8_t> out(static_cast<size_t>(kPlayers * kMessagesEach * (kPlayers - 1)) * kRelayedSize);
    for (auto _ : state)
    {
        uint8_t* at = out.data();
        for (int i = 0; i < kPlayers * kMessagesEach * (kPlayers - 1); ++i, at += kRelayedSize)
            std::memcpy(at, message.data(), kRelayedSize);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written bytes as seen, so it cannot leave the copies out.
        benchmark::ClobberMemory();
    }
    state.counters["delivered bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_MemcpyOfTheDeliveredBytes)->Unit(benchmark::kMicrosecond);
} // namespace
