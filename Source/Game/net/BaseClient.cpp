// The older layer's joining end: its handshake, latency probe, world transfer and play.
#include "Source/Game/net/BaseClient.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/saves/StoreServices.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
namespace M = HLK_ClientMessages;

void ClientLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
int32_t ClientI32(const uint8_t* at) { return static_cast<int32_t>(NetMessages::GetU32(at)); }

// Holds the pushed network send switch for one scope and pops it on every way out, early returns
// included. It wraps the places where data received from the host is applied to the local game.
// Copying is deleted because a copy would pop a second time for a single push.
struct ClientQuiet
{
    ClientQuiet() { PushNetworkSendSwitch(); }
    ~ClientQuiet() { PopNetworkSendSwitch(); }
    ClientQuiet(const ClientQuiet&) = delete;
    ClientQuiet& operator=(const ClientQuiet&) = delete;
};

// Slots of a match (the colour table's size).
constexpr int32_t kClientMaxSlots = 16;
// A list a host could fill without end is held to this many entries.
constexpr size_t kClientMaxListed = 64;
constexpr float kClientViewPeriod = 1.0f;
} // namespace

// The client counts as running from construction, before any server is known, so Update already
// runs the handshake timeout.
BaseClient::BaseClient()
{
    m_running = true;
    m_ownId = Store::GetCurrentUser();
}

// Until the welcome sets m_serverId, the lobby's expected host is the one accepted; afterwards the
// server is. With neither known nobody matches, not even a sender id of 0.
bool BaseClient::IsExpectedSender(uint64_t sender) const
{
    const uint64_t host = m_serverId != 0 ? m_serverId : m_expectedHost;
    return host != 0 && sender == host;
}

// Once m_serverId is set, SendReliable and SendUnreliable start to deliver; before that they drop
// their messages. The name stored here is handed to the match world in SetUpWorld.
void BaseClient::SetServer(uint64_t server)
{
    m_serverId = server;
    SetPlayedWith(server);
    m_opponentName = Utf8ToWide(GetFriendPersonaName(server)).c_str();
}

void BaseClient::SetState(int32_t state)
{
    // A repeated state must not restart the timeout or send the host another message 6.
    if (state == m_state)
        return;
    NetworkBase::SetState(state);
    // Each new state gets a fresh allowance, which Update counts down until play begins: 30
    // seconds in kReadySync, 20 in the others.
    m_timeout = state == kReadySync ? 30.0f : 20.0f;
    NetMessages::Buffer message = NetMessages::MakeMessage(6, 5);
    NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(state));
    SendReliable(message.data(), message.size, true);
}

// The host is the client's one connection, so whichever peer is named, the whole session ends.
// ClosePeer needs the id, so it comes before the id is cleared; from then on both send methods
// drop what they are given, and the cleared m_running stops Update after its base step.
void BaseClient::RemovePeer(uint64_t peer)
{
    (void)peer;
    ClientLog("Quiting server.");
    ClosePeer(m_serverId);
    m_serverId = 0;
    m_running = false;
    ReleaseRemoteCreatures(-1);
    EndSession();
}

void BaseClient::SendUnreliable(const uint8_t* data, uint32_t size, bool noDelay)
{
    if (m_serverId != 0)
        SendP2PMessage(m_serverId, data, size, noDelay ? Store::kSendUnreliableNoDelay : Store::kSendUnreliable);
}

void BaseClient::SendReliable(const uint8_t* data, uint32_t size, bool sendNow)
{
    if (m_serverId != 0)
        SendP2PMessage(m_serverId, data, size, sendNow ? Store::kSendReliable : Store::kSendReliableWithBuffering);
}

void BaseClient::SendParcel(const std::vector<int32_t>& items)
{
    std::vector<NetMessages::Buffer> messages = ParcelMessages(items);
    // Only the last message asks to be sent at once; those before it may be buffered, so a long
    // parcel goes out together.
    for (size_t i = 0; i < messages.size(); ++i)
        SendReliable(messages[i].data(), messages[i].size, i + 1 == messages.size());
}

void BaseClient::OnGameEvent(const NetworkHelper::SentGameEvent& event)
{
    NetworkBase::OnGameEvent(event);
    // Events of kinds 1 and 2 also go to the match host, after the base class has handled them.
    if (event.kind == 1 || event.kind == 2)
        IMatchNetHost::Get().OnGameEvent(event.kind, event.x, event.y, event.value);
}

// Averages the samples that lie within one standard deviation of the mean, so a single delayed
// reply does not spoil the estimate. With five samples of 0.02, 0.02, 0.02, 0.02 and 0.12 the mean
// is 0.04 and the deviation about 0.045; 0.12 lies above 0.085 and is dropped, which leaves 0.02.
float BaseClient::ProbeLatency(std::array<float, kProbePings> h)
{
    std::sort(h.begin(), h.end());
    const float n = static_cast<float>(kProbePings);
    const float sum = std::accumulate(h.begin(), h.end(), 0.0f);
    float squares = 0.0f;
    for (float v : h)
        squares += v * v;
    const float mean = sum / n;
    // The sample variance from the sums. Rounding can make the difference slightly negative when
    // the samples are nearly equal, and the square root would then be NaN, hence the max with 0.
    const float deviation = std::sqrt(std::max(0.0f, (squares - sum * sum / n) / (n - 1.0f)));
    float kept = 0.0f;
    int count = 0;
    for (float v : h)
        if (v >= mean - deviation && v <= mean + deviation)
        {
            kept += v;
            ++count;
        }
    // With every sample equal none lies outside; rounding can still leave the list empty.
    return count > 0 ? kept / static_cast<float>(count) : mean;
}

// Runs one measuring round, started by OnLatencyTimer: it sends the pings, waits until Dispatch
// has collected as many replies (message 17), then works out the latency, reports it and asks for
// the host's clock.
void BaseClient::Probe(float dt)
{
    if (!m_probing)
        return;
    m_probeTime += dt;
    if (static_cast<int32_t>(m_pingTimes.size()) < kProbePings && m_probeTime > kProbeInterval)
    {
        const NetMessages::Buffer ping = NetMessages::MakeMessage(17, 1);
        SendReliable(ping.data(), ping.size, true);
        m_pingTimes.push_back(IHLK_ClientHost::Get().GetSessionClock());
    }
    if (static_cast<int32_t>(m_pingTimes.size()) < kProbePings ||
        static_cast<int32_t>(m_pongTimes.size()) < kProbePings)
        return;
    m_probing = false;
    std::array<float, kProbePings> half{};
    // Replies carry no number, so the first reply is paired with the first ping and so on. Half
    // the round trip stands for one way: a ping at 10.00 answered at 10.08 gives 0.04 seconds.
    for (int32_t i = 0; i < kProbePings; ++i)
        half[static_cast<size_t>(i)] =
            (m_pongTimes[static_cast<size_t>(i)] - m_pingTimes[static_cast<size_t>(i)]) * 0.5f;
    m_latency = ProbeLatency(half);
    ClientLog("network latency : " + std::to_string(static_cast<int>(m_latency * 1000.0f)) + " ms");
    NetMessages::Buffer report = NetMessages::MakeMessage(61, 5);
    NetMessages::PutF32(report.bytes.get() + 1, m_latency);
    SendReliable(report.data(), report.size, true);
    // The clock is requested only after m_latency is set, because OnClock adds it to the time in
    // the answer.
    const NetMessages::Buffer time = NetMessages::MakeMessage(18, 13);
    SendReliable(time.data(), time.size, true);
    // Empty lists mark the round as complete; otherwise the next OnLatencyTimer could take it for
    // an unanswered one.
    m_pingTimes.clear();
    m_pongTimes.clear();
}

// Judges the round before and starts the next. If pings went out but no reply came, or the replies
// stopped short and the last is older than kProbePeriod, the latency becomes kSilentLatency. A
// completed round left both lists empty, so its measured value stays.
void BaseClient::OnLatencyTimer()
{
    const float now = IHLK_ClientHost::Get().GetSessionClock();
    if (!m_pingTimes.empty() && (m_pongTimes.empty() || (static_cast<int32_t>(m_pongTimes.size()) < kProbePings &&
                                                         now - m_pongTimes.back() > kProbePeriod)))
        m_latency = kSilentLatency;
    m_pingTimes.clear();
    m_pongTimes.clear();
    m_probeTime = 0.0f;
    m_probing = true;
}

// Each frame drives the latency rounds first, then either the handshake or play. During the
// handshake it moves from kStarted to kReadySync once the welcome has named a server, and ends the
// session when the timeout runs out; SetUpWorld makes the step to kPlaying. In play it exchanges
// speeds, lightning requests and the player's view with the host.
void BaseClient::Update(float dt)
{
    NetworkBase::Update(dt);
    if (!m_running)
        return;
    m_latencyClock += dt;
    if (m_latencyClock >= kProbePeriod)
    {
        // Subtracting the period keeps the overshoot of a long frame, so the rounds do not drift
        // later.
        m_latencyClock -= kProbePeriod;
        OnLatencyTimer();
    }
    Probe(dt);
    if (m_state == kStarted && m_serverId != 0)
        SetState(kReadySync);
    // SetState renews m_timeout, so the limit applies to each handshake state separately and not
    // to the whole join.
    if (m_state != kPlaying)
    {
        m_timeout -= dt;
        if (m_timeout > 0.0f)
            return;
        EndSession();
        m_running = false;
        return;
    }
    IMatchNetHost& host = IMatchNetHost::Get();
    // The game runs at the slower of the host's relayed speed and the speed last sent from here: 2
    // relayed and 1 sent gives 1.
    host.SetEffectiveSpeed(std::min(m_relayedSpeed, m_sentSpeed));
    host.SetOthersSpeed(m_relayedSpeed);
    if (int32_t x = 0, y = 0; host.TakeLightningRequest(x, y))
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(21, 9);
        NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(x));
        NetMessages::PutU32(message.bytes.get() + 5, static_cast<uint32_t>(y));
        SendReliable(message.data(), message.size, true);
    }
    m_viewTimer -= dt;
    if (m_viewTimer <= 0.0f)
    {
        m_viewTimer = kClientViewPeriod;
        NetworkHelper::PlayerView view;
        if (host.GetOwnView(view))
        {
            NetMessages::Buffer message = NetMessages::MakeMessage(44, 22);
            // A nonzero byte 1 tells the reader to start a new list of views, as OnView does with
            // the host's messages.
            message.bytes[1] = 1;
            NetMessages::PutF32(message.bytes.get() + 6, view.x);
            NetMessages::PutF32(message.bytes.get() + 10, view.y);
            NetMessages::PutF32(message.bytes.get() + 14, view.width);
            NetMessages::PutF32(message.bytes.get() + 18, view.height);
            NetworkHelper::Push(std::move(message), false);
        }
    }
    const float wanted = host.GetWantedSpeed();
    // Sent only on a change. NaN differs from everything, itself included, so without the finite
    // test it would be sent again every frame.
    if (wanted != m_sentSpeed && std::isfinite(wanted))
    {
        m_sentSpeed = wanted;
        NetMessages::Buffer message = NetMessages::MakeMessage(39, 5);
        NetMessages::PutF32(message.bytes.get() + 1, wanted);
        SendReliable(message.data(), message.size, true);
    }
}

// Routes one message of the host to its handler. The first byte must repeat the id, and the base
// class sees the message before the client acts on it.
void BaseClient::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    if (!data || size == 0 || data[0] != id)
        return;
    NetworkBase::Dispatch(id, data, size, sender);
    switch (id)
    {
    case 2: OnWelcome(data, size); break;
    case 5:
    case 53: RemovePeer(sender); break;
    case 6: m_hostState = ClientI32(data + 1); break;
    case 7: OnWorldCells(data, size); break;
    case 8: OnBlockNames(data, size); break;
    case 9: OnBackgroundCells(data, size); break;
    case 10: OnRegions(data, size); break;
    case 11:
    case 12: OnSpot(id, data, size); break;
    case 13: SetUpWorld(); break;
    case 14: OnWorldState(data, size); break;
    case Weather::kRecordMessage:
    case Weather::kCellMessage:
        // The weather reads its own records and refuses what it cannot use.
        if (Weather* weather = Weather::InstanceIfExists())
        {
            ClientQuiet quiet;
            if (id == Weather::kRecordMessage)
                weather->ApplyRecordMessage(data, size);
            else
                weather->ApplyCellMessage(data, size);
        }
        break;
    case 17:
        // Replies beyond the cap are ignored, so the list cannot grow without limit between two
        // rounds.
        if (m_pongTimes.size() < kClientMaxListed)
            m_pongTimes.push_back(IHLK_ClientHost::Get().GetSessionClock());
        break;
    case 18: OnClock(data, size); break;
    case 19:
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        {
            const int32_t index = ClientI32(data + 1);
            if (index >= 0 &&
                static_cast<int64_t>(index) < static_cast<int64_t>(world->GetWidth()) * world->GetHeight())
            {
                ClientQuiet quiet;
                world->SetCellWater(index, ClientI32(data + 5));
            }
        }
        break;
    case 20:
        if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        {
            ClientQuiet quiet;
            world->ApplyWaterEffect(data, size);
        }
        break;
    case 22:
    case 23:
    case 26: ApplyCommon(id, data, size, sender); break;
    case 39:
        // A speed that is NaN, infinite or negative leaves the previous one in force, since Update
        // feeds this value straight into the game's speed.
        if (const float speed = NetMessages::GetF32(data + 1); std::isfinite(speed) && speed >= 0.0f)
            m_relayedSpeed = speed;
        break;
    case 44: OnView(data, size); break;
    case 45:
        if (NetworkHelper::Colour colour; M::ReadOwnColour(data, size, colour))
            m_ownColour = colour;
        break;
    case 47: OnPlayerLeft(data, size); break;
    case 48: OnCellRecord(data, size); break;
    case 59: OnLevelValues(data, size); break;
    default: break;
    }
}

// Accepts the host's answer to the join: its id at byte 1, the player's slot at 9 and the shared
// random value at 13. Slots run from 0 to 15, so 16 is refused. A refused welcome changes nothing,
// and the client stays in its state until the timeout.
void BaseClient::OnWelcome(const uint8_t* data, uint32_t size)
{
    (void)size;
    const uint64_t host = NetMessages::GetU64(data + 1);
    const int32_t slot = ClientI32(data + 9);
    // The lobby's host answers for itself; it cannot hand the match on to another id.
    if (host != m_expectedHost || slot < 0 || slot >= kClientMaxSlots)
        return;
    SetServer(host);
    m_localSlot = slot;
    m_sharedRandom = ClientI32(data + 13);
    if (Lobby* lobby = Lobby::Instance())
        lobby->SetSharedRandom(m_sharedRandom);
}

void BaseClient::OnWorldCells(const uint8_t* data, uint32_t size)
{
    // Each cell goes from the packet straight into its place.
    if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        M::ReadAndApplyWorldCells(*world, data, size, m_blockRemap);
}

// Works on the same m_blockRemap that OnWorldCells passes along when it reads cells, so a cell
// packet is read with the table as it stands at that moment.
void BaseClient::OnBlockNames(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::BlockNamesMsg msg;
    if (world && M::ReadBlockNames(data, size, msg))
        M::ApplyBlockNames(*world, msg, m_blockRemap, kMaxRemap);
}

void BaseClient::OnBackgroundCells(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::BackgroundCellsMsg msg;
    if (!world || !M::ReadBackgroundCells(data, size, msg))
        return;
    // The first and last cells are tested before anything is written, so a run reaching past the
    // world is refused whole: first 100 with count 50 needs cells 100 and 149.
    if (!world->BackgroundAt(msg.first) || !world->BackgroundAt(msg.first + msg.count - 1))
        return;
    for (int32_t i = 0; i < msg.count; ++i)
        if (BackgroundCell* cell = world->BackgroundAt(msg.first + i))
            *cell = msg.cells[static_cast<size_t>(i)];
}

void BaseClient::OnRegions(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::RegionsMsg msg;
    if (!world || !M::ReadRegions(data, size, msg))
        return;
    for (int32_t i = 0; i < msg.count; ++i)
    {
        const M::Region& r = msg.regions[static_cast<size_t>(i)];
        // The box from its two corners, whichever way round they came.
        world->AddBackgroundRegion(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                                   std::max(r.top, r.bottom), r.background);
    }
}

// Reads both spot messages. They share the cell at bytes 1 and 5, but only message 11 carries a
// value and an effect, which moves its two flag bytes to 17 and 18; in message 12 they follow at 9
// and 10.
void BaseClient::OnSpot(uint8_t id, const uint8_t* data, uint32_t size)
{
    (void)size;
    MatchSpot spot;
    spot.x = ClientI32(data + 1);
    spot.y = ClientI32(data + 5);
    if (id == 11)
    {
        spot.value = ClientI32(data + 9);
        spot.effect = ClientI32(data + 13);
        spot.active = data[17];
        spot.extra = data[18];
        IMatchNetHost::Get().AddSpot(spot);
        return;
    }
    spot.active = data[9];
    spot.extra = data[10];
    IMatchNetHost::Get().AddSecondSpot(spot);
}

void BaseClient::OnWorldState(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    M::WorldStateMsg msg;
    if (!world || !M::ReadWorldState(data, size, msg))
        return;
    // The own start cell (15-22) is the home cell.
    world->SetWorldState(msg.dayPhase, msg.dayTime, msg.landTop, msg.shopX, msg.shopY, msg.homeX, msg.homeY);
    // Four start cells of 8 bytes each follow from byte 15, so the last has x at 39 and y at 43. A
    // place holding InvalidCellPosition is unused and is skipped.
    for (int32_t i = 0; i < 4; ++i)
    {
        const int32_t x = ClientI32(data + 15 + 8 * i);
        const int32_t y = ClientI32(data + 19 + 8 * i);
        if (x == InvalidCellPosition.x && y == InvalidCellPosition.y)
            continue;
        IMatchNetHost::Get().AddStartCell(x, y);
    }
}

// The times were right when the host sent them, so the one-way latency is added to both: a clock
// of 100.00 with 0.04 measured is set to 100.04.
void BaseClient::OnClock(const uint8_t* data, uint32_t size)
{
    M::ClockMsg msg;
    if (!M::ReadClock(data, size, msg))
        return;
    IHLK_ClientHost::Get().SetSessionClock(msg.clock + m_latency);
    if (IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld())
        world->SetDayClock(msg.dayTime + m_latency, msg.dayPhase);
}

void BaseClient::OnView(const uint8_t* data, uint32_t size)
{
    NetworkHelper::PlayerView view;
    if (!M::ReadPlayerView(data, size, view))
        return;
    std::vector<NetworkHelper::PlayerView>& views = NetworkHelper::GetPlayerViews();
    // A nonzero byte 1 opens a new set of views and drops the old one; messages with 0 add to it,
    // up to the cap.
    if (data[1] != 0)
        views.clear();
    if (views.size() < kClientMaxListed)
        views.push_back(view);
}

void BaseClient::OnPlayerLeft(const uint8_t* data, uint32_t size)
{
    (void)size;
    const int32_t slot = ClientI32(data + 1);
    EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!registry)
        return;
    // A copy of the list, because Remove may change the registry's own list while the loop runs.
    const std::vector<IEnemyBase*> objects = registry->GetActive();
    for (IEnemyBase* object : objects)
    {
        if (!object || object->GetOwnerPlayerIndex() != slot)
            continue;
        const GameObject* owner = object->GetGameObject();
        const BaseIdentifierItem* identity = owner ? owner->GetIdentity() : nullptr;
        // Of the leaving player's objects, only those whose identity has a nonzero flag are
        // removed; objects without an identity stay.
        if (identity && identity->GetFlag() != 0)
            object->Remove();
    }
}

void BaseClient::OnCellRecord(const uint8_t* data, uint32_t size)
{
    (void)size;
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    const int32_t x = ClientI32(data + 1);
    const int32_t y = ClientI32(data + 5);
    // The cell must lie in the world before the match host gets its four values.
    if (!world || x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight())
        return;
    IMatchNetHost::Get().AddCellRecord(
        x, y, {ClientI32(data + 9), ClientI32(data + 13), ClientI32(data + 17), ClientI32(data + 21)});
}

void BaseClient::OnLevelValues(const uint8_t* data, uint32_t size)
{
    // The count is held to the records the level has, the message's fifty places and its length.
    const int32_t count = ClientI32(data + 1);
    // Values that fit after the 5 leading bytes: a message of 25 bytes has room for 5, and a count
    // of 6 refuses it whole. The signed 64-bit size keeps a message shorter than 5 bytes from
    // wrapping to a huge number.
    const int64_t room = (static_cast<int64_t>(size) - 5) / 4;
    if (count < 0 || count > kLevelValuesPerMessage || count > room)
        return;
    IMatchNetHost& host = IMatchNetHost::Get();
    const int32_t records = std::min(count, host.GetLevelRecordCount());
    for (int32_t i = 0; i < records; ++i)
        host.SetLevelRecordValue(i, ClientI32(data + 5 + 4 * i));
}

void BaseClient::SetUpWorld()
{
    // A second message 13 during play must not set up the world again.
    if (m_state == kPlaying)
        return;
    {
        // The scope ends before SetState, so the switch is back as it was when the state message
        // goes out.
        ClientQuiet quiet;
        IMatchNetHost::Get().SetUpMatchWorld(m_opponentName);
    }
    MatchLaunchedFlag = true;
    // Comes last, so the host hears of kPlaying only after the world is set up; it also ends the
    // handshake timeout in Update.
    SetState(kPlaying);
}
