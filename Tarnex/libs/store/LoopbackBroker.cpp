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
// Lobbies the broker keeps, and lobbies one game may be a member of at once.
constexpr size_t kMaxLobbies = 256;
constexpr size_t kMaxLobbiesPerUser = 8;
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
    m_lobbies.Clear();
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
        // The newcomer's lists find the lobbies already here.
        for (const auto& [lobby, held] : m_lobbies.All())
        {
            const std::vector<uint8_t> snapshot = LoopbackWire::LobbySnapshot(lobby, held);
            SendTo(peer, snapshot.data(), snapshot.size());
        }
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
    case LoopbackWire::kLobbyCreate:
    case LoopbackWire::kLobbyJoin:
    case LoopbackWire::kLobbyLeave:
    case LoopbackWire::kLobbySetData:
    case LoopbackWire::kLobbyChat:
    case LoopbackWire::kLobbyJoinable:
    case LoopbackWire::kLobbyGameServer:
    case LoopbackWire::kLobbyInvite:
        OnLobbyRecord(peer, from, record);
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
    for (const uint64_t lobby : m_lobbies.LobbiesOf(left.user))
        LeaveLobby(lobby, left.user, graceful ? kLobbyMemberLeft : kLobbyMemberDisconnected);
    Announce(nullptr, LoopbackWire::PeerLeft(left.user, error));
    if (left.server != 0)
    {
        m_byUser.erase(left.server);
        Announce(nullptr, LoopbackWire::PeerLeft(left.server, error));
    }
    CoreServices::Log(CoreServices::kInfo, "Loopback broker: '" + left.name + "' left");
}

void LoopbackBroker::PublishLobby(uint64_t lobby)
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    Announce(nullptr, record ? LoopbackWire::LobbySnapshot(lobby, *record)
                             : LoopbackWire::LobbyOnly(LoopbackWire::kLobbyGone, lobby));
}

void LoopbackBroker::TellMembers(uint64_t lobby, const std::vector<uint8_t>& notice)
{
    const LobbyRecord* record = m_lobbies.Find(lobby);
    if (!record)
        return;
    for (const uint64_t member : record->members)
    {
        const auto peer = m_byUser.find(member);
        if (peer != m_byUser.end())
            SendTo(peer->second, notice.data(), notice.size());
    }
}

void LoopbackBroker::LeaveLobby(uint64_t lobby, uint64_t user, uint8_t change)
{
    if (!m_lobbies.Leave(lobby, user))
        return;
    PublishLobby(lobby);
    TellMembers(lobby, LoopbackWire::LobbyMemberChange(lobby, user, change));
}

void LoopbackBroker::OnLobbyRecord(ENetPeer* peer, const Game& game, const LoopbackWire::Record& record)
{
    const uint64_t lobby = record.lobby;
    switch (record.kind)
    {
    case LoopbackWire::kLobbyCreate:
        // Under the maker's own account number only, and not without bound.
        if (!LoopbackWire::IsLobbyIdOf(lobby, game.user) || m_lobbies.Size() >= kMaxLobbies ||
            m_lobbies.LobbiesOf(game.user).size() >= kMaxLobbiesPerUser ||
            !m_lobbies.Create(lobby, game.user, record.code, record.channel))
        {
            ++m_dropped;
            // The maker's copy of a lobby it could not make goes.
            const std::vector<uint8_t> gone = LoopbackWire::LobbyOnly(LoopbackWire::kLobbyGone, lobby);
            if (!m_lobbies.Find(lobby))
                SendTo(peer, gone.data(), gone.size());
            return;
        }
        PublishLobby(lobby);
        return;
    case LoopbackWire::kLobbyJoin:
    {
        const bool member = m_lobbies.IsMember(lobby, game.user);
        uint8_t response = m_lobbies.LobbiesOf(game.user).size() >= kMaxLobbiesPerUser && !member
                               ? kLobbyEnterError
                               : m_lobbies.Join(lobby, game.user);
        const std::vector<uint8_t> answer = LoopbackWire::LobbyByte(LoopbackWire::kLobbyEnterAnswer, lobby, response);
        SendTo(peer, answer.data(), answer.size());
        if (response == kLobbyEnterSuccess && !member)
        {
            PublishLobby(lobby);
            TellMembers(lobby, LoopbackWire::LobbyMemberChange(lobby, game.user, kLobbyMemberEntered));
        }
        return;
    }
    case LoopbackWire::kLobbyLeave:
        if (!m_lobbies.IsMember(lobby, game.user))
        {
            ++m_dropped;
            return;
        }
        LeaveLobby(lobby, game.user, kLobbyMemberLeft);
        return;
    case LoopbackWire::kLobbySetData:
        if (!m_lobbies.SetData(game.user, lobby, record.key, record.value))
        {
            ++m_dropped;
            return;
        }
        PublishLobby(lobby);
        return;
    case LoopbackWire::kLobbyJoinable:
        if (record.code > 1 || !m_lobbies.SetJoinable(game.user, lobby, record.code == 1))
        {
            ++m_dropped;
            return;
        }
        PublishLobby(lobby);
        return;
    case LoopbackWire::kLobbyGameServer:
        if (!m_lobbies.SetGameServer(game.user, lobby, record.user))
        {
            ++m_dropped;
            return;
        }
        PublishLobby(lobby);
        return;
    case LoopbackWire::kLobbyChat:
        // Only a member chats; every member hears it, the sender included.
        if (!m_lobbies.IsMember(lobby, game.user))
        {
            ++m_dropped;
            return;
        }
        TellMembers(lobby, LoopbackWire::LobbyChat(LoopbackWire::kLobbyChatDeliver, lobby, game.user, record.packet,
                                                   record.packetSize));
        return;
    case LoopbackWire::kLobbyInvite:
    {
        // A member invites the user of another game (not a game server).
        const auto invitee = m_byUser.find(record.user);
        const auto target = invitee == m_byUser.end() ? m_games.end() : m_games.find(invitee->second);
        if (!m_lobbies.IsMember(lobby, game.user) || target == m_games.end() || target->second.user != record.user ||
            record.user == game.user)
        {
            ++m_dropped;
            return;
        }
        const std::vector<uint8_t> invited = LoopbackWire::LobbyUser(LoopbackWire::kLobbyInvited, lobby, game.user);
        SendTo(invitee->second, invited.data(), invited.size());
        return;
    }
    default: ++m_dropped; return;
    }
}
} // namespace Store
