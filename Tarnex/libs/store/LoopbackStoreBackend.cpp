// The loopback store backend.
#include "Tarnex/libs/store/LoopbackStoreBackend.h"

#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/libs/store/StoreMatchmaking.h"
#include "core/CoreServices.h"

#include <enet/enet.h>

#include <algorithm>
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
    OfflineStoreBackend::Service();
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
    case LoopbackWire::kLobbySnapshot:
    case LoopbackWire::kLobbyGone:
    case LoopbackWire::kLobbyEnterAnswer:
    case LoopbackWire::kLobbyMemberChange:
    case LoopbackWire::kLobbyChatDeliver:
    case LoopbackWire::kLobbyInvited:
        if (!m_welcomed)
        {
            ++m_dropped;
            break;
        }
        OnLobbyRecord(record, data, size);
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
    m_remote.Clear();
    m_joining.clear();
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
    m_remote.Clear();
    m_joining.clear();
    if (m_enet)
    {
        m_enet = false;
        ReleaseEnet();
    }
}

namespace
{
// Lobby chat messages kept for the user before it reads them.
constexpr size_t kMaxQueuedLobbyChat = 256;
} // namespace

bool LoopbackStoreBackend::AtBroker(LobbyId lobby, UserId user) const
{
    return IsConnected() && user == GetLoggedOnUser() && m_remote.Find(lobby);
}

LobbyId LoopbackStoreBackend::CreateLobby(UserId owner) { return CreateLobby(owner, kLobbyPublic, kMaxLobbyMembers); }

LobbyId LoopbackStoreBackend::CreateLobby(UserId owner, int32_t type, int32_t maxMembers)
{
    if (!IsConnected() || owner != GetLoggedOnUser())
        return OfflineStoreBackend::CreateLobby(owner, type, maxMembers);
    LobbyId lobby = 0;
    for (int tries = 0; tries < 0x10000 && (lobby == 0 || m_remote.Find(lobby)); ++tries)
        lobby = LoopbackWire::LobbyIdFor(owner, ++m_lobbyCounter);
    if (!m_remote.Create(lobby, owner, type, maxMembers))
        return 0;
    SendRecord(LoopbackWire::LobbyCreate(lobby, static_cast<uint8_t>(type), static_cast<uint8_t>(maxMembers)));
    return lobby;
}

bool LoopbackStoreBackend::JoinLobby(LobbyId lobby, UserId user)
{
    if (!m_remote.Find(lobby))
        return OfflineStoreBackend::JoinLobby(lobby, user);
    if (!AtBroker(lobby, user))
        return false;
    const bool member = m_remote.IsMember(lobby, user);
    if (m_remote.Join(lobby, user) != kLobbyEnterSuccess)
        return false;
    if (!member)
    {
        m_joining.insert(lobby);
        SendRecord(LoopbackWire::LobbyOnly(LoopbackWire::kLobbyJoin, lobby));
    }
    return true;
}

void LoopbackStoreBackend::LeaveLobby(LobbyId lobby, UserId user)
{
    if (!m_remote.Find(lobby))
        return OfflineStoreBackend::LeaveLobby(lobby, user);
    if (!AtBroker(lobby, user) || !m_remote.Leave(lobby, user))
        return;
    m_joining.erase(lobby);
    SendRecord(LoopbackWire::LobbyOnly(LoopbackWire::kLobbyLeave, lobby));
}

std::string LoopbackStoreBackend::GetLobbyData(LobbyId lobby, const std::string& key) const
{
    const LobbyRecord* record = m_remote.Find(lobby);
    if (!record)
        return OfflineStoreBackend::GetLobbyData(lobby, key);
    const auto value = record->data.find(key);
    return value == record->data.end() ? std::string() : value->second;
}

std::vector<UserId> LoopbackStoreBackend::GetLobbyMembers(LobbyId lobby) const
{
    const LobbyRecord* record = m_remote.Find(lobby);
    return record ? record->members : OfflineStoreBackend::GetLobbyMembers(lobby);
}

std::vector<LobbyId> LoopbackStoreBackend::GetLobbies() const
{
    std::vector<LobbyId> lobbies = OfflineStoreBackend::GetLobbies();
    const std::vector<LobbyId> remote = m_remote.Listed();
    lobbies.insert(lobbies.end(), remote.begin(), remote.end());
    return lobbies;
}

int32_t LoopbackStoreBackend::GetLobbyMemberLimit(LobbyId lobby) const
{
    const LobbyRecord* record = m_remote.Find(lobby);
    return record ? record->maxMembers : OfflineStoreBackend::GetLobbyMemberLimit(lobby);
}

bool LoopbackStoreBackend::SetLobbyData(UserId self, LobbyId lobby, const std::string& key, const std::string& value)
{
    if (!m_remote.Find(lobby))
        return OfflineStoreBackend::SetLobbyData(self, lobby, key, value);
    if (!AtBroker(lobby, self) || !m_remote.SetData(self, lobby, key, value))
        return false;
    SendRecord(LoopbackWire::LobbySetData(lobby, key, value));
    return true;
}

bool LoopbackStoreBackend::SetLobbyJoinable(UserId self, LobbyId lobby, bool joinable)
{
    if (!m_remote.Find(lobby))
        return OfflineStoreBackend::SetLobbyJoinable(self, lobby, joinable);
    if (!AtBroker(lobby, self) || !m_remote.SetJoinable(self, lobby, joinable))
        return false;
    SendRecord(LoopbackWire::LobbyByte(LoopbackWire::kLobbyJoinable, lobby, joinable ? 1 : 0));
    return true;
}

UserId LoopbackStoreBackend::GetLobbyOwner(LobbyId lobby) const
{
    const LobbyRecord* record = m_remote.Find(lobby);
    return record ? record->owner : OfflineStoreBackend::GetLobbyOwner(lobby);
}

bool LoopbackStoreBackend::SetLobbyGameServer(UserId self, LobbyId lobby, UserId server)
{
    if (!m_remote.Find(lobby))
        return OfflineStoreBackend::SetLobbyGameServer(self, lobby, server);
    if (!AtBroker(lobby, self) || !m_remote.SetGameServer(self, lobby, server))
        return false;
    SendRecord(LoopbackWire::LobbyGameServer(lobby, server));
    return true;
}

UserId LoopbackStoreBackend::GetLobbyGameServer(LobbyId lobby) const
{
    const LobbyRecord* record = m_remote.Find(lobby);
    return record ? record->gameServer : OfflineStoreBackend::GetLobbyGameServer(lobby);
}

bool LoopbackStoreBackend::SendLobbyChatMsg(UserId self, LobbyId lobby, const void* data, int32_t size)
{
    if (!m_remote.Find(lobby))
        return OfflineStoreBackend::SendLobbyChatMsg(self, lobby, data, size);
    if (!AtBroker(lobby, self) || !m_remote.IsMember(lobby, self) || !data || size <= 0 || size > kMaxLobbyChatSize)
        return false;
    SendRecord(LoopbackWire::LobbyChat(LoopbackWire::kLobbyChat, lobby, 0, static_cast<const uint8_t*>(data),
                                       static_cast<size_t>(size)));
    return true;
}

bool LoopbackStoreBackend::ReadLobbyChat(UserId member, LobbyChatEntry& out)
{
    if (OfflineStoreBackend::ReadLobbyChat(member, out))
        return true;
    if (member != GetLoggedOnUser() || m_lobbyChat.empty())
        return false;
    out = std::move(m_lobbyChat.front());
    m_lobbyChat.pop_front();
    return true;
}

bool LoopbackStoreBackend::InviteUserToLobby(UserId self, LobbyId lobby, UserId invitee)
{
    if (!AtBroker(lobby, self) || !m_remote.IsMember(lobby, self) || !m_peers.count(invitee))
        return false;
    SendRecord(LoopbackWire::LobbyUser(LoopbackWire::kLobbyInvite, lobby, invitee));
    return true;
}

std::vector<UserId> LoopbackStoreBackend::GetFriends(UserId self) const
{
    std::vector<UserId> friends;
    if (self != GetLoggedOnUser())
        return friends;
    // Every other game's user; the game servers they host are none.
    for (const UserId peer : m_peers)
        if ((peer & 0xFFFFFFFF00000000ULL) == kUserIdBase)
            friends.push_back(peer);
    return friends;
}

void LoopbackStoreBackend::OnLobbyRecord(const LoopbackWire::Record& record, const uint8_t* data, size_t size)
{
    const UserId self = GetLoggedOnUser();
    const LobbyId lobby = record.lobby;
    switch (record.kind)
    {
    case LoopbackWire::kLobbySnapshot:
    {
        LobbyRecord snapshot;
        uint64_t id = 0;
        if (!LoopbackWire::ParseLobbySnapshot(data, size, id, snapshot))
        {
            ++m_dropped;
            return;
        }
        // A join not yet answered keeps the user in the copy.
        if (m_joining.count(id) &&
            std::find(snapshot.members.begin(), snapshot.members.end(), self) == snapshot.members.end())
            snapshot.members.push_back(self);
        m_remote.Put(id, std::move(snapshot));
        return;
    }
    case LoopbackWire::kLobbyGone:
        m_remote.Erase(lobby);
        m_joining.erase(lobby);
        return;
    case LoopbackWire::kLobbyEnterAnswer:
        if (!m_joining.erase(lobby))
            return;
        if (record.code != kLobbyEnterSuccess)
        {
            CoreServices::Log(CoreServices::kInfo, "Loopback store: the broker refused the join of lobby " +
                                                       std::to_string(lobby) + " (" + std::to_string(record.code) +
                                                       ")");
            m_remote.Leave(lobby, self);
        }
        return;
    case LoopbackWire::kLobbyMemberChange:
        if (record.code != kLobbyMemberEntered && record.code != kLobbyMemberLeft &&
            record.code != kLobbyMemberDisconnected)
        {
            ++m_dropped;
            return;
        }
        PostCallback(LobbyChatUpdate{lobby, record.user, record.user, record.code});
        return;
    case LoopbackWire::kLobbyChatDeliver:
        // Only the lobbies this user is in, and only so many waiting.
        if (!m_remote.IsMember(lobby, self) || m_lobbyChat.size() >= kMaxQueuedLobbyChat)
        {
            ++m_dropped;
            return;
        }
        m_lobbyChat.push_back(
            LobbyChatEntry{lobby, record.user, std::vector<uint8_t>(record.packet, record.packet + record.packetSize)});
        return;
    case LoopbackWire::kLobbyInvited:
        if (!m_peers.count(record.user))
        {
            ++m_dropped;
            return;
        }
        // No overlay asks the player here: an invitation is taken as accepted.
        PostCallback(GameLobbyJoinRequested{lobby, record.user});
        return;
    default: ++m_dropped; return;
    }
}
} // namespace Store
