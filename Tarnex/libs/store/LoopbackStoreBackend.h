// The loopback store backend: the offline store (statistics, achievements and lobbies in this
// process and its user folder) whose peer-to-peer packets reach the other games on this machine
// through the loopback broker (LoopbackBroker.h) over ENet on 127.0.0.1. The logged-on user's id
// follows from its persona name, so each game started under its own name is its own user, the
// same one at every start. Nothing blocks once connected: the store's pump (Service) sends and
// reads on the main thread. A game joining the broker raises the session request for it
// (P2PSessionRequest), a game leaving or lost the connection failure (P2PSessionConnectFail,
// error 3 when it left or the broker closed, 4 when it stopped answering).
// While connected, the logged-on user's lobbies live at the broker: this game keeps a copy of
// every lobby the broker publishes, so that lists, data and members answer at once, and sends the
// user's creations, joins, leaves, data, chat and invitations there; the broker's answers correct
// the copy. Every other game's user counts as a friend. Without a broker the lobbies stay in this
// process, as in the offline store.
#pragma once

#include "Tarnex/libs/store/LoopbackBroker.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"

#include <deque>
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

    LobbyId CreateLobby(UserId owner) override;
    LobbyId CreateLobby(UserId owner, int32_t type, int32_t maxMembers) override;
    bool JoinLobby(LobbyId lobby, UserId user) override;
    void LeaveLobby(LobbyId lobby, UserId user) override;
    std::string GetLobbyData(LobbyId lobby, const std::string& key) const override;
    std::vector<UserId> GetLobbyMembers(LobbyId lobby) const override;
    std::vector<LobbyId> GetLobbies() const override;
    int32_t GetLobbyMemberLimit(LobbyId lobby) const override;
    bool SetLobbyData(UserId self, LobbyId lobby, const std::string& key, const std::string& value) override;
    bool SetLobbyJoinable(UserId self, LobbyId lobby, bool joinable) override;
    UserId GetLobbyOwner(LobbyId lobby) const override;
    bool SetLobbyGameServer(UserId self, LobbyId lobby, UserId server) override;
    UserId GetLobbyGameServer(LobbyId lobby) const override;
    bool SendLobbyChatMsg(UserId self, LobbyId lobby, const void* data, int32_t size) override;
    bool ReadLobbyChat(UserId member, LobbyChatEntry& out) override;
    bool InviteUserToLobby(UserId self, LobbyId lobby, UserId invitee) override;
    std::vector<UserId> GetFriends(UserId self) const override;
    // The copy of the broker's lobbies.
    const LobbyTable& GetBrokerLobbies() const { return m_remote; }

private:
    // The lobby is one of the broker's and the user this game's, while connected.
    bool AtBroker(LobbyId lobby, UserId user) const;
    void OnLobbyRecord(const LoopbackWire::Record& record, const uint8_t* data, size_t size);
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
    LobbyTable m_remote;
    // Joins the broker has not answered yet: the user stays in their copies meanwhile.
    std::set<LobbyId> m_joining;
    std::deque<LobbyChatEntry> m_lobbyChat;
    uint32_t m_lobbyCounter = 0;
};
} // namespace Store
