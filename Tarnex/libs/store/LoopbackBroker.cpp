// The loopback store's broker.
#include "Tarnex/libs/store/LoopbackBroker.h"

#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "core/CoreServices.h"

#include <enet/enet.h>

#include <cstring>
#include <mutex>

namespace Store
{
namespace
{
std::mutex s_enetMutex;
int s_enetUsers = 0;

constexpr size_t kMaxGames = 64;
// Tickets one game may have outstanding with the broker; the store hands out few at a time.
constexpr size_t kMaxTicketsPerGame = 32;
// The store's auth responses the broker answers a ticket check with.
constexpr uint8_t kTicketOk = 0;
constexpr uint8_t kTicketCanceled = 6;
constexpr uint8_t kTicketUsed = 7;
constexpr uint8_t kTicketInvalid = 8;
} // namespace

bool AcquireEnet()
{
    std::lock_guard lock(s_enetMutex);
    if (s_enetUsers == 0 && enet_initialize() != 0)
        return false;
    ++s_enetUsers;
    return true;
}

void ReleaseEnet()
{
    std::lock_guard lock(s_enetMutex);
    if (s_enetUsers > 0 && --s_enetUsers == 0)
        enet_deinitialize();
}

LoopbackBroker::LoopbackBroker() = default;

LoopbackBroker::~LoopbackBroker() { Stop(); }

bool LoopbackBroker::Start(uint16_t port)
{
    Stop();
    if (!AcquireEnet())
        return false;
    m_enet = true;
    ENetAddress address{};
    address.host = ENET_HOST_TO_NET_32(0x7F000001u);
    address.port = port;
    m_host = enet_host_create(&address, kMaxGames, 1, 0, 0);
    if (!m_host)
    {
        Stop();
        return false;
    }
    // No record is longer than a packet the store carries with its header: a longer one is not
    // even reassembled.
    m_host->maximumPacketSize = LoopbackWire::kPacketHeader + kMaxPacketSize;
    ENetAddress bound{};
    m_port = enet_socket_get_address(m_host->socket, &bound) == 0 ? bound.port : port;
    return true;
}

void LoopbackBroker::Stop()
{
    if (m_host)
    {
        for (auto& [peer, game] : m_games)
            enet_peer_disconnect(peer, LoopbackWire::kLeaveWord);
        enet_host_flush(m_host);
        enet_host_destroy(m_host);
        m_host = nullptr;
    }
    m_games.clear();
    m_byUser.clear();
    m_tickets.clear();
    m_port = 0;
    if (m_enet)
    {
        m_enet = false;
        ReleaseEnet();
    }
}

void LoopbackBroker::SendTo(ENetPeer* peer, const uint8_t* data, size_t size)
{
    ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
}

void LoopbackBroker::Service(uint32_t waitMs)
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
            enet_peer_timeout(event.peer, 0, m_timeoutMs, m_timeoutMs);
            enet_peer_ping_interval(event.peer, m_timeoutMs / 4 > 0 ? m_timeoutMs / 4 : 1);
            break;
        case ENET_EVENT_TYPE_RECEIVE: OnReceive(event.peer, event.packet); break;
        case ENET_EVENT_TYPE_DISCONNECT: OnLeave(event.peer, event.data == LoopbackWire::kLeaveWord); break;
        case ENET_EVENT_TYPE_NONE: break;
        }
        if (!m_host)
            return;
        result = enet_host_check_events(m_host, &event);
    }
    enet_host_flush(m_host);
}

void LoopbackBroker::Announce(ENetPeer* except, const std::vector<uint8_t>& notice)
{
    for (const auto& [other, otherGame] : m_games)
        if (other != except)
            SendTo(other, notice.data(), notice.size());
}

void LoopbackBroker::OnReceive(ENetPeer* peer, ENetPacket* packet)
{
    LoopbackWire::Record record;
    const bool parsed = LoopbackWire::Parse(packet->data, packet->dataLength, record);
    const auto game = m_games.find(peer);
    if (parsed && record.kind == LoopbackWire::kHello && game == m_games.end())
    {
        enet_packet_destroy(packet);
        if (m_byUser.count(record.user))
        {
            const std::vector<uint8_t> refused = LoopbackWire::Refused(LoopbackWire::kRefusedNameInUse);
            SendTo(peer, refused.data(), refused.size());
            enet_peer_disconnect_later(peer, LoopbackWire::kLeaveWord);
            return;
        }
        const std::vector<uint8_t> welcome = LoopbackWire::Welcome();
        SendTo(peer, welcome.data(), welcome.size());
        // The newcomer and every game already here (and the game servers they host) learn of each
        // other.
        const std::vector<uint8_t> joined = LoopbackWire::PeerJoined(record.user, record.name);
        for (const auto& [other, otherGame] : m_games)
        {
            const std::vector<uint8_t> present = LoopbackWire::PeerJoined(otherGame.user, otherGame.name);
            SendTo(peer, present.data(), present.size());
            if (otherGame.server != 0)
            {
                const std::vector<uint8_t> server = LoopbackWire::PeerJoined(otherGame.server, otherGame.serverName);
                SendTo(peer, server.data(), server.size());
            }
            SendTo(other, joined.data(), joined.size());
        }
        m_games[peer] = Game{record.user, record.name, 0, {}};
        m_byUser[record.user] = peer;
        CoreServices::Log(CoreServices::kInfo, "Loopback broker: '" + record.name + "' joined");
        return;
    }
    if (!parsed || game == m_games.end())
    {
        ++m_dropped;
        enet_packet_destroy(packet);
        return;
    }
    Game& from = game->second;
    switch (record.kind)
    {
    case LoopbackWire::kServerHello:
        enet_packet_destroy(packet);
        // One game server per game, under an id no other user or server has.
        if (from.server != 0 || m_byUser.count(record.user))
        {
            ++m_dropped;
            return;
        }
        from.server = record.user;
        from.serverName = record.name;
        m_byUser[record.user] = peer;
        Announce(peer, LoopbackWire::PeerJoined(record.user, record.name));
        CoreServices::Log(CoreServices::kInfo, "Loopback broker: '" + record.name + "' hosts a game server");
        return;
    case LoopbackWire::kServerBye:
        enet_packet_destroy(packet);
        if (from.server == 0)
        {
            ++m_dropped;
            return;
        }
        m_byUser.erase(from.server);
        Announce(peer, LoopbackWire::PeerLeft(from.server, kSessionErrorNoConnection));
        from.server = 0;
        from.serverName.clear();
        return;
    case LoopbackWire::kTicketIssued:
    case LoopbackWire::kTicketCancelled:
    case LoopbackWire::kTicketCheck:
        OnTicketRecord(peer, from, record.kind, record.user, record.packet, record.packetSize);
        enet_packet_destroy(packet);
        return;
    case LoopbackWire::kSend:
    case LoopbackWire::kServerSend: break;
    default:
        ++m_dropped;
        enet_packet_destroy(packet);
        return;
    }
    // The sender is the connection's user or its game server, never one the packet names.
    const uint64_t sender = record.kind == LoopbackWire::kSend ? from.user : from.server;
    const auto recipient = m_byUser.find(record.user);
    if (sender == 0 || recipient == m_byUser.end())
    {
        ++m_dropped;
        enet_packet_destroy(packet);
        return;
    }
    const auto target = m_games.find(recipient->second);
    const uint8_t kind = target != m_games.end() && target->second.server == record.user ? LoopbackWire::kServerDeliver
                                                                                         : LoopbackWire::kDeliver;
    // The delivery takes the send's place in the same packet: the header names the sender of
    // this connection, the packet and its reliability stay as they came.
    LoopbackWire::WritePacketHeader(packet->data, kind, sender, record.channel);
    if (enet_peer_send(recipient->second, 0, packet) != 0 && packet->referenceCount == 0)
        enet_packet_destroy(packet);
}

void LoopbackBroker::OnTicketRecord(ENetPeer* peer, const Game& game, uint8_t kind, uint64_t user,
                                    const uint8_t* ticket, uint32_t size)
{
    std::vector<uint8_t> key(ticket, ticket + size);
    auto found = m_tickets.find(key);
    switch (kind)
    {
    case LoopbackWire::kTicketIssued:
    {
        size_t held = 0;
        for (const auto& [bytes, held_ticket] : m_tickets)
            held += held_ticket.issuer == peer ? 1 : 0;
        // The ticket is the issuing connection's user's, whatever the record says.
        if (found != m_tickets.end() || held >= kMaxTicketsPerGame)
        {
            ++m_dropped;
            return;
        }
        m_tickets[std::move(key)] = Ticket{peer, game.user, false, false};
        return;
    }
    case LoopbackWire::kTicketCancelled:
        if (found == m_tickets.end() || found->second.issuer != peer)
        {
            ++m_dropped;
            return;
        }
        found->second.cancelled = true;
        return;
    default:
    {
        // Only a game server checks tickets; each check uses the ticket up.
        if (game.server == 0)
        {
            ++m_dropped;
            return;
        }
        uint8_t response = kTicketInvalid;
        if (found != m_tickets.end() && found->second.user == user)
            response = found->second.cancelled ? kTicketCanceled : found->second.used ? kTicketUsed : kTicketOk;
        if (found != m_tickets.end())
            found->second.used = true;
        const std::vector<uint8_t> answer = LoopbackWire::TicketAnswer(user, response);
        SendTo(peer, answer.data(), answer.size());
        return;
    }
    }
}

void LoopbackBroker::OnLeave(ENetPeer* peer, bool graceful)
{
    const auto game = m_games.find(peer);
    if (game == m_games.end())
        return;
    const Game left = game->second;
    m_games.erase(game);
    m_byUser.erase(left.user);
    std::erase_if(m_tickets, [peer](const auto& entry) { return entry.second.issuer == peer; });
    const uint8_t error = graceful ? kSessionErrorNoConnection : kSessionErrorTimeout;
    Announce(nullptr, LoopbackWire::PeerLeft(left.user, error));
    if (left.server != 0)
    {
        m_byUser.erase(left.server);
        Announce(nullptr, LoopbackWire::PeerLeft(left.server, error));
    }
    CoreServices::Log(CoreServices::kInfo, "Loopback broker: '" + left.name + "' left");
}
} // namespace Store
