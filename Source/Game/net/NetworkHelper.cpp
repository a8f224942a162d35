// The network door and the role of this machine.
#include "Source/Game/net/NetworkHelper.h"

#include "Source/Game/net/GameSession.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace NetworkHelper
{
namespace
{
// Answers questions about this machine's network role and routes outgoing messages, both from the
// plain statics below that other code fills through the setters. The role and colour questions
// derive their answer on each call from two tests, a live client and a live server, with the older
// lobby asked when no client is live. Outgoing messages pass through one routing step that picks
// the server's queue, then the client's, then the helper's own. Raw messages and game events are
// also recorded before any routing, so the records fill even when nothing is sent.
Role s_role = Role::Alone;
int32_t s_localPlayer = -1;
int32_t s_gameNetworkMode = 0;
bool s_hlkClient = false;
bool s_hlkClientShuttingDown = false;
bool s_hlkClientSetUp = false;
bool s_hlkClientPlaying = false;
bool s_ownSharedWarehouse = false;
// Borrowed pointers: nothing here frees them, so whoever registers a queue or lobby must set it
// back to null before the object goes.
NetMessages::Queue* s_serverQueue = nullptr;
NetMessages::Queue* s_clientQueue = nullptr;
const IOlderLobbyRoles* s_lobby = nullptr;
Colour s_clientColour = kWhite;
CellOwnerReader s_cellOwner = nullptr;
ClientStatisticSink s_statisticSink = nullptr;
HlkConnectionReader s_connectionReader = nullptr;

// A registered client queue counts as a live client by itself, even while the shutting-down flag
// is set.
bool ClientLive() { return (s_hlkClient && !s_hlkClientShuttingDown) || s_clientQueue != nullptr; }
bool ServerLive() { return s_serverQueue != nullptr; }
bool LobbyLive() { return s_lobby && !s_lobby->IsClosed(); }

} // namespace

const std::array<Colour, 16> kPlayerColours = {{{255, 35, 35},
                                                {25, 186, 7},
                                                {30, 115, 255},
                                                {255, 111, 0},
                                                {123, 0, 235},
                                                {220, 0, 255},
                                                {255, 220, 0},
                                                {0, 212, 240},
                                                {255, 14, 138},
                                                {143, 255, 0},
                                                {255, 255, 255},
                                                {215, 40, 30},
                                                {115, 220, 80},
                                                {45, 110, 220},
                                                {230, 140, 30},
                                                {220, 180, 20}}};

void SetRole(Role role) { s_role = role; }

// Both conditions are needed: a client that is live while the mode is still 0 or 1 answers false.
bool IsHlkGameRunning() { return ClientLive() && s_gameNetworkMode == 2; }

void SetHlkClientExists(bool exists)
{
    s_hlkClient = exists;
    // Cleared for either value, so a flag left from an earlier client cannot make the next one
    // look dead.
    s_hlkClientShuttingDown = false;
}
bool HlkClientExists() { return s_hlkClient || s_clientQueue != nullptr; }
void SetHlkClientShuttingDown(bool shuttingDown) { s_hlkClientShuttingDown = shuttingDown; }
bool IsHLKClient() { return ClientLive(); }
void SetHlkClientSetUp(bool setUp) { s_hlkClientSetUp = setUp; }
bool IsHlkClientSetUp() { return s_hlkClientSetUp; }

void SetHlkClientPlaying(bool playing) { s_hlkClientPlaying = playing; }
bool IsHlkClientPlaying() { return s_hlkClientPlaying; }

void SetHlkConnectionReader(HlkConnectionReader reader) { s_connectionReader = reader; }
int32_t GetHlkConnectionStatus() { return s_connectionReader ? s_connectionReader() : 0; }

void SetGameNetworkMode(int32_t mode) { s_gameNetworkMode = mode; }

int32_t GetGameNetworkMode() { return s_gameNetworkMode; }

bool IsLocalPlayer(int32_t player)
{
    if (ClientLive())
        return player == s_localPlayer;
    // A registered but closed lobby answers false for every index; the index set by hand counts
    // only when no lobby is registered.
    if (s_lobby)
        return !s_lobby->IsClosed() && s_lobby->IsLocalPlayer(player);
    // No layer: the index set by hand answers (alone it is -1).
    return player == s_localPlayer;
}

int32_t GetLocalPlayerIndex()
{
    if (!ClientLive() && LobbyLive())
        return s_lobby->GetLocalPlayerIndex();
    return s_localPlayer;
}

void SetLocalPlayerIndex(int32_t index) { s_localPlayer = index; }

void SetOwnSharedWarehouse(bool built) { s_ownSharedWarehouse = built; }
bool HasOwnSharedWarehouse() { return s_ownSharedWarehouse; }

// A role other than Alone settles the answer; only Alone derives it, and then client and server
// must both be live here.
bool IsHost() { return s_role == Role::Host || (s_role == Role::Alone && ClientLive() && ServerLive()); }
bool IsRemoteClient()
{
    return s_role == Role::JoinedClient || (s_role == Role::Alone && ClientLive() && !ServerLive());
}
bool HasAuthority()
{
    if (s_role != Role::Alone)
        return s_role != Role::JoinedClient;
    if (ClientLive() || !LobbyLive())
        return true;
    // Reached only with the role Alone, no live client and an open lobby. Bit 0 of the lobby's
    // flags decides: flags 3 give true, flags 2 give false.
    return (s_lobby->GetOptionFlags() & 1u) != 0;
}

void SetHlkServerQueue(NetMessages::Queue* queue) { s_serverQueue = queue; }
void SetHlkClientQueue(NetMessages::Queue* queue) { s_clientQueue = queue; }
bool IsHlkServerLive() { return ServerLive(); }
bool HasRoute() { return GameSession::IsNetworkGame() || ClientLive() || ServerLive(); }
void SetOlderLobby(const IOlderLobbyRoles* lobby) { s_lobby = lobby; }

void SetHlkClientColor(const Colour& colour) { s_clientColour = colour; }
Colour GetLocalPlayerColor()
{
    if (ClientLive())
        return s_clientColour;
    if (LobbyLive())
        return s_lobby->GetColor();
    return kWhite;
}

void SetCellOwnerReader(CellOwnerReader reader) { s_cellOwner = reader; }
Colour GetPlayerColorAt(int32_t x, int32_t y)
{
    const int32_t owner = s_cellOwner ? s_cellOwner(x, y) : 0;
    // The mask keeps the index within the 16 colours whatever the reader returns: 18 gives 2 and
    // -1 gives 15.
    return kPlayerColours[static_cast<size_t>(owner & 15)];
}

void SetClientStatisticSink(ClientStatisticSink sink) { s_statisticSink = sink; }
void AddClientStatistic(int32_t index, float amount)
{
    if (s_statisticSink)
        s_statisticSink(index, amount);
}

std::vector<PlayerView>& GetPlayerViews()
{
    static std::vector<PlayerView> s_views;
    return s_views;
}

bool IsInPlayerView(const vec2f& point, float factor)
{
    // The extent is not halved, so a factor of 0.5 covers exactly the screen: a view at x 100 with
    // width 40 then reaches from 80 to 120. With no views the answer is false.
    for (const PlayerView& view : GetPlayerViews())
        if (std::fabs(point.x - view.x) <= view.width * factor && std::fabs(point.y - view.y) <= view.height * factor)
            return true;
    return false;
}

NetMessages::Queue& GetQueue()
{
    static NetMessages::Queue s_queue;
    return s_queue;
}

void Push(NetMessages::Buffer buffer, bool unreliable)
{
    // Byte 0 of a message is its id, so an empty buffer has nothing to dispatch on and is dropped.
    if (!buffer.bytes || buffer.size == 0)
        return;
    GetQueue().Push(std::move(buffer), unreliable);
}

void SendMessage(NetMessages::Buffer buffer, bool unreliable)
{
    if (!buffer.bytes || buffer.size == 0)
        return;
    // The server is asked first because a hosting machine can have both queues registered. Exactly
    // one branch runs, so the buffer is moved once.
    if (s_serverQueue)
        s_serverQueue->Push(std::move(buffer), unreliable);
    else if (s_clientQueue)
        s_clientQueue->Push(std::move(buffer), unreliable);
    else
        Push(std::move(buffer), unreliable);
}

NetMessages::Buffer BuildGameEvent(int32_t kind, float x, float y, int32_t value)
{
    // Layout: the id at 0, then four 4-byte fields at 1, 5, 9 and 13, which makes 17 bytes.
    // ReadGameEvent uses the same offsets, so change both together.
    NetMessages::Buffer message = NetMessages::MakeMessage(kGameEventId, kGameEventSize);
    uint8_t* at = message.bytes.get();
    NetMessages::PutU32(at + 1, static_cast<uint32_t>(kind));
    NetMessages::PutF32(at + 5, x);
    NetMessages::PutF32(at + 9, y);
    NetMessages::PutU32(at + 13, static_cast<uint32_t>(value));
    return message;
}

bool ReadGameEvent(const uint8_t* data, size_t size, SentGameEvent& out)
{
    // The size is tested before byte 0 is read. A longer packet passes and its extra bytes are
    // ignored.
    if (!data || size < kGameEventSize || data[0] != kGameEventId)
        return false;
    // Filled locally first, so a non-finite coordinate leaves the caller's event untouched.
    SentGameEvent event;
    event.kind = static_cast<int32_t>(NetMessages::GetU32(data + 1));
    event.x = NetMessages::GetF32(data + 5);
    event.y = NetMessages::GetF32(data + 9);
    event.value = static_cast<int32_t>(NetMessages::GetU32(data + 13));
    if (!std::isfinite(event.x) || !std::isfinite(event.y))
        return false;
    out = event;
    return true;
}

// Unlike SendGameEvent, this neither records the event nor falls back to another queue.
void HostSendGameEvent(int32_t kind, float x, float y, int32_t value)
{
    if (s_serverQueue)
        s_serverQueue->Push(BuildGameEvent(kind, x, y, value), false);
}
} // namespace NetworkHelper

namespace
{
// Appends to a record of what was sent, which keeps the newest entries only: a game that runs for
// hours sends without end. When the record is full its older half goes.
template <class Entry>
void Record(std::vector<Entry>& record, Entry entry)
{
    // At the limit of 65536 the oldest 32768 go at once and the append leaves 32769, so the costly
    // shift happens once per 32768 entries, not on every append.
    if (record.size() >= NetworkHelper::kSentRecordLimit)
        record.erase(record.begin(),
                     record.begin() + static_cast<std::ptrdiff_t>(record.size() - NetworkHelper::kSentRecordLimit / 2));
    record.push_back(std::move(entry));
}
} // namespace

namespace NetworkHelper
{
std::vector<SentMessage>& GetSentMessages()
{
    static std::vector<SentMessage> s_sent;
    return s_sent;
}

void SendMessage(const uint8_t* buffer, size_t size, bool reliable)
{
    if (!buffer || size == 0)
        return;
    Record(GetSentMessages(), SentMessage{std::vector<uint8_t>(buffer, buffer + size), reliable});
    // Outside a networked game nothing drains the queues: the message is only recorded.
    if (!HasRoute())
        return;
    // The flag is inverted because this overload takes "reliable" and the buffer overload takes
    // "unreliable".
    SendMessage(NetMessages::CopyMessage(buffer, static_cast<uint32_t>(size)), !reliable);
}

std::vector<SentGameEvent>& GetSentGameEvents()
{
    static std::vector<SentGameEvent> s_events;
    return s_events;
}

void SendGameEvent(int32_t kind, float x, float y, int32_t value)
{
    Record(GetSentGameEvents(), SentGameEvent{kind, x, y, value});
    // Tests the network game alone, not HasRoute: a live layer outside a network game gets the
    // event recorded but not sent.
    if (GameSession::IsNetworkGame())
        SendMessage(BuildGameEvent(kind, x, y, value), false);
}
} // namespace NetworkHelper
