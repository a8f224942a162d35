// The one door through which game code sends network messages, and the questions about the
// network role of this machine that game code asks before it sends or syncs.
// A message goes to the outgoing queue of whichever layer is live: the second layer's server on
// the hosting machine, else its client, else the helper's own two queues that the older layer
// drains once a frame. The role answers follow the live client, server and older lobby that the
// layers register; a role set by hand (the tests of what networked games leave out) keeps its
// fixed answers.
#pragma once

#include "Source/Game/net/NetMessages.h"
#include "core/Vec2.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace NetworkHelper
{
// This machine's role in a game of the second network layer.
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
// The client of the second network layer has received its world and plays (its state 7); the
// client tells whenever its state changes and clears it when it goes.
void SetHlkClientPlaying(bool playing);
bool IsHlkClientPlaying();
// The connection status of this machine's client of the second network layer (0 not connected,
// 1 request sent, 2 joined); 0 without a client. The client registers its reader.
using HlkConnectionReader = int32_t (*)();
void SetHlkConnectionReader(HlkConnectionReader reader);
int32_t GetHlkConnectionStatus();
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
// Whether this machine's player has its shared warehouse standing in a game of the second network
// layer: the warehouse entity (HLK_Warehouse) sets it while it stands.
void SetOwnSharedWarehouse(bool built);
bool HasOwnSharedWarehouse();

// One outgoing message to the peers.
struct SentMessage
{
    std::vector<uint8_t> bytes;
    bool reliable = false;
};
// Routes an outgoing message to the peers: to the live server's or client's queue, else to the
// helper's own queues; with no route (no networked game, no live layer) it is not sent. Every
// message is also recorded in the order sent (GetSentMessages); the record holds at most
// kSentRecordLimit messages: when full, its older half goes.
void SendMessage(const uint8_t* buffer, size_t size, bool reliable);
constexpr size_t kSentRecordLimit = 65536;
std::vector<SentMessage>& GetSentMessages();
// One game event for the host (a change that only the host makes, such as water raised at a cell).
struct SentGameEvent
{
    int32_t kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    int32_t value = 0;
};
// Sends a game event to the host (message kGameEventId) in a networked game; every event is also
// recorded in the order sent (GetSentGameEvents), a record bound as the messages' is.
void SendGameEvent(int32_t kind, float x, float y, int32_t value);
std::vector<SentGameEvent>& GetSentGameEvents();

// The outgoing queue of the second layer's server and client while they live (null when gone or
// closed): SendMessage routes to the first live one.
void SetHlkServerQueue(NetMessages::Queue* queue);
void SetHlkClientQueue(NetMessages::Queue* queue);
bool IsHlkServerLive();
// Whether a message sent now is drained: in a networked game or while a layer lives.
bool HasRoute();
// The helper's own reliable and unreliable queues, drained by the older layer.
NetMessages::Queue& GetQueue();
// Hands one message (byte 0 its id) to the live layer's queue, or to the helper's own; the
// flag set sends it unreliable on every route. The queue owns the buffer.
void SendMessage(NetMessages::Buffer buffer, bool unreliable);
// Appends to the helper's own queues, bypassing the routing (the older layer's own messages).
void Push(NetMessages::Buffer buffer, bool unreliable);
// Sends a message 40 to the live server's queue only (reliable); nothing when no server lives.
void HostSendGameEvent(int32_t kind, float x, float y, int32_t value);

// Message 40: a game event (17 bytes).
constexpr uint8_t kGameEventId = 40;
constexpr uint32_t kGameEventSize = 17;
NetMessages::Buffer BuildGameEvent(int32_t kind, float x, float y, int32_t value);
// Reads a received message 40: false (nothing written) unless it is at least 17 bytes, byte 0 is
// 40 and both coordinates are finite.
bool ReadGameEvent(const uint8_t* data, size_t size, SentGameEvent& out);

// The older lobby's answers while it exists (the lobby registers itself).
class IOlderLobbyRoles
{
public:
    virtual ~IOlderLobbyRoles() = default;
    virtual bool IsClosed() const = 0;
    virtual bool IsLocalPlayer(int32_t slot) const = 0;
    virtual int32_t GetLocalPlayerIndex() const = 0;
    virtual std::array<int32_t, 3> GetColor() const = 0;
    virtual uint32_t GetOptionFlags() const = 0;
};
void SetOlderLobby(const IOlderLobbyRoles* lobby);

// Player colours: red, green, blue (0-255).
using Colour = std::array<int32_t, 3>;
constexpr Colour kWhite = {255, 255, 255};
// The colour of each 4-bit cell-owner index.
extern const std::array<Colour, 16> kPlayerColours;
// The colour the second layer's client was given (white until then).
void SetHlkClientColor(const Colour& colour);
Colour GetLocalPlayerColor();
// The cell-owner index of a cell (0 outside the grid); the world registers it.
using CellOwnerReader = int32_t (*)(int32_t x, int32_t y);
void SetCellOwnerReader(CellOwnerReader reader);
Colour GetPlayerColorAt(int32_t x, int32_t y);

// One player's screen in world units: the centre and the extent.
struct PlayerView
{
    int32_t slot = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
// Adds to a statistics counter of the second layer's live client (0 a death of this player's
// dwarf, 2 damage dealt, 3 crafted items and meals, 6 digs finished); nothing without a client.
using ClientStatisticSink = void (*)(int32_t index, float amount);
void SetClientStatisticSink(ClientStatisticSink sink);
void AddClientStatistic(int32_t index, float amount);

// The players' views, kept by the layers.
std::vector<PlayerView>& GetPlayerViews();
// True when the point lies within factor times the extent of some view's centre (inclusive).
bool IsInPlayerView(const vec2f& point, float factor);
} // namespace NetworkHelper
