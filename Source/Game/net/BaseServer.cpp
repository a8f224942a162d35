// The older layer's hosting end: players, colours, the world in chunks, relays, speed and views.
#include "Source/Game/net/BaseServer.h"

#include "Source/Game/environment/Weather.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace S = HLK_ServerMessages;

void ServerLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
// Goes through the unsigned read, so the bytes of 0xFFFFFFFF come out as -1; callers must test for
// negatives. Four bytes have to be readable at the pointer.
int32_t ServerI32(const uint8_t* at) { return static_cast<int32_t>(NetMessages::GetU32(at)); }

// Keeps the network send switch pushed for the length of a scope, so the pop happens on each way
// out. Copying is deleted because a copy would pop a second time for a single push.
struct ServerQuiet
{
    ServerQuiet() { PushNetworkSendSwitch(); }
    ~ServerQuiet() { PopNetworkSendSwitch(); }
    ServerQuiet(const ServerQuiet&) = delete;
    ServerQuiet& operator=(const ServerQuiet&) = delete;
};

constexpr float kServerViewPeriod = 1.0f;
// The start cells message 14 carries besides the player's own.
constexpr size_t kOtherStartCells = 3;

// Layout of message 44: id, first flag, slot, then four floats, 1 + 1 + 4 + 16 = 22 bytes. The
// flag is 1 for the host's own view, which opens each player's batch in SendViews, and 0 for the
// other players' views.
NetMessages::Buffer ServerViewMessage(const NetworkHelper::PlayerView& view, bool first)
{
    NetMessages::Buffer message = NetMessages::MakeMessage(44, 22);
    message.bytes[1] = first ? 1 : 0;
    NetMessages::PutU32(message.bytes.get() + 2, static_cast<uint32_t>(view.slot));
    NetMessages::PutF32(message.bytes.get() + 6, view.x);
    NetMessages::PutF32(message.bytes.get() + 10, view.y);
    NetMessages::PutF32(message.bytes.get() + 14, view.width);
    NetMessages::PutF32(message.bytes.get() + 18, view.height);
    return message;
}
} // namespace

// The host takes its colour out of the same list that WelcomePlayers draws from, so nobody who
// joins can be given it. Of the four colours, three are left for players.
BaseServer::BaseServer()
{
    m_freeColours = {{63, 233, 0}, {60, 0, 0}, {233, 0, 0}, {200, 255, 0}};
    const size_t own = static_cast<size_t>(Random::Int(static_cast<int>(m_freeColours.size())));
    m_ownColour = m_freeColours[own];
    m_freeColours.erase(m_freeColours.begin() + static_cast<std::ptrdiff_t>(own));
    m_ownId = Store::GetCurrentUser();
}

// Returns null for an id that is not in the list. The pointer leads into m_players, so it must not
// be used after a record is added or erased.
PlayerRecord* BaseServer::FindPlayer(uint64_t storeId)
{
    for (PlayerRecord& player : m_players)
        if (player.storeId == storeId)
            return &player;
    return nullptr;
}

// Borrows the search above; the cast is sound because that search changes nothing and the result
// is handed out as const again.
const PlayerRecord* BaseServer::FindPlayer(uint64_t storeId) const
{
    return const_cast<BaseServer*>(this)->FindPlayer(storeId);
}

void BaseServer::SendTo(uint64_t player, const uint8_t* data, uint32_t size, int32_t sendType)
{
    SendP2PMessage(player, data, size, sendType);
}

// Goes to each player except the one in m_relayExclusion, which is 0 outside a relay.
void BaseServer::SendUnreliable(const uint8_t* data, uint32_t size, bool noDelay)
{
    for (const PlayerRecord& player : m_players)
        if (player.storeId != m_relayExclusion)
            SendTo(player.storeId, data, size, noDelay ? Store::kSendUnreliableNoDelay : Store::kSendUnreliable);
}

// Honours m_relayExclusion as well. With sendNow false the packet may be buffered, so a caller
// with a run of messages passes true for the last one.
void BaseServer::SendReliable(const uint8_t* data, uint32_t size, bool sendNow)
{
    for (const PlayerRecord& player : m_players)
        if (player.storeId != m_relayExclusion)
            SendTo(player.storeId, data, size, sendNow ? Store::kSendReliable : Store::kSendReliableWithBuffering);
}

// The exclusion is set just for this one broadcast, so the change does not return to the player
// who made it. It has to go back to 0 afterwards, or later broadcasts would keep skipping that
// player.
void BaseServer::Relay(const uint8_t* data, uint32_t size, uint64_t sender)
{
    m_relayExclusion = sender;
    SendReliable(data, size, true);
    m_relayExclusion = 0;
}

// Setting the current state again does nothing: no message goes out and the timeout is not
// restarted. A real change gives the new state a full timeout, which Update counts down in states
// other than kPlaying, and tells the players in message 6.
void BaseServer::SetState(int32_t state)
{
    if (state == m_state)
        return;
    NetworkBase::SetState(state);
    m_timeout = state == kReadySync ? 30.0f : 20.0f;
    NetMessages::Buffer message = NetMessages::MakeMessage(6, 5);
    NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(state));
    for (const PlayerRecord& player : m_players)
        SendTo(player.storeId, message.data(), message.size, Store::kSendReliable);
}

// The notice must go out before the list is cleared, since the list supplies the receivers. Once
// it is empty, IsRunning is false.
void BaseServer::Disconnect()
{
    const NetMessages::Buffer notice = DisconnectNotice();
    for (const PlayerRecord& player : m_players)
        SendTo(player.storeId, notice.data(), notice.size, Store::kSendUnreliable);
    m_players.clear();
}

// The full departure: the others are told, the connection is closed and the record is dropped. The
// session ends with the last player. An unknown peer is ignored, so a repeated call does no harm.
void BaseServer::RemovePeer(uint64_t peer)
{
    const PlayerRecord* player = FindPlayer(peer);
    if (!player)
        return;
    // The slot and the name are read through a pointer into m_players, so the notice and the log
    // line come before RemovePlayer erases the record.
    const NetMessages::Buffer left = S::PlayerLeft(player->slot);
    for (const PlayerRecord& other : m_players)
        if (other.storeId != peer)
            SendTo(other.storeId, left.data(), left.size, Store::kSendReliable);
    ServerLog(player->name + " leave.");
    ClosePeer(peer);
    RemovePlayer(peer);
    if (m_players.empty())
        EndSession();
}

// Drops the record without telling the other players; RemovePeer does that. The creatures are
// released first because the slot is gone once the record is erased.
void BaseServer::RemovePlayer(uint64_t storeId)
{
    const PlayerRecord* player = FindPlayer(storeId);
    if (!player)
        return;
    ReleaseRemoteCreatures(player->slot);
    std::erase_if(m_players, [storeId](const PlayerRecord& p) { return p.storeId == storeId; });
    RebuildViews();
}

// Only the first player in the list receives the parcel. Of three messages, the first two may be
// buffered and the third goes as plain reliable.
void BaseServer::SendParcel(const std::vector<int32_t>& items)
{
    if (m_players.empty())
        return;
    std::vector<NetMessages::Buffer> messages = ParcelMessages(items);
    for (size_t i = 0; i < messages.size(); ++i)
        SendTo(m_players.front().storeId, messages[i].data(), messages[i].size,
               i + 1 == messages.size() ? Store::kSendReliable : Store::kSendReliableWithBuffering);
}

void BaseServer::OnGameEvent(const NetworkHelper::SentGameEvent& event)
{
    NetworkBase::OnGameEvent(event);
    // Declared after the base class has handled the event, so only the local effects below run
    // with the send switch pushed.
    ServerQuiet quiet;
    // A player's dwarf dug into water: the host's water raises a body there.
    if (event.kind == 0)
        IHLK_ServerHost::Get().ApplyWaterEvent(0, event.x, event.y);
    // The weather's own event, run here without sending it back.
    if (event.kind == Weather::kLightningEvent)
        if (Weather* weather = Weather::InstanceIfExists())
        {
            // The weather takes the event in message form, so the fields are packed again before
            // being handed over.
            const NetMessages::Buffer message =
                NetworkHelper::BuildGameEvent(event.kind, event.x, event.y, event.value);
            weather->ApplyGameEventMessage(message.data(), message.size);
        }
}

// Sends each player message 2 and, while colours last, message 45.
void BaseServer::WelcomePlayers()
{
    for (PlayerRecord& player : m_players)
    {
        SetPlayedWith(player.storeId);
        m_sharedRandom = Random::Range(0, 99);
        if (Lobby* lobby = Lobby::Instance())
            lobby->SetSharedRandom(m_sharedRandom);
        // Layout: id, the host's 8-byte id, the slot and the shared random number from 0 to 99, 1
        // + 8 + 4 + 4 = 17 bytes.
        NetMessages::Buffer welcome = NetMessages::MakeMessage(2, 17);
        NetMessages::PutU64(welcome.bytes.get() + 1, m_ownId);
        NetMessages::PutU32(welcome.bytes.get() + 9, static_cast<uint32_t>(player.slot));
        NetMessages::PutU32(welcome.bytes.get() + 13, static_cast<uint32_t>(m_sharedRandom));
        SendTo(player.storeId, welcome.data(), welcome.size, Store::kSendReliable);
        // A fifth player finds no colour left.
        if (m_freeColours.empty())
            continue;
        // The picked colour leaves the list at once, so no two players get the same entry.
        const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(m_freeColours.size())));
        const NetworkHelper::Colour colour = m_freeColours[pick];
        m_freeColours.erase(m_freeColours.begin() + static_cast<std::ptrdiff_t>(pick));
        NetMessages::Buffer message = NetMessages::MakeMessage(45, 5);
        // Packs the three parts below a top byte of 0xFF: {200, 255, 0} becomes 0xFFC8FF00.
        NetMessages::PutU32(message.bytes.get() + 1, 0xFF000000u | static_cast<uint32_t>(colour[0] & 0xFF) << 16 |
                                                         static_cast<uint32_t>(colour[1] & 0xFF) << 8 |
                                                         static_cast<uint32_t>(colour[2] & 0xFF));
        SendTo(player.storeId, message.data(), message.size, Store::kSendReliable);
    }
}

// Sends one player everything in a fixed order: block types, cells, backgrounds, regions, both
// kinds of spot, the world state, the level values and finally message 13. The request is cleared
// first, so Update does this once per request.
void BaseServer::SendWorld(PlayerRecord& player)
{
    player.worldRequest = false;
    const uint64_t to = player.storeId;
    auto send = [this, to](const NetMessages::Buffer& message) {
        SendTo(to, message.data(), message.size, Store::kSendReliable);
    };
    IMatchNetHost& host = IMatchNetHost::Get();
    HLK_WorldSnapshot world;
    // Without a snapshot only the chunked parts are left out; the spots, world state, level values
    // and closing message still go.
    if (host.GetWorldSnapshot(world))
    {
        const int32_t types = static_cast<int32_t>(world.blockTypes.size());
        // The last chunk carries the remainder: kChunk + 1 types make two messages, the second
        // with a single type.
        for (int32_t start = 0; start < types; start += S::kChunk)
            send(S::BlockTypes(world.blockTypes.data(), start, std::min(S::kChunk, types - start)));
        // Takes the smaller of the area and the cells really held, so the array is not read past
        // its end: 100 by 50 with 4000 cells held sends 4000. The product is 64-bit so that a
        // large world cannot overflow it.
        const int64_t cells =
            std::min<int64_t>(static_cast<int64_t>(world.width) * world.height, static_cast<int64_t>(world.cellCount));
        for (int64_t start = 0; world.cells && start < cells; start += S::kChunk)
            send(S::WorldCells(world.width, world.height, world.cells, static_cast<int32_t>(start),
                               static_cast<int32_t>(std::min<int64_t>(S::kChunk, cells - start))));
        // There is one background entry for every four cells, so a 100 by 50 world has at most
        // 1250.
        const int64_t backgrounds = std::min<int64_t>(static_cast<int64_t>(world.width) * world.height / 4,
                                                      static_cast<int64_t>(world.backgroundCount));
        for (int64_t start = 0; world.background && start < backgrounds; start += S::kChunk)
            send(S::BackgroundCells(world.width, world.height, world.background, static_cast<int32_t>(start),
                                    static_cast<int32_t>(std::min<int64_t>(S::kChunk, backgrounds - start))));
        const int32_t regions = static_cast<int32_t>(world.regions.size());
        for (int32_t start = 0; start < regions; start += S::kChunk)
            send(S::Regions(world.regions.data(), start, std::min(S::kChunk, regions - start)));
    }
    MatchWorldExtras extras;
    host.GetWorldExtras(extras);
    for (const MatchSpot& spot : extras.spots)
    {
        // The fields end at byte 18; the last two of the 21 bytes stay as MakeMessage made them.
        NetMessages::Buffer message = NetMessages::MakeMessage(11, 21);
        NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(spot.x));
        NetMessages::PutU32(message.bytes.get() + 5, static_cast<uint32_t>(spot.y));
        NetMessages::PutU32(message.bytes.get() + 9, static_cast<uint32_t>(spot.value));
        NetMessages::PutU32(message.bytes.get() + 13, static_cast<uint32_t>(spot.effect));
        message.bytes[17] = spot.active;
        message.bytes[18] = spot.extra;
        send(message);
    }
    for (const MatchSpot& spot : extras.secondSpots)
    {
        // Unlike message 11, this one has no value or effect, so its two single bytes follow the
        // coordinates directly.
        NetMessages::Buffer message = NetMessages::MakeMessage(12, 13);
        NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(spot.x));
        NetMessages::PutU32(message.bytes.get() + 5, static_cast<uint32_t>(spot.y));
        message.bytes[9] = spot.active;
        message.bytes[10] = spot.extra;
        send(message);
    }
    // The player's own start cell, then up to three others in list order.
    NetMessages::Buffer state = S::WorldState(world);
    // The slot serves as an index into the start cells. A negative slot turns into a huge number
    // here, fails the range check and falls back to the world's home cell, just as a slot past the
    // end does.
    const size_t own = static_cast<size_t>(player.slot);
    std::pair<int32_t, int32_t> ownCell{world.homeX, world.homeY};
    if (own < extras.startCells.size())
        ownCell = extras.startCells[own];
    NetMessages::PutU32(state.bytes.get() + 15, static_cast<uint32_t>(ownCell.first));
    NetMessages::PutU32(state.bytes.get() + 19, static_cast<uint32_t>(ownCell.second));
    size_t written = 0;
    // The index skips the player's own cell while the write position does not, so no gap is left.
    // With five cells and slot 1, cells 0, 2 and 3 go to offsets 23, 31 and 39.
    for (size_t i = 0; i < extras.startCells.size() && written < kOtherStartCells; ++i)
    {
        if (i == own)
            continue;
        NetMessages::PutU32(state.bytes.get() + 23 + 8 * written, static_cast<uint32_t>(extras.startCells[i].first));
        NetMessages::PutU32(state.bytes.get() + 27 + 8 * written, static_cast<uint32_t>(extras.startCells[i].second));
        ++written;
    }
    send(state);
    // After the id and the 4-byte count, 205 bytes leave room for 50 values of 4 bytes. The
    // message keeps its full size; the count says how many values are filled in.
    NetMessages::Buffer values = NetMessages::MakeMessage(59, 205);
    const size_t count = std::min<size_t>(extras.levelValues.size(), kLevelValuesPerMessage);
    NetMessages::PutU32(values.bytes.get() + 1, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
        NetMessages::PutU32(values.bytes.get() + 5 + 4 * i, static_cast<uint32_t>(extras.levelValues[i]));
    send(values);
    send(NetMessages::MakeMessage(13, 66));
}

// Drives the session from kStarted to kReadySync once there is a player, then to kPlaying when
// every player has reported kPlaying. It does nothing of its own while the list is empty.
void BaseServer::Update(float dt)
{
    NetworkBase::Update(dt);
    if (!IsRunning())
        return;
    // The timeout covers only the time before play. SetState refills it, so each state on the way
    // gets its own allowance.
    if (m_state != kPlaying)
    {
        m_timeout -= dt;
        if (m_timeout <= 0.0f)
        {
            EndSession();
            m_players.clear();
            return;
        }
    }
    // There is no return here, so the block below already runs in the same update.
    if (m_state == kStarted && !m_players.empty())
        SetState(kReadySync);
    if (m_state == kReadySync)
    {
        // Both conditions count: the player's latest report must still be kReadySync, and its
        // request must not have been served yet.
        for (PlayerRecord& player : m_players)
            if (player.playerState == kReadySync && player.worldRequest)
                SendWorld(player);
        // all_of is true for an empty list; the IsRunning check above is what keeps a match from
        // starting with nobody in it.
        const bool allPlaying = std::all_of(m_players.begin(), m_players.end(),
                                            [](const PlayerRecord& p) { return p.playerState == kPlaying; });
        if (allPlaying)
            StartMatch();
        // Also taken right after StartMatch, so UpdatePlaying first runs on the next update.
        return;
    }
    if (m_state == kPlaying)
        UpdatePlaying(dt);
}

// The host's match is begun before SetState tells the players that play has started.
void BaseServer::StartMatch()
{
    const std::u16string opponent = m_opponentName;
    IMatchNetHost::Get().BeginHostMatch(opponent);
    MatchLaunchedFlag = true;
    SetState(kPlaying);
    // Pushed only now, so it covers the announcement and nothing before it.
    ServerQuiet quiet;
    IMatchNetHost::Get().AnnounceMatchWorld(opponent);
}

// One step of play: the latency fallback, the game speed, the views once per period and the
// environment changes.
void BaseServer::UpdatePlaying(float dt)
{
    m_reportTimer += dt;
    if (m_reportTimer > kReportLimit)
        m_latency = 1.0f;
    IMatchNetHost& host = IMatchNetHost::Get();
    // The host runs at the smallest speed anyone wants. If it wants 2 and two players want 1 and
    // 3, the others' speed is 1 and so is the effective one.
    const float own = host.GetWantedSpeed();
    float others = kNoPlayersSpeed;
    for (const PlayerRecord& player : m_players)
        others = std::min(others, player.wantedSpeed);
    host.SetEffectiveSpeed(std::min(own, others));
    host.SetOthersSpeed(others);
    for (PlayerRecord& player : m_players)
    {
        // Each player hears the smallest speed that the host and the other players want.
        float speed = own;
        // Players are told apart by address, so both loops must go by reference. In the example
        // above, the player wanting 1 hears min(2, 3) = 2 and the one wanting 3 hears min(2, 1) =
        // 1.
        for (const PlayerRecord& other : m_players)
            if (&other != &player)
                speed = std::min(speed, other.wantedSpeed);
        // An exact comparison is enough because the minimum is always one of its inputs, not a
        // computed value. A message goes out only on a change; a new record starts at 1, so a
        // first speed of 1 is not sent.
        if (speed == player.relayedSpeed)
            continue;
        player.relayedSpeed = speed;
        const NetMessages::Buffer message = S::GameSpeed(speed);
        SendTo(player.storeId, message.data(), message.size, Store::kSendReliable);
    }
    m_viewTimer -= dt;
    if (m_viewTimer <= 0.0f)
    {
        m_viewTimer = kServerViewPeriod;
        SendViews();
    }
    SendEnvironment();
}

// Each player gets the host's view and those of the other players, but not its own. With three
// players that is three messages each, nine per round.
void BaseServer::SendViews()
{
    NetworkHelper::PlayerView own;
    IMatchNetHost::Get().GetOwnView(own);
    // Set after GetOwnView, so the slot sent is the host's own whatever that call filled in.
    own.slot = m_localSlot;
    for (const PlayerRecord& player : m_players)
    {
        const NetMessages::Buffer first = ServerViewMessage(own, true);
        SendTo(player.storeId, first.data(), first.size, Store::kSendReliable);
        for (const PlayerRecord& other : m_players)
        {
            if (&other == &player)
                continue;
            const NetMessages::Buffer message = ServerViewMessage(other.view, false);
            SendTo(player.storeId, message.data(), message.size, Store::kSendReliable);
        }
    }
}

void BaseServer::SendEnvironment()
{
    IMatchNetHost::Get().TakeEnvironmentChanges(m_environment);
    // Sends one message per entry and then empties the list. Only the last entry of each list asks
    // to be sent at once; those before it may be buffered.
    auto each = [this](auto& list, uint8_t id, uint32_t size, auto fill) {
        for (size_t i = 0; i < list.size(); ++i)
        {
            NetMessages::Buffer message = NetMessages::MakeMessage(id, size);
            fill(message.bytes.get(), list[i]);
            SendReliable(message.data(), message.size, i + 1 == list.size());
        }
        list.clear();
    };
    // The record is copied in raw behind the id byte, so it must fit in the remaining 24 bytes;
    // for messages 16 and 20 the limit is 12.
    each(m_environment.weather, 15, 25, [](uint8_t* at, const auto& r) { std::copy(r.begin(), r.end(), at + 1); });
    each(m_environment.weatherEvents, 16, 13,
         [](uint8_t* at, const auto& r) { std::copy(r.begin(), r.end(), at + 1); });
    each(m_environment.waterCells, 19, 9, [](uint8_t* at, const auto& r) {
        NetMessages::PutU32(at + 1, static_cast<uint32_t>(r.first));
        NetMessages::PutU32(at + 5, static_cast<uint32_t>(r.second));
    });
    each(m_environment.waterEvents, 20, 13, [](uint8_t* at, const auto& r) { std::copy(r.begin(), r.end(), at + 1); });
}

// Builds the shared list anew from the records, so a player who left drops out of it and the order
// follows m_players. The host's own view is not in it.
void BaseServer::RebuildViews()
{
    std::vector<NetworkHelper::PlayerView>& views = NetworkHelper::GetPlayerViews();
    views.clear();
    for (const PlayerRecord& player : m_players)
        views.push_back(player.view);
}

// A packet whose first byte differs from the id is dropped. The base class handles the rest first,
// whoever sent them; the switch below acts only on ids 4 to 61 from a listed player.
void BaseServer::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    if (!data || size == 0 || data[0] != id)
        return;
    NetworkBase::Dispatch(id, data, size, sender);
    if (id < 4 || id > 61)
        return;
    PlayerRecord* player = FindPlayer(sender);
    if (!player)
        return;
    switch (id)
    {
    case 5:
    // This erases the record that player points to, so nothing after it may use the pointer.
    case 53: RemovePeer(sender); break;
    case 6:
        player->playerState = ServerI32(data + 1);
        // Each report of kReadySync asks for the world again; Update serves it while the host
        // itself is in kReadySync.
        if (player->playerState == kReadySync)
            player->worldRequest = true;
        break;
    case 17:
    {
        // The answer to a latency ping is the bare id, sent to the asker alone.
        const NetMessages::Buffer pong = NetMessages::MakeMessage(17, 1);
        SendTo(sender, pong.data(), pong.size, Store::kSendReliable);
        break;
    }
    case 18:
    {
        const NetMessages::Buffer clock =
            S::Clock(IHLK_ClientHost::Get().GetSessionClock(), IMatchNetHost::Get().GetDayClock(),
                     IMatchNetHost::Get().GetDayState());
        SendTo(sender, clock.data(), clock.size, Store::kSendReliable);
        break;
    }
    case Weather::kSpellMessage:
        // The weather checks the cell and strikes there.
        if (Weather* weather = Weather::InstanceIfExists())
            weather->ApplySpellMessage(data, size);
        break;
    case 22:
        Relay(data, size, sender);
        ApplyCommon(id, data, size, sender);
        break;
    case 23:
    {
        const int32_t block = ServerI32(data + 9);
        // Blocks with this flag are built by the host itself and the player's message is not
        // relayed. A cell outside the world, or no world at all, drops the request. Other blocks,
        // negative numbers included, take the relay path below.
        if (block >= 0 && (IMatchNetHost::Get().GetBlockTypeFlags(block) & IMatchNetHost::kHostBuiltBlock) != 0)
        {
            IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
            const int32_t x = ServerI32(data + 1);
            const int32_t y = ServerI32(data + 5);
            if (world && x >= 0 && y >= 0 && x < world->GetWidth() && y < world->GetHeight())
                IMatchNetHost::Get().BuildBlock(x, y, block, data[13] != 0);
            break;
        }
        Relay(data, size, sender);
        ApplyCommon(id, data, size, sender);
        break;
    }
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 36:
    case 38:
    // These are only passed on here; the switch applies nothing for them.
    case 52: Relay(data, size, sender); break;
    case 26:
        ApplyCommon(id, data, size, sender);
        Relay(data, size, sender);
        break;
    case 39:
        // A NaN, infinite or negative speed leaves the last wanted speed in place, so it cannot
        // upset the minimum in UpdatePlaying. Zero is accepted and then becomes the smallest.
        if (const float speed = NetMessages::GetF32(data + 1); std::isfinite(speed) && speed >= 0.0f)
            player->wantedSpeed = speed;
        break;
    case 44:
    {
        NetworkHelper::PlayerView view;
        // A view that cannot be read leaves the player's previous one standing.
        if (HLK_ClientMessages::ReadPlayerView(data, size, view))
        {
            player->view = view;
            RebuildViews();
        }
        break;
    }
    case 61:
        // A valid report restarts the timer that UpdatePlaying runs up towards kReportLimit. The
        // value is in seconds, so 0.25 is logged as 250 ms.
        if (const float latency = NetMessages::GetF32(data + 1); std::isfinite(latency) && latency >= 0.0f)
        {
            m_reportTimer = 0.0f;
            m_latency = latency;
            ServerLog("network latency : " + std::to_string(static_cast<int>(latency * 1000.0f)) + " ms");
        }
        break;
    default: break;
    }
}
