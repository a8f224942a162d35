// Fuzz target: the second layer's server handling arbitrary packets from a stranger, from a peer
// whose ticket check is pending and from a seated player, with its frame step between them. Each
// input packet is a sender byte (its value modulo 3 picks the sender), a little-endian 16-bit
// length and that many bytes (fewer at the input's end). Whatever arrives, the slots, the pending
// entries and the presence list stay bounded and the stock never leaves its range.
// fuzz-link: game
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"

#include <vector>

using fuzzsupport::Check;

namespace
{
class FuzzServer : public HLK_Server
{
public:
    void ReceiveLoop() override {}
    bool Send(uint64_t peer, const uint8_t* data, uint32_t size, int32_t sendType) override
    {
        Check(data != nullptr && size > 0 && size <= NetMessages::kLongestMessage);
        Check(sendType >= 0 && sendType <= 3);
        Check(peer != 0);
        ++m_sent;
        return true;
    }
    bool BeginAuth(uint64_t, const uint8_t*, uint32_t ticketLength) override
    {
        Check(ticketLength <= HLK_ClientMessages::kTicketField);
        return true;
    }
    int m_sent = 0;
};

class FuzzServerHost : public IHLK_ServerHost
{
public:
    float GetEngineTime() override { return 1.0f; }
    uint32_t GetDateStamp() override { return 7; }
    std::string GetPersonaName(uint64_t) override { return "peer"; }
    void UnlockAchievement(int32_t, const char*) override {}
    bool GetStock(int32_t index, int32_t& stock, int32_t& resourceId) override
    {
        if (index < 0 || index >= 4)
            return false;
        stock = m_stock[static_cast<size_t>(index)];
        resourceId = index;
        return true;
    }
    void SetStock(int32_t index, int32_t stock) override
    {
        Check(stock >= 0);
        m_stock[static_cast<size_t>(index)] = stock;
    }
    HLK_CreatureControl GetCreatureControl(uint64_t id) override
    {
        return HLK_CreatureControl{id % 2 == 0, id % 3 == 0, static_cast<int32_t>(id % 13) - 1};
    }
    std::array<int32_t, 4> m_stock{0, 1, 100, 2147483000};
};

constexpr uint64_t kSeated = 11;
constexpr uint64_t kPending = 12;
constexpr uint64_t kStranger = 13;

void Join(FuzzServer& server, uint64_t peer)
{
    const auto nonce = server.IssueNonce(peer);
    const std::string proof = Store::PasswordProof("pw", nonce.data(), nonce.size(), peer);
    const uint8_t ticket[4] = {1, 2, 3, 4};
    const NetMessages::Buffer request = HLK_ClientMessages::ConnectRequest("peer", ticket, 4, proof, false);
    server.Dispatch(request.data()[0], request.data(), request.size, peer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    FuzzServerHost host;
    IHLK_ServerHost::Set(&host);
    auto* server = new FuzzServer();
    HLK_HostSettings settings;
    settings.params.maxPlayers = 5;
    settings.password = "pw";
    server->Init(settings);
    Join(*server, kSeated);
    server->OnAuthCompleted(true, 0);
    Join(*server, kPending);
    server->SetState(HLK_ServerState::kPlay);
    Check(server->FindSlotById(kSeated) == 0);
    const uint64_t senders[3] = {kStranger, kPending, kSeated};
    size_t pos = 0;
    int packets = 0;
    while (pos + 3 <= size && packets < 256)
    {
        const uint64_t sender = senders[data[pos] % 3];
        size_t length = data[pos + 1] | (data[pos + 2] << 8);
        pos += 3;
        if (length > size - pos)
            length = size - pos;
        const std::vector<uint8_t> packet(data + pos, data + pos + length);
        pos += length;
        server->Dispatch(packet.empty() ? 0 : packet[0], packet.empty() ? nullptr : packet.data(),
                         static_cast<uint32_t>(packet.size()), sender);
        if (++packets % 8 == 0)
            server->Update(0.25f);
        Check(server->GetPresence().size() <= HLK_Server::kSlots * HLK_Server::kMaxPresencePerSlot);
        for (const HLK_PlayerData& records : server->GetPlayerData())
            Check(records.fastPanel.size() <= HLK_PlayerData::kFastPanel);
        Check(server->FindSlotById(kStranger) < 0);
    }
    HLK_Server::DestroyInstance();
    IHLK_ServerHost::Set(nullptr);
    return 0;
}
