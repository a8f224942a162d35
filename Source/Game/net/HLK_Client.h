// The client of the second network layer; it exists on every machine of such a game, the host's
// included. It greets a server by its store id, sends the connect request, is admitted or
// refused, receives the settings, the world and the player list, keeps its latency measured,
// sends the frame's queued messages and world changes, times out when the handshake or the world
// does not come, and leaves cleanly. The transport (reading packets, the connect request with its
// ticket, the store's callbacks) is HLK_ClientLink, the only kind ever made.
// On the hosting machine the client starts the server once the lobby exists and runs the server's
// step first in its own. Hosting makes the store lobby (HLK_Lobby) from the settings; joining
// enters one, whose game server the client then greets. HostGame records the name and password
// the console or the host window asks for.
#pragma once

#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_ClientTypes.h"
#include "Source/Game/net/HLK_Common.h"
#include "Source/Game/net/HLK_Players.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/BaseString.h"
#include "core/Singleton.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a host offers: the game's name, password and options.
struct HLK_GameSettings
{
    String serverName;
    String password;
    int32_t maxPlayers = 0;
    int32_t mode = 0;
    int32_t difficulty = 0;
    int32_t options = 0;
};

class HLK_Client : public IInstanceManual<HLK_Client>, public HLK_Common
{
public:
    static constexpr float kHandshakeTimeout = 60.0f;
    static constexpr float kWorldTimeout = 90.0f;
    static constexpr float kLatencyPeriod = 5.0f;
    static constexpr int kProbePings = 5;
    static constexpr float kProbeDelay = 0.02f;
    static constexpr float kSilentLatency = 1.0f;
    static constexpr float kRecentGameTime = 120.0f;
    static constexpr size_t kRecentGames = 5;
    static constexpr int kStatistics = 7;
    static constexpr float kViewPeriod = 1.0f;
    static constexpr const char* kLatencyTimer = "latencyTimer";

    // The client (an HLK_ClientLink); made when there is none.
    static HLK_Client* CreateInstance();
    // Deletes the client when there is one.
    static void DestroyInstance();
    // A live client's game is creative (game type 1); with the unlimited-resources byte set its
    // resources are unlimited (the session answers the same while the client sets it).
    static bool IsCreativeGame();
    static bool IsUnlimitedResources() { return GameSession::IsUnlimitedResources(); }
    static void SetUnlimitedResources(bool on) { GameSession::SetUnlimitedResources(on); }
    // Gives the achievements their question whether the game is a creative one.
    static void InstallStoreHooks();
    // The release asked for by the game; the application deletes the client once it may go.
    static void RequestRelease() { s_releaseRequested = true; }
    static bool IsReleaseRequested() { return s_releaseRequested; }
    static void ClearReleaseRequest() { s_releaseRequested = false; }
    // The client exists and its closed flag is clear.
    static HLK_Client* Running()
    {
        HLK_Client* client = Instance();
        return client && !client->m_closed ? client : nullptr;
    }

    ~HLK_Client() override;

    // ---- The per-frame step and the connection ----
    virtual void Init();
    // Sets the send switch, reads the packets, measures the latency, then acts by state: the
    // timeouts of states 3 (60 s) and 6 (90 s), the sending of state 7.
    virtual void Update(float dt);
    virtual void ReceiveLoop() = 0;
    // Handles one checked packet of the server (HLK_ClientDispatch.cpp): first the messages both
    // sides apply, then the client's own.
    virtual void Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender);
    // Greets the server (message 64) and waits for the handshake (state 3).
    virtual void Connect(uint64_t serverId, bool skipPassword = false);
    // State 1; while connected, message 67, the banner and the failure event. The server id goes.
    virtual void Disconnect();
    // Connection status 0, state 4, no server.
    virtual void ResetConnection();
    // Stores the flag and enters the store lobby through a new lobby object.
    virtual void JoinLobby(uint64_t lobbyId, bool skipPassword);
    virtual void OpenInviteDialog() {}
    // Nothing when the state is the current one; otherwise the state's times, message 70 and the
    // log line.
    virtual void SetState(int32_t state);
    virtual void OnJoinResult(bool accepted, int32_t slot);
    virtual void SendConnectRequest(uint64_t serverId, bool secure, const std::vector<uint8_t>& nonce) = 0;
    // The server went away: chat line, banner, ResetConnection.
    virtual void OnServerLost();
    virtual void UpdateRichPresence() {}
    // Disconnect, then the local server and the lobby go.
    void Shutdown();
    // The closed flag: the networked session ended; the client no longer counts as live.
    void Close();
    bool IsClosed() const { return m_closed; }

    // ---- Latency, statistics, sending ----
    void MeasureLatency(float dt);
    // The latency timer's step (every 5 s).
    void OnLatencyTimer();
    // Adds to a statistics counter (0-6; others are ignored).
    void AddStatistic(int32_t index, float amount);
    // The five-second ticker: message 97 for every counter that is not 0.
    void SendStatistics();
    // The minute ticker: the play-time statistics of the store.
    void AddPlayTimeStatistics();
    // State 7, every frame: the recent-game entry, the queues, the world's batches, the view.
    void SendQueued(float dt);
    void SendChat(const std::u16string& line);
    void SendDwarfTargetAction(uint64_t target, uint64_t dwarf, bool start, float duration);
    void SendPing(uint64_t peer);
    // Whether the peer was sent a ping: its time answer is heard even though it is not the server.
    bool WasPinged(uint64_t peer) const;

    // ---- What the host window and the console ask for ----
    void HostGame(const HLK_GameSettings& settings);
    // The password typed for the game being joined; it stays in memory only.
    void SetPassword(const std::string& password) { m_password = password; }
    // True when nothing keeps the client from being deleted.
    bool CanRelease() const { return true; }

    // ---- The players ----
    // The players in slot order as the windows show them. Every change raises kPlayersChanged.
    const std::vector<HLK_PlayerEntry>& GetPlayers() const { return m_players; }
    void SetPlayers(std::vector<HLK_PlayerEntry> players);
    // The entry of the store id becomes inactive (the player disconnected); nothing when absent.
    void MarkInactive(uint64_t storeId);
    static constexpr const char* kPlayersChanged = IHlkPlayers::kPlayersChanged;
    const std::vector<PlayerInfo>& GetPlayerInfos() const { return m_playerInfos; }

    // ---- State ----
    int32_t GetState() const { return m_state; }
    int32_t GetConnectionStatus() const { return m_connection; }
    uint64_t GetServerStoreId() const { return m_serverId; }
    uint64_t GetOwnStoreId() const { return m_ownId; }
    int32_t GetOwnSlot() const { return m_ownSlot; }
    const NetworkHelper::Colour& GetOwnColour() const { return m_ownColour; }
    const ServerInfo& GetServerInfo() const { return m_settings; }
    void SetServerInfo(const ServerInfo& settings);
    bool IsPlayerSaveFound() const { return m_playerSaveFound; }
    float GetLatency() const { return m_latency; }
    bool IsProbeActive() const { return m_probeActive; }
    float GetStatistic(int32_t index) const { return index >= 0 && index < kStatistics ? m_statistics[index] : 0.0f; }
    bool IsSkipPassword() const { return m_skipPassword; }
    uint64_t GetJoinedLobby() const { return m_joinedLobby; }
    // The block remap of the world transfer: the server's block index to the local one.
    const std::vector<int32_t>& GetBlockRemap() const { return m_blockRemap; }
    NetMessages::Queue& GetQueue() { return m_queue; }

    // The client holds the local server exactly when this machine hosts the game.
    bool HasLocalServer() const { return m_localServer; }
    void SetLocalServer(bool has);
    bool IsDismissed() const { return m_closed; }
    void SetDismissed(bool dismissed) { m_closed = dismissed; }
    bool HasLobby() const { return m_hasLobby; }
    void SetHasLobby(bool has) { m_hasLobby = has; }
    // The browser the client took at its start (made again when it was deleted meanwhile).
    HLK_ServerBrowser& GetServerBrowser();
    // The name of the game joined, from its lobby.
    const std::string& GetServerName() const { return m_serverName; }
    void SetServerName(const std::string& name) { m_serverName = name; }
    int GetHostedGames() const { return m_hostedGames; }
    const HLK_GameSettings& GetHostedSettings() const { return m_hostedSettings; }
    int GetUpdates() const { return m_updates; }
    float GetLastUpdateTime() const { return m_lastUpdateTime; }
    const HLK_EndStatisticsData& GetEndStatistics() const { return m_endStatistics; }
    // The password of the joined or hosted game: sent in the hello and shown, disabled, in the
    // in-game view of the session's settings; never logged.
    const std::string& GetPassword() const { return m_password; }

protected:
    HLK_Client();
    // Sends to the server (nothing without one) with a store send type.
    void SendToServer(const NetMessages::Buffer& message, int32_t sendType);
    void SetOwnStoreId(uint64_t id) { m_ownId = id; }
    void SetConnectionStatus(int32_t status) { m_connection = status; }
    void SetServerStoreId(uint64_t id) { m_serverId = id; }
    bool IsSkipPasswordSet() const { return m_skipPassword; }

private:
    void OnStartNewServer(ServerInfo settings);
    void OnServerLobbyCreated();
    void OnClientJoinedLobby(uint64_t serverId);
    void OnFiveSeconds();
    void OnMinute();
    void RegisterEvents();
    void UpdateByState();
    void FinishProbe();
    void EnterRecentGame();
    void SendBatches();

    // The handlers of HLK_ClientDispatch.cpp.
    void OnChat(const uint8_t* data, uint32_t size);
    void OnWorldCells(const uint8_t* data, uint32_t size);
    void OnBlockNames(const uint8_t* data, uint32_t size);
    void OnBackgroundCells(const uint8_t* data, uint32_t size);
    void OnRegions(const uint8_t* data, uint32_t size);
    void OnSettings(const uint8_t* data, uint32_t size);
    void OnWorldState(const uint8_t* data, uint32_t size);
    void OnClock(const uint8_t* data, uint32_t size);
    void OnPlayerView(const uint8_t* data, uint32_t size);
    void OnPlayerLeft(const uint8_t* data, uint32_t size);
    void OnRefused(const uint8_t* data, uint32_t size);
    void OnPlayerEvent(const uint8_t* data, uint32_t size);
    void OnPlayerRecord(const uint8_t* data, uint32_t size);
    void OnWorldComplete();
    void OnPingTime(const uint8_t* data, uint32_t size, uint64_t sender);
    void OnEndStatistics(const uint8_t* data, uint32_t size);
    // Message 74: the shared warehouse's count of a resource; a negative count or an unknown
    // resource is ignored.
    void OnResourceCount(const uint8_t* data, uint32_t size);
    void OnGameEvent(const uint8_t* data, uint32_t size);
    void Announce(const std::u16string& text);
    bool HostSkips() const { return m_localServer; }

    static inline bool s_releaseRequested = false;

    NetMessages::Queue m_queue;
    int32_t m_state = HLK_ClientState::kUnknown;
    int32_t m_connection = HLK_Connection::kNone;
    bool m_localServer = false;
    bool m_hasLobby = false;
    uint64_t m_joinedLobby = 0;
    HLK_ServerBrowser* m_browser = nullptr;
    // The servers of the list pinged lately (at most kPingedPeers, the oldest dropped first).
    std::vector<uint64_t> m_pinged;
    static constexpr size_t kPingedPeers = 256;
    std::string m_serverName;
    int32_t m_ownSlot = 0;
    // A server granted a slot: the local player's index is this client's until it goes.
    bool m_slotGranted = false;
    NetworkHelper::Colour m_ownColour{0, 0, 0};
    ServerInfo m_settings;
    uint64_t m_ownId = 0;
    uint64_t m_serverId = 0;
    float m_connectStart = 0.0f;
    float m_joinedTime = 0.0f;
    std::vector<PlayerInfo> m_playerInfos;
    std::vector<HLK_PlayerEntry> m_players;
    float m_latency = 0.0f;
    std::string m_password;
    bool m_skipPassword = false;
    bool m_probeActive = false;
    float m_probeTime = 0.0f;
    std::vector<float> m_pingSent;
    std::vector<float> m_pingAnswered;
    float m_playTime = 0.0f;
    bool m_recentRecorded = false;
    std::array<float, kStatistics> m_statistics{};
    bool m_playerSaveFound = false;
    float m_viewTimer = 0.0f;
    bool m_closed = false;
    std::vector<int32_t> m_blockRemap;
    HLK_EndStatisticsData m_endStatistics;
    HLK_PendingBatches m_batches;
    int m_hostedGames = 0;
    HLK_GameSettings m_hostedSettings;
    int m_updates = 0;
    float m_lastUpdateTime = 0.0f;
};
