// The loopback store backend.
#include "Tarnex/libs/store/LoopbackStoreBackend.h"

#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <enet/enet.h>

#include <chrono>
#include <cstring>

namespace Store
{
namespace
{
uint64_t NowMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
} // namespace

LoopbackStoreBackend::LoopbackStoreBackend(std::string folder, const std::string& persona, uint16_t port)
    : OfflineStoreBackend(std::move(folder)), m_port(port)
{
    const UserId self = UserIdOf(persona);
    AddUser(self, persona);
    SetLoggedOnUser(self);
}

LoopbackStoreBackend::~LoopbackStoreBackend() { Close(); }

UserId LoopbackStoreBackend::UserIdOf(const std::string& persona)
{
    // FNV-1a of the name; the top bit keeps the account apart from the offline store's numbered
    // users of the process.
    uint32_t hash = 2166136261u;
    for (char c : persona)
    {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return kUserIdBase | 0x80000000u | hash;
}

bool LoopbackStoreBackend::StartConnect()
{
    Close();
    if (!LoopbackWire::IsValidName(GetPersonaName(GetLoggedOnUser())))
    {
        CoreServices::Log(CoreServices::kWarning,
                          "Loopback store: the user name must be 1 to 32 characters without control characters");
        return false;
    }
    if (!AcquireEnet())
        return false;
    m_enet = true;
    m_host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!m_host)
        return false;
    m_host->maximumPacketSize = LoopbackWire::kPacketHeader + kMaxPacketSize;
    ENetAddress address{};
    address.host = ENET_HOST_TO_NET_32(0x7F000001u);
    address.port = m_port;
    m_server = enet_host_connect(m_host, &address, 1, 0);
    return m_server != nullptr;
}

bool LoopbackStoreBackend::ConnectOrHost(uint32_t waitMs)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (attempt == 1)
        {
            // No broker answered: this game runs one.
            Close();
            m_broker = std::make_unique<LoopbackBroker>();
            if (!m_broker->Start(m_port))
            {
                m_broker.reset();
                CoreServices::Log(CoreServices::kWarning, "Loopback store: no broker answers on port " +
                                                              std::to_string(m_port) +
                                                              " and none can be started there");
                return false;
            }
            CoreServices::Log(CoreServices::kInfo,
                              "Loopback store: this game runs the broker on port " + std::to_string(m_port));
        }
        if (!StartConnect())
            return false;
        const uint64_t deadline = NowMs() + waitMs;
        while (!m_welcomed && !m_refused && m_server && NowMs() < deadline)
        {
            if (m_broker)
                m_broker->Service(0);
            ServiceOnce(5);
        }
        if (m_welcomed || m_refused)
            break;
    }
    if (m_refused)
        CoreServices::Log(CoreServices::kWarning, "Loopback store: another game uses the name '" +
                                                      GetPersonaName(GetLoggedOnUser()) +
                                                      "'; start each game with its own -user:<name>");
    return IsConnected();
}

bool LoopbackStoreBackend::SendP2PPacket(UserId from, UserId to, const void* data, uint32_t size, int32_t sendType,
                                         int32_t channel)
{
    if (!m_peers.count(to))
        return OfflineStoreBackend::SendP2PPacket(from, to, data, size, sendType, channel);
    const bool asServer = from != 0 && from == GetGameServer();
    if ((from != GetLoggedOnUser() && !asServer) || !IsConnected() || size > kMaxPacketSize || (size > 0 && !data) ||
        sendType < kSendUnreliable || sendType > kSendReliableWithBuffering)
        return false;
    const bool reliable = sendType == kSendReliable || sendType == kSendReliableWithBuffering;
    ENetPacket* packet =
        enet_packet_create(nullptr, LoopbackWire::kPacketHeader + size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet)
        return false;
    LoopbackWire::WritePacketHeader(packet->data, asServer ? LoopbackWire::kServerSend : LoopbackWire::kSend, to,
                                    channel);
    if (size > 0)
        std::memcpy(packet->data + LoopbackWire::kPacketHeader, data, size);
    // Unreliable packets share the channel with the reliable ones, so every packet of a game
    // reaches the other in the order sent.
    if (enet_peer_send(m_server, 0, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    // The buffered reliable type waits for the next pump or an unbuffered send.
    if (sendType == kSendReliable || sendType == kSendUnreliableNoDelay)
        enet_host_flush(m_host);
    return true;
}

void LoopbackStoreBackend::Service()
{
    if (m_broker)
        m_broker->Service(0);
    ServiceOnce(0);
}

void LoopbackStoreBackend::ServiceOnce(uint32_t waitMs)
{
    if (!m_host)
        return;
    ENetEvent event;
    int result = enet_host_service(m_host, &event, waitMs);
    while (result > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            enet_peer_timeout(event.peer, 0, kDefaultLoopbackTimeoutMs, kDefaultLoopbackTimeoutMs);
            const std::vector<uint8_t> hello =
                LoopbackWire::Hello(GetLoggedOnUser(), GetPersonaName(GetLoggedOnUser()));
            ENetPacket* packet = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
            if (packet && enet_peer_send(event.peer, 0, packet) != 0)
                enet_packet_destroy(packet);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            OnRecord(event.packet->data, event.packet->dataLength,
                     (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: OnBrokerLost(); break;
        case ENET_EVENT_TYPE_NONE: break;
        }
        if (!m_host)
            return;
        result = enet_host_check_events(m_host, &event);
    }
    enet_host_flush(m_host);
}

void LoopbackStoreBackend::OnRecord(const uint8_t* data, size_t size, bool reliable)
{
    LoopbackWire::Record record;
    if (!LoopbackWire::Parse(data, size, record))
    {
        ++m_dropped;
        return;
    }
    const UserId self = GetLoggedOnUser();
    switch (record.kind)
    {
    case LoopbackWire::kWelcome:
        m_welcomed = true;
        // A game server started before the broker answered is announced now.
        if (GetGameServer() != 0)
            SendRecord(LoopbackWire::ServerHello(GetGameServer(), GetPersonaName(GetGameServer())));
        break;
    case LoopbackWire::kRefused: m_refused = true; break;
    case LoopbackWire::kPeerJoined:
        if (!m_welcomed || record.user == self || record.user == GetGameServer() || m_peers.count(record.user))
        {
            ++m_dropped;
            break;
        }
        // A user of this process keeps its name; a new one is known by the name it gave.
        AddUser(record.user, record.name);
        m_peers.insert(record.user);
        PostCallback(P2PSessionRequest{record.user});
        break;
    case LoopbackWire::kPeerLeft:
        if (!m_peers.erase(record.user))
        {
            ++m_dropped;
            break;
        }
        PostCallback(P2PSessionConnectFail{
            record.user, record.code == kSessionErrorNoConnection ? kSessionErrorNoConnection : kSessionErrorTimeout});
        break;
    case LoopbackWire::kDeliver:
        // Only a game the broker announced is heard; its packet joins this user's queue.
        if (!m_peers.count(record.user) ||
            !OfflineStoreBackend::SendP2PPacket(record.user, self, record.packet, record.packetSize,
                                                reliable ? kSendReliable : kSendUnreliable, record.channel))
            ++m_dropped;
        break;
    case LoopbackWire::kTicketAnswer:
        // The answer to a check this game's server asked for.
        if (GetGameServer() == 0)
        {
            ++m_dropped;
            break;
        }
        PostCallback(ValidateAuthTicketResponse{record.user, record.code});
        break;
    case LoopbackWire::kServerDeliver:
        // A packet for the game server this game hosts, from a game the broker announced.
        if (GetGameServer() == 0 || !m_peers.count(record.user) ||
            !OfflineStoreBackend::SendP2PPacket(record.user, GetGameServer(), record.packet, record.packetSize,
                                                reliable ? kSendReliable : kSendUnreliable, record.channel))
            ++m_dropped;
        break;
    default: ++m_dropped; break;
    }
}

void LoopbackStoreBackend::OnTicketIssued(const uint8_t* ticket, uint32_t size)
{
    if (IsConnected() && ticket && size > 0 && size <= LoopbackWire::kMaxTicketBytes)
        SendRecord(LoopbackWire::TicketRecord(LoopbackWire::kTicketIssued, ticket, size));
}

void LoopbackStoreBackend::OnTicketCancelled(const uint8_t* ticket, uint32_t size)
{
    if (IsConnected() && ticket && size > 0 && size <= LoopbackWire::kMaxTicketBytes)
        SendRecord(LoopbackWire::TicketRecord(LoopbackWire::kTicketCancelled, ticket, size));
}

bool LoopbackStoreBackend::CheckRemoteTicket(UserId server, UserId user, const uint8_t* ticket, uint32_t size)
{
    if (!IsConnected() || server == 0 || server != GetGameServer() || !m_peers.count(user) || !ticket || size == 0 ||
        size > LoopbackWire::kMaxTicketBytes)
        return false;
    SendRecord(LoopbackWire::TicketCheck(user, ticket, size));
    return true;
}

bool LoopbackStoreBackend::StartGameServer(UserId server, const std::string& name)
{
    if (!OfflineStoreBackend::StartGameServer(server, name))
        return false;
    if (IsConnected())
        SendRecord(LoopbackWire::ServerHello(server, GetPersonaName(server)));
    return true;
}

void LoopbackStoreBackend::StopGameServer(UserId server)
{
    if (server == 0 || server != GetGameServer())
        return;
    OfflineStoreBackend::StopGameServer(server);
    if (IsConnected())
        SendRecord(LoopbackWire::ServerBye());
}

void LoopbackStoreBackend::SendRecord(const std::vector<uint8_t>& record)
{
    if (!m_server)
        return;
    ENetPacket* packet = enet_packet_create(record.data(), record.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(m_server, 0, packet) != 0)
        enet_packet_destroy(packet);
    else if (m_host)
        enet_host_flush(m_host);
}

void LoopbackStoreBackend::OnBrokerLost()
{
    if (m_welcomed)
        CoreServices::Log(CoreServices::kWarning, "Loopback store: the connection to the broker was lost");
    for (UserId peer : m_peers)
        PostCallback(P2PSessionConnectFail{peer, kSessionErrorNoConnection});
    m_peers.clear();
    m_server = nullptr;
    m_welcomed = false;
}

void LoopbackStoreBackend::Close()
{
    if (m_host)
    {
        if (m_server)
            enet_peer_disconnect(m_server, LoopbackWire::kLeaveWord);
        enet_host_flush(m_host);
        enet_host_destroy(m_host);
        m_host = nullptr;
    }
    m_server = nullptr;
    m_welcomed = false;
    m_peers.clear();
    if (m_enet)
    {
        m_enet = false;
        ReleaseEnet();
    }
}
} // namespace Store
