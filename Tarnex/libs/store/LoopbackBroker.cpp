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
        // The newcomer and every game already here learn of each other.
        const std::vector<uint8_t> joined = LoopbackWire::PeerJoined(record.user, record.name);
        for (const auto& [other, otherGame] : m_games)
        {
            const std::vector<uint8_t> present = LoopbackWire::PeerJoined(otherGame.user, otherGame.name);
            SendTo(peer, present.data(), present.size());
            SendTo(other, joined.data(), joined.size());
        }
        m_games[peer] = Game{record.user, record.name};
        m_byUser[record.user] = peer;
        CoreServices::Log(CoreServices::kInfo, "Loopback broker: '" + record.name + "' joined");
        return;
    }
    if (!parsed || record.kind != LoopbackWire::kSend || game == m_games.end())
    {
        ++m_dropped;
        enet_packet_destroy(packet);
        return;
    }
    const auto recipient = m_byUser.find(record.user);
    if (recipient == m_byUser.end())
    {
        ++m_dropped;
        enet_packet_destroy(packet);
        return;
    }
    // The delivery takes the send's place in the same packet: the header names the sender of
    // this connection, the packet and its reliability stay as they came.
    LoopbackWire::WritePacketHeader(packet->data, LoopbackWire::kDeliver, game->second.user, record.channel);
    if (enet_peer_send(recipient->second, 0, packet) != 0 && packet->referenceCount == 0)
        enet_packet_destroy(packet);
}

void LoopbackBroker::OnLeave(ENetPeer* peer, bool graceful)
{
    const auto game = m_games.find(peer);
    if (game == m_games.end())
        return;
    const Game left = game->second;
    m_games.erase(game);
    m_byUser.erase(left.user);
    const std::vector<uint8_t> notice =
        LoopbackWire::PeerLeft(left.user, graceful ? kSessionErrorNoConnection : kSessionErrorTimeout);
    for (const auto& [other, otherGame] : m_games)
        SendTo(other, notice.data(), notice.size());
    CoreServices::Log(CoreServices::kInfo, "Loopback broker: '" + left.name + "' left");
}
} // namespace Store
