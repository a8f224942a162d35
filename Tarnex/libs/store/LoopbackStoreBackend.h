// The loopback store backend: the offline store (statistics, achievements and lobbies in this
// process and its user folder) whose peer-to-peer packets reach the other games on this machine
// through the loopback broker (LoopbackBroker.h) over ENet on 127.0.0.1. The logged-on user's id
// follows from its persona name, so each game started under its own name is its own user, the
// same one at every start. Nothing blocks once connected: the store's pump (Service) sends and
// reads on the main thread. A game joining the broker raises the session request for it
// (P2PSessionRequest), a game leaving or lost the connection failure (P2PSessionConnectFail,
// error 3 when it left or the broker closed, 4 when it stopped answering).
#pragma once

#include "Tarnex/libs/store/LoopbackBroker.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Store
{
class LoopbackStoreBackend : public OfflineStoreBackend
{
public:
    // folder: the user's files as for the offline store; persona: this game's user; port: the
    // broker's on 127.0.0.1.
    LoopbackStoreBackend(std::string folder, const std::string& persona, uint16_t port);
    ~LoopbackStoreBackend() override;

    // The user id of a persona name on the loopback store.
    static UserId UserIdOf(const std::string& persona);

    // Starts connecting to the broker without waiting; the pump finishes it. False when no
    // connection can be started (or the persona name cannot be carried).
    bool StartConnect();
    // The game's start: waits up to the time for the broker; when none answers, runs one in this
    // process on the port (serviced by this backend's pump) and connects to it. True once the
    // broker welcomed this game.
    bool ConnectOrHost(uint32_t waitMs);
    // The broker welcomed this game and the connection holds.
    bool IsConnected() const { return m_welcomed && m_server; }
    // The broker refused this game (its name is in use by another game).
    bool WasRefused() const { return m_refused; }
    // The broker this game runs, when it runs one.
    LoopbackBroker* HostedBroker() { return m_broker.get(); }
    const std::set<UserId>& GetPeers() const { return m_peers; }
    // Records from the broker that did not read as one: dropped.
    uint64_t GetDroppedCount() const { return m_dropped; }

    // A packet to another game goes through the broker; one to a user of this process stays
    // here. False for a user the broker has not announced, or from another user than this game's.
    bool SendP2PPacket(UserId from, UserId to, const void* data, uint32_t size, int32_t sendType,
                       int32_t channel) override;
    // Sends what waits, reads what arrived and queues the session callbacks.
    void Service() override;
    // The game server of this game: a user of this process that the broker announces to the other
    // games, its packets travelling on this game's connection.
    bool StartGameServer(UserId server, const std::string& name) override;
    void StopGameServer(UserId server) override;
    void OnTicketIssued(const uint8_t* ticket, uint32_t size) override;
    void OnTicketCancelled(const uint8_t* ticket, uint32_t size) override;
    bool CheckRemoteTicket(UserId server, UserId user, const uint8_t* ticket, uint32_t size) override;

private:
    void ServiceOnce(uint32_t waitMs);
    void OnRecord(const uint8_t* data, size_t size, bool reliable);
    void OnBrokerLost();
    void Close();
    void SendRecord(const std::vector<uint8_t>& record);

    uint16_t m_port = 0;
    bool m_enet = false;
    struct _ENetHost* m_host = nullptr;
    struct _ENetPeer* m_server = nullptr;
    bool m_welcomed = false;
    bool m_refused = false;
    std::set<UserId> m_peers;
    std::unique_ptr<LoopbackBroker> m_broker;
    uint64_t m_dropped = 0;
};
} // namespace Store
