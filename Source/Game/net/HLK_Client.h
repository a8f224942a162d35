// The client of the second network layer; it exists on every machine of such a game, the host's
// included.
// Stand-in: created and destroyed by its owners, with its dismissed mark, its lobby, its server
// browser and a record of the requests made of it (host, connect, disconnect, shut down, update);
// connecting, messages, the game speed from the host and the world's synchronisation come with
// the multiplayer layer. The player list is kept as the network layer hands it over (SetPlayers,
// MarkInactive); rebuilding it from the server's messages comes with that layer.
#pragma once

#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_Players.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/BaseString.h"
#include "core/Singleton.h"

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

class HLK_Client : public IInstanceManual<HLK_Client>
{
public:
    // The client; made when there is none.
    static HLK_Client* CreateInstance();
    // A creative game with unlimited resources; the session holds it (GameSession.h).
    static bool IsUnlimitedResources() { return GameSession::IsUnlimitedResources(); }
    static void SetUnlimitedResources(bool on) { GameSession::SetUnlimitedResources(on); }
    // Deletes the client when there is one.
    static void DestroyInstance();
    // A creative game of this layer (its game type 1). Stand-in: no game of this layer is played
    // yet, so none is creative.
    static bool IsCreativeGame() { return false; }
    // Gives the achievements their question whether the game is a creative one.
    static void InstallStoreHooks();
    // The release asked for by the game; the application deletes the client once it may go.
    static void RequestRelease() { s_releaseRequested = true; }
    static bool IsReleaseRequested() { return s_releaseRequested; }
    static void ClearReleaseRequest() { s_releaseRequested = false; }

    void HostGame(const HLK_GameSettings& settings);
    void Connect(uint64_t lobbyId) { m_connectedLobby = lobbyId; }
    void Disconnect() { ++m_disconnects; }
    void Shutdown()
    {
        m_shutDown = true;
        NetworkHelper::SetHlkClientShuttingDown(true);
    }
    void Update(float dt);
    // True when nothing keeps the client from being deleted.
    bool CanRelease() const { return true; }

    // The players in slot order. Every change raises the global event kPlayersChanged.
    const std::vector<HLK_PlayerEntry>& GetPlayers() const { return m_players; }
    void SetPlayers(std::vector<HLK_PlayerEntry> players);
    // The entry of the store id becomes inactive (the player disconnected); nothing when absent.
    void MarkInactive(uint64_t storeId);
    static constexpr const char* kPlayersChanged = IHlkPlayers::kPlayersChanged;
    // Sends a chat line to the server, which relays it to every player. Stand-in: recorded until
    // the messages come with the network layer.
    void SendChat(const std::u16string& line) { m_sentChat.push_back(line); }
    const std::vector<std::u16string>& GetSentChat() const { return m_sentChat; }
    // The client holds a record of the local server exactly when this machine hosts the game.
    bool HasLocalServer() const { return m_localServer; }
    void SetLocalServer(bool has) { m_localServer = has; }
    // The client exists and is not shutting down.
    static HLK_Client* Running()
    {
        HLK_Client* client = Instance();
        return client && !client->m_shutDown ? client : nullptr;
    }

    bool IsDismissed() const { return m_dismissed; }
    void SetDismissed(bool dismissed) { m_dismissed = dismissed; }
    bool HasLobby() const { return m_hasLobby; }
    void SetHasLobby(bool has) { m_hasLobby = has; }
    HLK_ServerBrowser& GetServerBrowser() { return m_browser; }

    int GetHostedGames() const { return m_hostedGames; }
    const HLK_GameSettings& GetHostedSettings() const { return m_hostedSettings; }
    uint64_t GetConnectedLobby() const { return m_connectedLobby; }
    int GetDisconnects() const { return m_disconnects; }
    bool IsShutDown() const { return m_shutDown; }
    int GetUpdates() const { return m_updates; }
    float GetLastUpdateTime() const { return m_lastUpdateTime; }

private:
    HLK_Client() = default;

    static inline bool s_releaseRequested = false;
    bool m_dismissed = false;
    bool m_hasLobby = false;
    HLK_ServerBrowser m_browser;
    int m_hostedGames = 0;
    HLK_GameSettings m_hostedSettings;
    uint64_t m_connectedLobby = 0;
    int m_disconnects = 0;
    bool m_shutDown = false;
    int m_updates = 0;
    float m_lastUpdateTime = 0.0f;
    std::vector<HLK_PlayerEntry> m_players;
    bool m_localServer = false;
    std::vector<std::u16string> m_sentChat;
};
