// The second layer's server over the store (the offline store, every send recorded): the
// greeting answered from anyone with the server's id and a fresh nonce, the leave notice from a
// player, a pending peer and a stranger, the send types, ticket results and failed sessions.
#include "Source/Game/net/HLK_ServerLink.h"
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/Game/net/HlkServerFixture.h"

#include <gtest/gtest.h>

namespace
{
// Drives the server against a recording store backend and reads the outcome from the packets it
// sent, its slots and pending entries, and the captured log. FromPeer only puts a packet into the
// store; nothing happens to it until the test calls ReceiveLoop or Update. Join takes a peer
// through greeting, password proof and ticket, each step needing the answer to the one before.
// Other tests call the server's handlers directly, to reach states that the full exchange would
// pass through too quickly to check.
class HlkServerLinkTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        Store::Shutdown();
        auto backend = std::make_unique<hlktest::RecordingBackend>();
        // The raw pointer is kept because Store::Init takes over ownership below. It may be used
        // only until TearDown shuts the store down.
        m_store = backend.get();
        m_hostId = m_store->CreateUser("Host");
        m_store->SetLoggedOnUser(m_hostId);
        m_ann = m_store->CreateUser("Ann");
        m_bo = m_store->CreateUser("Bo");
        Store::Init(std::move(backend));
        // The host is set before the server is created and cleared only after the server is
        // destroyed, so no server in these tests runs without one.
        IHLK_ServerHost::Set(&m_host);
        HLK_HostSettings settings;
        settings.params.maxPlayers = 5;
        settings.name = "Linked";
        // The cast is unchecked: it relies on CreateInstance building an HLK_ServerLink.
        m_server = static_cast<HLK_ServerLink*>(HLK_Server::CreateInstance());
        m_server->Init(settings);
        m_serverId = m_server->GetServerId();
    }
    void TearDown() override
    {
        HLK_Server::DestroyInstance();
        IHLK_ServerHost::Set(nullptr);
        Store::Shutdown();
    }
    void FromPeer(Store::UserId peer, const std::vector<uint8_t>& bytes)
    {
        m_store->SendP2PPacket(peer, m_serverId, bytes.data(), static_cast<uint32_t>(bytes.size()),
                               Store::kSendReliable, 0);
    }
    // Returns the server's packets since the last call. Packets from other senders are filtered
    // out, because FromPeer sends through the same backend, and the whole record is then cleared,
    // so a call can also serve just to discard earlier traffic.
    std::vector<hlktest::SentPacket> TakeSent()
    {
        std::vector<hlktest::SentPacket> sent;
        for (hlktest::SentPacket& packet : m_store->sent)
            if (packet.from == m_serverId)
                sent.push_back(std::move(packet));
        m_store->sent.clear();
        return sent;
    }
    // The peer greets, proves the empty password and hands over its own ticket; the answers run.
    void Join(Store::UserId peer)
    {
        FromPeer(peer, hlkserver::Packet(64, 1));
        m_server->Update(0.1f);
        const std::vector<hlktest::SentPacket> greeting = TakeSent();
        // A failed ASSERT here leaves only Join, not the test that called it, which is why the
        // tests check the slot again after joining.
        ASSERT_EQ(greeting.size(), 1u);
        HLK_ClientMessages::ServerInfoMsg info;
        ASSERT_TRUE(HLK_ClientMessages::ReadServerInfo(greeting[0].bytes.data(),
                                                       static_cast<uint32_t>(greeting[0].bytes.size()), info));
        // The ticket is issued to the store's current user, so the peer takes that place for the
        // call and the host gets it back before the server runs again.
        Store::SetCurrentUser(peer);
        std::array<uint8_t, Store::kMaxTicketSize> ticket{};
        uint32_t size = 0;
        Store::GetAuthSessionTicket(ticket.data(), static_cast<uint32_t>(ticket.size()), size);
        Store::SetCurrentUser(m_hostId);
        // The proof covers the nonce from this very greeting and the peer's id, so it cannot be
        // built before the greeting is answered.
        const std::string proof = Store::PasswordProof("", info.nonce.data(), info.nonce.size(), peer);
        const NetMessages::Buffer request =
            HLK_ClientMessages::ConnectRequest("peer", ticket.data(), size, proof, false);
        FromPeer(peer, std::vector<uint8_t>(request.data(), request.data() + request.size));
        m_server->Update(0.1f);
        Store::RunCallbacks();
    }

    hlktest::RecordingBackend* m_store = nullptr;
    Store::UserId m_hostId = 0;
    Store::UserId m_ann = 0;
    Store::UserId m_bo = 0;
    Store::UserId m_serverId = 0;
    hlkserver::RecordingServerHost m_host;
    HLK_ServerLink* m_server = nullptr;
    // Built with the fixture, before SetUp runs, so the lines logged while the server starts are
    // captured too.
    testsupport::CoreLogCapture m_log;
};
} // namespace

TEST_F(HlkServerLinkTest, TheGreetingIsAnsweredFromAnyoneWithTheIdAndAFreshNonce)
{
    ASSERT_NE(m_serverId, 0u);
    EXPECT_NE(m_serverId, m_hostId);
    EXPECT_TRUE(m_server->IsStoreLoggedOn());
    EXPECT_EQ(m_log.Containing("Server 'Linked' started | Max players: 5 | Owner: Host").size(), 1u);
    // The log shows only the low 32 bits of the 64-bit id.
    EXPECT_EQ(m_log.Containing("Game server store id: " + std::to_string(static_cast<uint32_t>(m_serverId))).size(),
              1u);
    FromPeer(m_ann, hlkserver::Packet(64, 1));
    FromPeer(m_ann, hlkserver::Packet(64, 1));
    FromPeer(m_bo, {});
    m_server->ReceiveLoop();
    const std::vector<hlktest::SentPacket> sent = TakeSent();
    // Three packets went in and two answers came out: Ann's repeated greeting is answered again,
    // not treated as a duplicate.
    ASSERT_EQ(sent.size(), 2u) << "the empty packet is skipped";
    for (const hlktest::SentPacket& packet : sent)
    {
        EXPECT_EQ(packet.to, m_ann);
        EXPECT_EQ(packet.sendType, Store::kSendReliable);
        HLK_ClientMessages::ServerInfoMsg info;
        ASSERT_TRUE(
            HLK_ClientMessages::ReadServerInfo(packet.bytes.data(), static_cast<uint32_t>(packet.bytes.size()), info));
        EXPECT_EQ(info.serverId, m_serverId);
        EXPECT_FALSE(info.secure);
        EXPECT_EQ(info.nonce.size(), HLK_Server::kNonceSize);
    }
    EXPECT_NE(std::vector<uint8_t>(sent[0].bytes.begin() + 10, sent[0].bytes.end()),
              std::vector<uint8_t>(sent[1].bytes.begin() + 10, sent[1].bytes.end()))
        << "each greeting has its own nonce";
}

TEST_F(HlkServerLinkTest, SendTypesOutsideTheStoresGoAsUnreliable)
{
    const uint8_t byte = 4;
    for (int32_t type : {0, 1, 2, 3, 7, -1})
        m_server->Send(m_ann, &byte, 1, type);
    std::vector<int32_t> types;
    for (const hlktest::SentPacket& packet : TakeSent())
        types.push_back(packet.sendType);
    // 0 to 3 pass through unchanged, while 7 and -1 both become 0.
    EXPECT_EQ(types, (std::vector<int32_t>{0, 1, 2, 3, 0, 0}));
    EXPECT_FALSE(m_server->Send(12345, &byte, 1, 2));
    // Exactly one line also shows that the six sends to Ann logged no failure.
    EXPECT_EQ(m_log.Containing("Failed sending data to a client.").size(), 1u);
}

TEST_F(HlkServerLinkTest, LeaveNoticesFromAPlayerAPendingPeerAndAStranger)
{
    Join(m_ann);
    ASSERT_EQ(m_server->FindSlotById(m_ann), 0);
    EXPECT_EQ(m_log.Containing("Auth completed for a user").size(), 1u);
    EXPECT_TRUE(Store::GameServer::HasAuthSession(m_ann));
    // The player leaves: the slot is free for its return, the auth session ends.
    FromPeer(m_ann, hlkserver::Packet(67, 1));
    m_server->ReceiveLoop();
    EXPECT_EQ(m_server->FindSlotById(m_ann), -1);
    // The slot still holds Ann's id although FindSlotById no longer finds her, so a stored id
    // alone does not mean that the player is present.
    EXPECT_EQ(m_server->GetSlots()[0].storeId, m_ann);
    EXPECT_FALSE(Store::GameServer::HasAuthSession(m_ann));
    EXPECT_TRUE(m_log.Containing("couldn't find a matching client").empty());
    // A pending peer leaves: the store hears of it, the entry goes, and no slot matched.
    m_server->OnConnectRequest(m_bo, nullptr, 0, 0, "Bo");
    // Calling OnConnectRequest directly skips the greeting and the proof. No callbacks have run
    // since, so Bo is still waiting for a ticket result.
    ASSERT_TRUE(m_server->GetPending()[0].active);
    FromPeer(m_bo, hlkserver::Packet(67, 1));
    m_server->ReceiveLoop();
    EXPECT_FALSE(m_server->GetPending()[0].active);
    EXPECT_EQ(m_log.Containing("Got a client leaving server msg, but couldn't find a matching client.").size(), 1u);
    // Bo, now neither seated nor pending, leaves again: only logged.
    FromPeer(m_bo, hlkserver::Packet(67, 1));
    m_server->ReceiveLoop();
    // The log is not cleared between the steps, so the count is a running total: one from the
    // pending leave and one from this.
    EXPECT_EQ(m_log.Containing("Got a client leaving server msg, but couldn't find a matching client.").size(), 2u);
    EXPECT_FALSE(m_server->GetPending()[0].active);
}

TEST_F(HlkServerLinkTest, AFailedTicketRefusesAndEndsTheSessionAndALostSessionDropsThePlayer)
{
    Join(m_ann);
    ASSERT_EQ(m_server->FindSlotById(m_ann), 0);
    // Discards what Join caused, so that the refusal is the only packet left to count.
    TakeSent();
    // Bo hands over Ann's used ticket: refused with 2, the pending entry freed.
    m_server->OnConnectRequest(m_bo, nullptr, 0, 0, "Bo");
    const std::vector<hlktest::SentPacket> refused = TakeSent();
    ASSERT_EQ(refused.size(), 1u);
    // The reason is a 32-bit value that starts after the packet's first byte.
    EXPECT_EQ(hlkserver::Read32(refused[0].bytes, 1), HLK_RefuseReason::kAuthFailed);
    EXPECT_EQ(m_log.Containing("Authenticate the user fails.").size(), 1u);
    // The result is handed in directly instead of through Store::RunCallbacks, so the test chooses
    // the response code itself.
    m_server->OnValidateAuthTicketResponse(Store::ValidateAuthTicketResponse{m_bo, Store::kAuthResponseInvalid});
    EXPECT_FALSE(m_server->GetPending()[0].active);
    EXPECT_EQ(m_log.Containing("Auth failed for a user").size(), 1u);
    EXPECT_FALSE(Store::GameServer::HasAuthSession(m_bo));
    // A session failure with an unknown code drops the player with an empty reason text.
    m_server->OnP2PSessionConnectFail(Store::P2PSessionConnectFail{m_ann, 9});
    // Compares the whole line, since a search for the prefix would also accept a line with a
    // reason after it.
    EXPECT_EQ(m_log.Containing("Store session connect fail: ").back().second, "Store session connect fail: ");
    EXPECT_EQ(m_log.Containing("Disconnected dropped user.").size(), 1u);
    EXPECT_EQ(m_server->FindSlotById(m_ann), -1);
    // One index below the range and one above it: each must be logged and turned away before it is
    // used on the slots.
    for (int32_t slot : {-1, 10})
        m_server->OnPlayerDisconnected(slot);
    EXPECT_EQ(m_log.Containing("Trying to remove player at invalid position").size(), 2u);
}
