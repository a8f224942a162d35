// The loopback store's broker: the meeting point of the games on one machine. It listens on
// 127.0.0.1, takes each game's hello (its user id and persona name, one connection per id), tells
// every game of the others joining and leaving, and relays their packets: each delivery carries
// the sender the broker knows from the connection, never one the packet names. Packets keep their
// reliability and their order per sender. A game may host one game server, whose own id travels
// on the game's connection, and the broker checks the store tickets a game's user handed out
// when another game's server asks (once each, for that user only). It keeps the store's lobbies
// of the machine: a game makes one under its own account number, joins, leaves, writes the data of
// one it owns and chats with the members; every game receives each lobby as it changes, so that
// its lists find the lobbies of the others, and the members hear of each other's comings and
// goings. A game that leaves the broker leaves its lobbies. It runs in the program "qm-broker" or inside a game (or
// a test) that services it.
#pragma once

#include "Tarnex/libs/store/LobbyTable.h"
#include "Tarnex/libs/store/LoopbackWire.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;

namespace Store
{
// The port the games and the broker use unless told another.
constexpr uint16_t kDefaultLoopbackPort = 47811;

// How long a game or the broker may stay silent (a game busy loading, say) before it counts as
// lost.
constexpr uint32_t kDefaultLoopbackTimeoutMs = 10000;

// Starts and ends the ENet library for the loopback store's users (counted).
bool AcquireEnet();
void ReleaseEnet();

class LoopbackBroker
{
public:
    LoopbackBroker();
    ~LoopbackBroker();
    LoopbackBroker(const LoopbackBroker&) = delete;
    LoopbackBroker& operator=(const LoopbackBroker&) = delete;

    // Listens on 127.0.0.1 at the port (0 picks a free one); false when it cannot (the port is
    // taken). Stops a broker that runs first.
    bool Start(uint16_t port);
    // Tells every game that the broker closes and stops listening.
    void Stop();
    bool IsRunning() const { return m_host != nullptr; }
    uint16_t GetPort() const { return m_port; }
    // How long a game may stay silent before it counts as lost (set before the games connect).
    void SetPeerTimeout(uint32_t milliseconds) { m_timeoutMs = milliseconds; }
    // Handles everything that arrived, waiting up to the time for the first event.
    void Service(uint32_t waitMs = 0);
    // The games that said hello.
    size_t GameCount() const { return m_games.size(); }
    // The lobbies the games keep here.
    const LobbyTable& Lobbies() const { return m_lobbies; }
    // Records refused since the start: malformed, before a hello, or for an unknown recipient.
    uint64_t GetDroppedCount() const { return m_dropped; }

private:
    struct Game
    {
        uint64_t user = 0;
        std::string name;
        // The game server this game hosts (0 none); its packets travel on the game's connection.
        uint64_t server = 0;
        std::string serverName;
    };
    // Sends the notice to every game but the one.
    void Announce(_ENetPeer* except, const std::vector<uint8_t>& notice);
    void OnReceive(_ENetPeer* peer, _ENetPacket* packet);
    void OnLeave(_ENetPeer* peer, bool graceful);
    void SendTo(_ENetPeer* peer, const uint8_t* data, size_t size);

    // A ticket a game's user handed out: good once, for that user, while not cancelled.
    struct Ticket
    {
        _ENetPeer* issuer = nullptr;
        uint64_t user = 0;
        bool cancelled = false;
        bool used = false;
    };
    void OnTicketRecord(_ENetPeer* peer, const Game& game, uint8_t kind, uint64_t user, const uint8_t* ticket,
                        uint32_t size);

    // The store's lobbies: a record of a game about one, every game told of a lobby that
    // changed, the members of a member's change.
    void OnLobbyRecord(_ENetPeer* peer, const Game& game, const LoopbackWire::Record& record);
    void PublishLobby(uint64_t lobby);
    void TellMembers(uint64_t lobby, const std::vector<uint8_t>& notice);
    void LeaveLobby(uint64_t lobby, uint64_t user, uint8_t change);
    LobbyTable m_lobbies;

    _ENetHost* m_host = nullptr;
    uint16_t m_port = 0;
    uint32_t m_timeoutMs = kDefaultLoopbackTimeoutMs;
    bool m_enet = false;
    std::map<_ENetPeer*, Game> m_games;
    std::map<uint64_t, _ENetPeer*> m_byUser;
    std::map<std::vector<uint8_t>, Ticket> m_tickets;
    uint64_t m_dropped = 0;
};
} // namespace Store
