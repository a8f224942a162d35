// Questions about the network role of this machine that game code asks before it sends or syncs.
// Stand-in: no network layer exists yet, so this machine plays alone unless a role is set by hand
// (as the tests of what networked games leave out do); the answers follow the client and server
// of the network layers once they are built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NetworkHelper
{
// This machine's part in a game of the second network layer.
enum class Role
{
    Alone,
    Host,
    // A player who joined another player's game.
    JoinedClient,
};
void SetRole(Role role);

// True while a networked game of the second network layer runs: its client exists and the
// running game's network mode is that layer's (2).
bool IsHlkGameRunning();
// The running game's network mode (0 alone, 1 the older layer, 2 the second layer), which the
// game hands over whenever it changes.
void SetGameNetworkMode(int32_t mode);
// The client of the second network layer tells whether it exists (it is made and destroyed
// above this layer).
void SetHlkClientExists(bool exists);
bool HlkClientExists();
// A client of the second network layer exists and is not shutting down; the client tells when it
// shuts down (a new client's existence clears it).
bool IsHLKClient();
void SetHlkClientShuttingDown(bool shuttingDown);
// The running game's flag that a client game of the second network layer has been set up, which
// the game hands over whenever it changes.
void SetHlkClientSetUp(bool setUp);
bool IsHlkClientSetUp();
int32_t GetGameNetworkMode();
// This machine's player index; -1 when it takes part in no networked game.
int32_t GetLocalPlayerIndex();
// True when the player index is this machine's.
bool IsLocalPlayer(int32_t player);
// True on the player who hosts a game of the second network layer.
bool IsHost();
// True on a player who joined another player's game (no server of that game runs here).
bool IsRemoteClient();
// Whether this machine decides the world's state: alone or as the host.
bool HasAuthority();
// Sets the number that this machine's player has in a networked game.
void SetLocalPlayerIndex(int32_t index);
// Whether this machine's player has built its shared warehouse in a game of the second network
// layer. Stand-in: set by hand until the warehouse entity comes with the multiplayer layer.
void SetOwnSharedWarehouse(bool built);
bool HasOwnSharedWarehouse();

// One outgoing message to the peers.
struct SentMessage
{
    std::vector<uint8_t> bytes;
    bool reliable = false;
};
// Routes an outgoing message to the peers. Stand-in: with no server or client queue yet, the
// message is recorded in the order sent, for the network layer (and the tests) to read.
void SendMessage(const uint8_t* buffer, size_t size, bool reliable);
std::vector<SentMessage>& GetSentMessages();
// One game event for the host (a change that only the host makes, such as water raised at a cell).
struct SentGameEvent
{
    int32_t kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    int32_t value = 0;
};
// Sends a game event to the host. Stand-in: recorded in the order sent, until the event message
// comes with the network layer.
void SendGameEvent(int32_t kind, float x, float y, int32_t value);
std::vector<SentGameEvent>& GetSentGameEvents();
} // namespace NetworkHelper
