// The second network layer's client: its states, the per-frame step, timeouts, the latency
// probe, the statistics and the sending of the frame's messages.
#include "Source/Game/net/HLK_Client.h"

#include "Source/Game/net/HLK_ClientLink.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Container.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/NetNotifyFlag.h"
#include "core/Utf8.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engTimerManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
void ClientLog(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }
} // namespace

// The hook is a static function that asks Running() at each call, so it can be installed before a
// client exists and answers false until there is a live one.
void HLK_Client::InstallStoreHooks() { StoreAchievements::SetCreativeGameHook(&HLK_Client::IsCreativeGame); }

// The new object is not stored here: constructing it is what makes Instance() answer, so a second
// call returns the same client and makes nothing.
HLK_Client* HLK_Client::CreateInstance()
{
    if (!Instance())
    {
        ClientLog("Create instance of HLK_ClientLink");
        new HLK_ClientLink();
    }
    return Instance();
}

void HLK_Client::DestroyInstance() { delete Instance(); }

bool HLK_Client::IsCreativeGame()
{
    const HLK_Client* client = Running();
    return client && client->m_settings.gameType == 1;
}

// Publishes the client to NetworkHelper by its flags, a pointer to its own queue and two
// callbacks. The destructor takes each of these back, so anything added here needs its counterpart
// there.
HLK_Client::HLK_Client()
{
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetHlkClientPlaying(false);
    NetworkHelper::SetHlkClientQueue(&m_queue);
    // The reader captures nothing and looks the client up on every call. It uses Instance(), so a
    // closed client still reports its connection, while the statistics sink below uses Running()
    // and drops what arrives after Close.
    NetworkHelper::SetHlkConnectionReader([]() -> int32_t {
        const HLK_Client* client = Instance();
        return client ? client->GetConnectionStatus() : HLK_Connection::kNone;
    });
    NetworkHelper::SetClientStatisticSink([](int32_t index, float amount) {
        if (HLK_Client* client = Running())
            client->AddStatistic(index, amount);
    });
    RegisterEvents();
    // The hash exists before any lobby is written, listed or checked.
    HLK_Lobby::ComputeDataHash();
    // The timer holds a raw pointer to this client, so the destructor removes it under the same
    // name hash.
    engTimerManager::Instance()->StartTimer(
        new engCallMethodTimer<HLK_Client>(HashString(kLatencyTimer), this, &HLK_Client::OnLatencyTimer),
        kLatencyPeriod, -1, true);
}

// The leave message is sent first, while the server id still stands. It is written out here and
// not left to Disconnect, which would also change the state, show the banner and raise the failure
// event.
HLK_Client::~HLK_Client()
{
    if (m_connection != HLK_Connection::kNone && m_serverId != 0)
    {
        SendToServer(HLK_ClientMessages::Bare(HLK_MessageId::kLeave), Store::kSendUnreliable);
        m_connection = HLK_Connection::kNone;
        ClientLog("Disconnect from server.");
    }
    if (m_localServer)
        HLK_Server::DestroyInstance();
    HLK_Lobby::DestroyInstance();
    // The pointer is compared with the current instance before use because the browser can be
    // deleted elsewhere. Only a browser that is still the one this client took is destroyed.
    if (m_browser && m_browser == HLK_ServerBrowser::Instance())
        HLK_ServerBrowser::DestroyInstance();
    m_browser = nullptr;
    ClientLog("Remove instance of HLK_Client");
    RemoveGlobalEventListeners(this);
    engTimerManager::Instance()->Remove(HashString(kLatencyTimer));
    // The queue is a member of this object, so the pointer to it has to be withdrawn before the
    // members are destroyed.
    NetworkHelper::SetHlkClientQueue(nullptr);
    NetworkHelper::SetHlkConnectionReader(nullptr);
    NetworkHelper::SetClientStatisticSink(nullptr);
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetHlkClientPlaying(false);
    NetworkHelper::SetHlkClientColor(NetworkHelper::kWhite);
    // Alone again: this machine's player takes part in no networked game.
    if (m_slotGranted)
        NetworkHelper::SetLocalPlayerIndex(-1);
}

// Two paths start from these events. Hosting goes from the new-server request to the lobby notice
// and then to the server start in UpdateByState; joining goes from the joined lobby straight to
// Connect. The owner given with each listener is what RemoveGlobalEventListeners(this) uses in the
// destructor.
void HLK_Client::RegisterEvents()
{
    AddGlobalEventListener(HashString("Hearthlink_StartNewServer"),
                           {new Container<HLK_Client, void(ServerInfo)>(this, &HLK_Client::OnStartNewServer), this});
    AddGlobalEventListener(HashString("Hearthlink_ServerLobbyCreated"),
                           {new Container<HLK_Client, void()>(this, &HLK_Client::OnServerLobbyCreated), this});
    AddGlobalEventListener(HashString("Hearthlink_ClientJoinedLobby"),
                           {new Container<HLK_Client, void(uint64_t)>(this, &HLK_Client::OnClientJoinedLobby), this});
    AddGlobalEventListener(HashString("FiveSecondsTicker"),
                           {new Container<HLK_Client, void()>(this, &HLK_Client::OnFiveSeconds), this});
    AddGlobalEventListener(HashString("MinuteTicker"),
                           {new Container<HLK_Client, void()>(this, &HLK_Client::OnMinute), this});
}

void HLK_Client::Init()
{
    m_localServer = false;
    SetHostApplies(false);
    m_browser = HLK_ServerBrowser::CreateInstance();
}

HLK_ServerBrowser& HLK_Client::GetServerBrowser()
{
    if (!m_browser || m_browser != HLK_ServerBrowser::Instance())
        m_browser = HLK_ServerBrowser::CreateInstance();
    return *m_browser;
}

// Drops the message silently when there is no server id or no buffer, which lets SetState and the
// tickers call it in any state without a check of their own.
void HLK_Client::SendToServer(const NetMessages::Buffer& message, int32_t sendType)
{
    if (m_serverId == 0 || !message.bytes)
        return;
    SendP2PMessage(m_serverId, message.data(), message.size, sendType);
}

// The order within a frame matters: the local server steps before the client reads, so what it
// sends can be read in the same frame. The state is acted on after reading, so a change to playing
// brought by a packet starts the sending at once.
void HLK_Client::Update(float dt)
{
    m_lastUpdateTime = dt;
    ++m_updates;
    if (m_browser && m_browser == HLK_ServerBrowser::Instance())
        m_browser->Update(dt);
    NetNotifyFlag = true;
    // The hosting machine's server runs first, from the client's own step.
    if (HLK_Server* server = m_localServer ? HLK_Server::Running() : nullptr)
        server->Update(dt);
    // Set a second time so that the receive loop starts with the flag true, whatever the server's
    // step left in it.
    NetNotifyFlag = true;
    ReceiveLoop();
    if (!m_localServer)
        MeasureLatency(dt);
    UpdateByState();
    if (m_state == HLK_ClientState::kPlaying)
        SendQueued(dt);
}

// Each call runs one case, so a chain of states takes several frames: a failure, for example, is
// seen as kConnectionFailure for one step and becomes idle in the next.
void HLK_Client::UpdateByState()
{
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    switch (m_state)
    {
    case HLK_ClientState::kUnknown: SetState(HLK_ClientState::kIdle); break;
    // Connect leaves the idle state, so the greeting is not repeated each frame. Shutdown clears
    // m_localServer, which keeps a failed host from joining its own server again from here.
    case HLK_ClientState::kIdle:
        // The host's own server, once logged on, is joined like any other.
        if (m_localServer && Store::GameServer::IsLoggedOn())
            Connect(Store::GameServer::GetServerId(), false);
        break;
    case HLK_ClientState::kStartingServer:
        if (m_hasLobby && !m_localServer)
        {
            // The server starts its store game server; once logged on, the idle state joins it.
            HLK_HostSettings settings;
            settings.params = m_settings;
            settings.name = m_hostedSettings.serverName.empty() ? std::string(HLK_Server::kDefaultName)
                                                                : std::string(m_hostedSettings.serverName);
            settings.password = m_hostedSettings.password;
            HLK_Lobby* lobby = HLK_Lobby::Instance();
            // Keeps the earlier m_joinedLobby when the lobby has no id yet, and the server is then
            // given that value.
            if (lobby && lobby->GetLobbyId() != 0)
                m_joinedLobby = lobby->GetLobbyId();
            HLK_Server* server = HLK_Server::CreateInstance();
            server->Init(settings);
            server->SetLobbyId(m_joinedLobby);
            // A game that ended takes no more players.
            if (lobby && server->IsEndGame())
                lobby->SetEnabled(false);
            // From the next frame this makes Update run the server's step and lets the idle case
            // wait for its logon. Set before the server existed, it would also have made the test
            // above skip the start.
            SetLocalServer(true);
        }
        SetState(HLK_ClientState::kIdle);
        break;
    case HLK_ClientState::kConnecting:
        // SetState stamped m_connectStart on entry. With a start at 100 s, the client still waits
        // at 160 s and gives up just after it.
        if (host.GetEngineTime() - m_connectStart > kHandshakeTimeout)
        {
            ClientLog("Game server connection failure.");
            // Shutdown must come before the failure state: it goes through Disconnect, which sets
            // idle and would otherwise overwrite the failure before the next step could announce
            // it.
            Shutdown();
            SetState(HLK_ClientState::kConnectionFailure);
        }
        break;
    case HLK_ClientState::kConnectionFailure:
        // The state becomes idle before the event is raised, so a listener that starts a new
        // connection does not have its state overwritten afterwards.
        SetState(HLK_ClientState::kIdle);
        SendGlobalEvent(EventName("Hearthlink_ConnectionFailure"));
        break;
    case HLK_ClientState::kConnected:
        if (host.GetEngineTime() - m_joinedTime > kWorldTimeout)
        {
            ClientLog("No world data from server.");
            ClientLog("Game server connection failure.");
            Shutdown();
            SetState(HLK_ClientState::kConnectionFailure);
        }
        break;
    default: break;
    }
}

// The server id is set before SetState because SetState itself sends the new state to that server.
// SetState also starts the handshake clock.
void HLK_Client::Connect(uint64_t serverId, bool skipPassword)
{
    ClientLog("Client initiate connection... " + std::to_string(serverId));
    m_skipPassword = skipPassword;
    m_serverId = serverId;
    SetState(HLK_ClientState::kConnecting);
    SendToServer(HLK_ClientMessages::Bare(HLK_MessageId::kHello), Store::kSendReliable);
}

// The id is cleared last, since both the state message and the leave message still need it.
// Resetting m_connection makes a second call quiet: no further leave message, banner or event.
void HLK_Client::Disconnect()
{
    SetState(HLK_ClientState::kIdle);
    if (m_connection != HLK_Connection::kNone)
    {
        SendToServer(HLK_ClientMessages::Bare(HLK_MessageId::kLeave), Store::kSendUnreliable);
        m_connection = HLK_Connection::kNone;
        ClientLog("Disconnect from server.");
        IHLK_ClientHost::Get().ShowBanner(IHLK_ClientHost::Get().Localize("server_lost"));
        SendGlobalEvent(EventName("Hearthlink_ConnectionFailure"));
    }
    m_serverId = 0;
}

// Sends no leave message. The state changes before the id is cleared, so the state message is
// still addressed, and the next UpdateByState raises the failure event and returns to idle.
void HLK_Client::ResetConnection()
{
    m_connection = HLK_Connection::kNone;
    SetState(HLK_ClientState::kConnectionFailure);
    m_serverId = 0;
}

// Replaces any lobby object held so far. No server is greeted yet: that happens when the
// joined-lobby event brings the server's id to OnClientJoinedLobby.
void HLK_Client::JoinLobby(uint64_t lobbyId, bool skipPassword)
{
    m_skipPassword = skipPassword;
    m_joinedLobby = lobbyId;
    m_hasLobby = true;
    HLK_Lobby::DestroyInstance();
    HLK_Lobby::CreateInstance()->Join(lobbyId);
}

// The client leaves first, while a local server can still be told, then the server object goes,
// and then its store logon. Clearing the flags afterwards stops Update and the idle case from
// using a server that is gone.
void HLK_Client::Shutdown()
{
    Disconnect();
    if (m_localServer)
    {
        HLK_Server::DestroyInstance();
        Store::GameServer::LogOff();
    }
    m_localServer = false;
    SetHostApplies(false);
    m_hasLobby = false;
    HLK_Lobby::DestroyInstance();
}

// Neither disconnects nor deletes. The object stays reachable through Instance(), while Running()
// answers null from now on.
void HLK_Client::Close()
{
    m_closed = true;
    NetworkHelper::SetHlkClientShuttingDown(true);
}

void HLK_Client::SetLocalServer(bool has)
{
    m_localServer = has;
    SetHostApplies(has);
}

// Since a repeated state returns early, the start times mark the entry into a state and are not
// moved by later calls with the same one.
void HLK_Client::SetState(int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    NetworkHelper::SetHlkClientPlaying(state == HLK_ClientState::kPlaying);
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    if (state == HLK_ClientState::kConnecting)
        m_connectStart = host.GetEngineTime();
    else if (state == HLK_ClientState::kConnected)
        m_joinedTime = host.GetEngineTime();
    else if (state == HLK_ClientState::kPlaying)
    {
        // Each entry into playing counts its play time from 0, so every game played gets its own
        // recent-game entry.
        m_playTime = 0.0f;
        m_recentRecorded = false;
        if (!m_playerSaveFound)
            host.ShowTutorial("begin_hlk");
        SendGlobalEvent(EventName("OnGameStart"));
    }
    // Goes nowhere while there is no server id, as in the very first change from unknown to idle.
    SendToServer(HLK_ClientMessages::ClientState(state), Store::kSendReliable);
    ClientLog(std::string("   ---client state: ") + HLK_ClientState::Name(state));
}

void HLK_Client::OnJoinResult(bool accepted, int32_t slot)
{
    if (!accepted)
    {
        ClientLog("Connection failure.");
        ClientLog("Multiplayer authentication failed");
        SetState(HLK_ClientState::kConnectionFailure);
        Disconnect();
        return;
    }
    // A repeated grant of the same slot changes nothing.
    if (m_connection == HLK_Connection::kJoined && slot == m_ownSlot)
        return;
    m_ownSlot = slot;
    // The mask keeps the index between 0 and 15: slot 17 takes colour 1. m_ownSlot keeps the value
    // as granted.
    m_ownColour = NetworkHelper::kPlayerColours[static_cast<size_t>(slot & 15)];
    NetworkHelper::SetHlkClientColor(m_ownColour);
    NetworkHelper::SetLocalPlayerIndex(slot);
    m_slotGranted = true;
    m_connection = HLK_Connection::kJoined;
    // Entering this state starts the 90-second wait for the world.
    SetState(HLK_ClientState::kConnected);
    UpdateRichPresence();
    IHLK_ClientHost::Get().StartNetworkWorld();
    // Sent after StartNetworkWorld has returned, so an answer to it cannot be handled before that
    // call is done.
    SendToServer(HLK_ClientMessages::Bare(HLK_MessageId::kReady), Store::kSendReliable);
    SendGlobalEvent(EventName("Hearthlink_ClientConnected"));
}

void HLK_Client::OnServerLost()
{
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    const std::u16string text = host.Localize("server_lost");
    host.AddChatLine(text, u"");
    host.ShowBanner(text);
    ResetConnection();
}

// The delay holds back only the first ping, because m_probeTime is not reset between pings; after
// it, one goes per call. With frames of 0.016 s the second call reaches 0.032 s and sends the
// first ping, and the sixth call sends the fifth.
void HLK_Client::MeasureLatency(float dt)
{
    if (!m_probeActive)
        return;
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    m_probeTime += dt;
    if (m_probeTime > kProbeDelay && m_pingSent.size() < static_cast<size_t>(kProbePings))
    {
        SendToServer(HLK_ClientMessages::Bare(HLK_MessageId::kPing), Store::kSendReliable);
        m_pingSent.push_back(host.GetSessionClock());
    }
    if (m_pingSent.size() == static_cast<size_t>(kProbePings) &&
        m_pingAnswered.size() >= static_cast<size_t>(kProbePings))
        FinishProbe();
}

// Pairs the n-th answer with the n-th ping, which relies on the reliable sends keeping their
// order, and takes half the round trip. Both lists must hold at least kProbePings entries;
// MeasureLatency checks this.
void HLK_Client::FinishProbe()
{
    m_probeActive = false;
    std::array<float, kProbePings> samples{};
    for (int i = 0; i < kProbePings; ++i)
        samples[static_cast<size_t>(i)] =
            (m_pingAnswered[static_cast<size_t>(i)] - m_pingSent[static_cast<size_t>(i)]) * 0.5f;
    std::sort(samples.begin(), samples.end());
    double sum = 0.0;
    double squares = 0.0;
    for (float sample : samples)
    {
        sum += sample;
        squares += static_cast<double>(sample) * sample;
    }
    const double n = kProbePings;
    const double mean = sum / n;
    // Rounding can make the variance of equal samples a hair below 0.
    const double deviation = std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1.0)));
    double kept = 0.0;
    int keptCount = 0;
    // Averages only the samples within one standard deviation of the mean. Samples of 20, 20, 20,
    // 20 and 100 ms have mean 36 and deviation about 35.8, so 100 lies above 71.8 and is dropped,
    // and the latency becomes 20 ms.
    for (float sample : samples)
        if (sample >= mean - deviation && sample <= mean + deviation)
        {
            kept += sample;
            ++keptCount;
        }
    // Rounding can leave no sample inside the range when the deviation is close to 0. The old
    // latency then stays, no clock is requested, and the next timer step clears the lists.
    if (keptCount > 0)
    {
        m_latency = static_cast<float>(kept / keptCount);
        ClientLog("network latency : " + std::to_string(static_cast<int>(m_latency * 1000.0f)) + " ms");
        SendToServer(HLK_ClientMessages::ClockRequest(), Store::kSendReliable);
        m_pingSent.clear();
        m_pingAnswered.clear();
    }
}

// Judges the previous probe, then starts a new one. The host's latency is fixed at 0 and it never
// probes.
void HLK_Client::OnLatencyTimer()
{
    if (m_state != HLK_ClientState::kPlaying)
        return;
    if (m_localServer)
    {
        m_latency = 0.0f;
        return;
    }
    const float now = IHLK_ClientHost::Get().GetSessionClock();
    // A finished probe has emptied m_pingSent and is not judged. Otherwise the server counts as
    // silent with no answer at all, or with fewer than five and the last over 5 s old: three
    // answers, the last at 100 s, give 1 s of latency at 105.5 s but leave it unchanged at 104 s.
    if (!m_pingSent.empty() && (m_pingAnswered.empty() || (m_pingAnswered.size() < static_cast<size_t>(kProbePings) &&
                                                           now - m_pingAnswered.back() > kLatencyPeriod)))
        m_latency = kSilentLatency;
    m_pingAnswered.clear();
    m_probeActive = true;
    m_probeTime = 0.0f;
    m_pingSent.clear();
}

// Amounts that are not finite are refused because one NaN would turn the whole sum of its counter
// into NaN.
void HLK_Client::AddStatistic(int32_t index, float amount)
{
    if (index >= 0 && index < kStatistics && std::isfinite(amount))
        m_statistics[static_cast<size_t>(index)] += amount;
}

// Sends what was added since the last call, not a running total, and so sets each counter back to
// 0. The exact comparison with 0 works because the reset stores exactly 0.
void HLK_Client::SendStatistics()
{
    for (int i = 0; i < kStatistics; ++i)
    {
        float& counter = m_statistics[static_cast<size_t>(i)];
        if (counter == 0.0f)
            continue;
        SendToServer(HLK_ClientMessages::Statistic(static_cast<uint8_t>(i), counter), Store::kSendReliable);
        counter = 0.0f;
    }
}

// Adds a sixtieth per minute tick, so 90 ticks make 1.5 hours. A creative game counts in addition
// to the host or guest statistic: a creative host gets both 8 and 6.
void HLK_Client::AddPlayTimeStatistics()
{
    if (m_state != HLK_ClientState::kPlaying)
        return;
    IHLK_ClientHost& host = IHLK_ClientHost::Get();
    constexpr float kMinute = 1.0f / 60.0f;
    if (m_settings.gameType == 1)
        host.AddStoreStatistic(8, "stat_ach_builder", kMinute);
    if (m_localServer)
        host.AddStoreStatistic(6, "stat_ach_world_keeper", kMinute);
    else
        host.AddStoreStatistic(11, "stat_ach_fortress_keeper", kMinute);
}

void HLK_Client::OnFiveSeconds() { SendStatistics(); }
void HLK_Client::OnMinute() { AddPlayTimeStatistics(); }

// Only the lobby is made here. The settings are stored first because the server start in
// UpdateByState builds its own copy from m_settings, and it requires m_hasLobby.
void HLK_Client::OnStartNewServer(ServerInfo settings)
{
    SetServerInfo(settings);
    m_hasLobby = true;
    // The store lobby of the hosted game; once made it answers "Hearthlink_ServerLobbyCreated".
    HLK_HostSettings hosted;
    hosted.params = settings;
    hosted.name = m_hostedSettings.serverName.empty() ? std::string(HLK_Server::kDefaultName)
                                                      : std::string(m_hostedSettings.serverName);
    hosted.password = m_hostedSettings.password;
    HLK_Lobby::DestroyInstance();
    HLK_Lobby::CreateInstance()->Create(hosted);
}

void HLK_Client::OnServerLobbyCreated()
{
    // The server starts once; a second notice of the lobby finds it running.
    if (!m_localServer)
        SetState(HLK_ClientState::kStartingServer);
}

void HLK_Client::OnClientJoinedLobby(uint64_t serverId) { Connect(serverId, false); }

void HLK_Client::SetServerInfo(const ServerInfo& settings)
{
    m_settings = settings;
    // Both conditions are needed: the unlimited byte has no effect in a game whose type is not 1.
    GameSession::SetUnlimitedResources(settings.gameType == 1 && settings.unlimitedResources != 0);
    GameSession::SetHlkColonyLimits(
        GameSession::ColonyLimits{settings.maxDwarfs, settings.respawnTime, settings.personalResources});
}

void HLK_Client::EnterRecentGame()
{
    m_recentRecorded = true;
    IHLK_ClientHost::Get().EnterRecentGame(m_settings.RecentGameKey());
}

// Runs only while playing. The queued messages go before the world's batches, and the player's
// view goes last.
void HLK_Client::SendQueued(float dt)
{
    m_playTime += dt;
    if (!m_recentRecorded && m_playTime >= kRecentGameTime)
        EnterRecentGame();
    if (m_serverId != 0)
    {
        // A copy of the id lets the callback work without capturing the client.
        const uint64_t server = m_serverId;
        m_queue.Drain([server](const uint8_t* data, uint32_t size, int32_t sendType) {
            SendP2PMessage(server, data, size, sendType);
        });
    }
    else
        m_queue.Clear();
    SendBatches();
    m_viewTimer -= dt;
    if (m_viewTimer <= 0.0f)
    {
        // Restarted even when the world has no view to give, so the next try comes a full period
        // later. The timer starts at 0, which sends the first view in the first playing frame.
        m_viewTimer = kViewPeriod;
        NetworkHelper::PlayerView view;
        IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
        if (world && world->GetOwnView(view))
        {
            // The world does not decide the slot: the client writes its own before sending. The
            // same view is then kept as entry 0 of the shared list.
            view.slot = m_ownSlot;
            SendToServer(HLK_ClientMessages::PlayerView(view), Store::kSendReliable);
            std::vector<NetworkHelper::PlayerView>& views = NetworkHelper::GetPlayerViews();
            if (views.empty())
                views.push_back(view);
            else
                views[0] = view;
        }
    }
}

// Takes the world's pending changes into m_batches, sends them kind by kind and clears each list.
// The member is used again next frame, so a list left uncleared would be sent twice.
void HLK_Client::SendBatches()
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world)
        return;
    // This layer sends the drops made and moved by their ids.
    m_batches.dropsById = true;
    world->TakePending(m_batches);
    // This layer's block effects go out as they start (NetworkHelper), never from the batches.
    m_batches.blockEffects.clear();
    // Each batch goes with buffering, its last message with the flush.
    auto typeOf = [](size_t i, size_t n) {
        // Of three messages the first two are buffered and the third flushes them; a single
        // message is its own last one and goes out directly.
        return i + 1 == n ? Store::kSendReliable : Store::kSendReliableWithBuffering;
    };
    auto sendRecords = [&](uint8_t id, auto& records) {
        for (size_t i = 0; i < records.size(); ++i)
        {
            // One byte more than the record, since byte 0 holds the message id.
            NetMessages::Buffer message = NetMessages::MakeMessage(id, static_cast<uint32_t>(records[i].size() + 1));
            std::copy(records[i].begin(), records[i].end(), message.bytes.get() + 1);
            SendToServer(message, typeOf(i, records.size()));
        }
        records.clear();
    };
    const auto& attacks = m_batches.blockAttacks;
    for (size_t i = 0; i < attacks.size(); ++i)
    {
        // Bytes 1-8 the attacker (the record's own copy follows), 17-24 left 0.
        NetMessages::Buffer message = NetMessages::MakeMessage(32, 49);
        // Record byte r lands at message byte r + 9. Bytes 8-15 of the record are not copied,
        // which leaves the gap, and a record of 40 bytes ends exactly at 49.
        std::copy(attacks[i].begin(), attacks[i].begin() + 8, message.bytes.get() + 1);
        std::copy(attacks[i].begin(), attacks[i].begin() + 8, message.bytes.get() + 9);
        std::copy(attacks[i].begin() + 16, attacks[i].end(), message.bytes.get() + 25);
        SendToServer(message, typeOf(i, attacks.size()));
    }
    m_batches.blockAttacks.clear();
    const auto& sounds = m_batches.sounds;
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(38, 13);
        NetMessages::PutU32(message.bytes.get() + 1, static_cast<uint32_t>(sounds[i].id));
        NetMessages::PutF32(message.bytes.get() + 5, sounds[i].x);
        NetMessages::PutF32(message.bytes.get() + 9, sounds[i].y);
        SendToServer(message, typeOf(i, sounds.size()));
    }
    m_batches.sounds.clear();
    // Counted beforehand so that the flush falls on the last change really sent. With four changes
    // of which the last was already sent, going by the list's size would leave the third one
    // buffered with nothing to flush it.
    size_t unsent = 0;
    for (const HLK_PendingBatches::CellFlags& change : m_batches.cellFlags)
        unsent += change.sent ? 0 : 1;
    size_t sent = 0;
    for (HLK_PendingBatches::CellFlags& change : m_batches.cellFlags)
    {
        if (change.sent)
            continue;
        change.sent = true;
        SendToServer(HLK_ClientMessages::CellFlags(change.x, change.y, change.flags, change.value),
                     typeOf(sent++, unsent));
    }
    m_batches.cellFlags.clear();
    // Creations go before moves, so the server learns of a drop before it is told to move it.
    sendRecords(25, m_batches.droppedCreated);
    sendRecords(24, m_batches.droppedMoved);
    sendRecords(34, m_batches.itemEntities);
}

void HLK_Client::SendChat(const std::u16string& line)
{
    // The temporary UTF-8 string lives until the end of this statement, so its pointer stays valid
    // while the message is built.
    SendToServer(HLK_ClientMessages::Chat(WideToUtf8(line).c_str(), m_ownId, static_cast<uint8_t>(m_ownSlot)),
                 Store::kSendReliable);
}

void HLK_Client::SendDwarfTargetAction(uint64_t target, uint64_t dwarf, bool start, float duration)
{
    // The message takes the dwarf before the target, the reverse of this method's parameters. Both
    // are 64-bit ids, so the compiler would not notice a swap.
    SendToServer(HLK_ClientMessages::DwarfTargetAction(dwarf, start, target, duration), Store::kSendReliable);
}

bool HLK_Client::WasPinged(uint64_t peer) const
{
    return peer != 0 && std::find(m_pinged.begin(), m_pinged.end(), peer) != m_pinged.end();
}

// Pings any peer directly and not through SendToServer, so no connection is needed. The peer is
// remembered before sending, so that WasPinged already recognises it when the answer comes.
void HLK_Client::SendPing(uint64_t peer)
{
    if (!WasPinged(peer))
    {
        // Making room first keeps the list at 256 at most. A peer pinged again keeps its old
        // place, so age counts from its first ping.
        if (m_pinged.size() >= kPingedPeers)
            m_pinged.erase(m_pinged.begin());
        m_pinged.push_back(peer);
    }
    const NetMessages::Buffer message = HLK_ClientMessages::PingRequest(IHLK_ClientHost::Get().GetEngineTime());
    SendP2PMessage(peer, message.data(), message.size, Store::kSendUnreliable);
}

// Only records the wish: no lobby or server is started. The name and password are read later by
// OnStartNewServer and again at the server start.
void HLK_Client::HostGame(const HLK_GameSettings& settings)
{
    ++m_hostedGames;
    m_hostedSettings = settings;
}

void HLK_Client::SetPlayers(std::vector<HLK_PlayerEntry> players)
{
    m_players = std::move(players);
    SendGlobalEvent(EventName(kPlayersChanged));
}

// Both lists are updated before the event goes out, so a listener does not find them in
// disagreement.
void HLK_Client::MarkInactive(uint64_t storeId)
{
    for (HLK_PlayerEntry& entry : m_players)
        if (entry.storeId == storeId)
            entry.active = false;
    for (PlayerInfo& info : m_playerInfos)
        if (info.storeId == storeId)
            info.active = false;
    SendGlobalEvent(EventName(kPlayersChanged));
}
