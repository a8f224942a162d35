// The older network layer's matchmaking lobby.
// Stand-in: created and destroyed by its owners, with its dismissed mark, world-owner flag,
// connection state (4 while the match runs), the switch that disables the older layer and a
// record of the searches, creations, joins and updates asked of it; matchmaking through the store
// client comes with the multiplayer layer.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class Lobby : public IInstanceManual<Lobby>
{
public:
    static constexpr int32_t kStateInGame = 4;

    static Lobby* CreateInstance();
    static void DestroyInstance() { delete Instance(); }
    static void RequestRelease() { s_releaseRequested = true; }
    static bool IsReleaseRequested() { return s_releaseRequested; }
    static void ClearReleaseRequest() { s_releaseRequested = false; }
    // The older layer switched off as a whole.
    static bool IsLayerDisabled() { return s_disabled; }
    static void SetLayerDisabled(bool disabled) { s_disabled = disabled; }

    void Search() { ++m_searches; }
    void Create() { ++m_creations; }
    void Join(uint64_t lobbyId) { m_joinedLobby = lobbyId; }
    void Update(float dt);
    bool CanRelease() const { return true; }

    bool IsDismissed() const { return m_dismissed; }
    void SetDismissed(bool dismissed) { m_dismissed = dismissed; }
    bool IsWorldOwner() const { return m_worldOwner; }
    void SetWorldOwner(bool owner) { m_worldOwner = owner; }
    int32_t GetConnectionState() const { return m_connectionState; }
    void SetConnectionState(int32_t state) { m_connectionState = state; }
    // The lobby waits for its players (its waiting room).
    bool IsWaitingRoom() const { return m_waitingRoom; }
    void SetWaitingRoom(bool waiting) { m_waitingRoom = waiting; }

    // The requests of the running game's windows: a named command ("start_game", "retry",
    // "return_to_home"), the end of the match, and opening its game with the chosen settings.
    void SendCommand(const char* name) { m_lastCommand = name; }
    const std::string& GetLastCommand() const { return m_lastCommand; }
    void EndMatch() { ++m_matchEnds; }
    // Seconds until the lobby ends the finished match by itself; -1 for none.
    void SetEndCountdown(float seconds) { m_endCountdown = seconds; }
    float GetEndCountdown() const { return m_endCountdown; }
    int GetMatchEnds() const { return m_matchEnds; }
    void SetGameMode(int32_t mode) { m_gameMode = mode; }
    int32_t GetGameMode() const { return m_gameMode; }
    void SetThirdOption(bool on) { m_thirdOption = on; }
    bool GetThirdOption() const { return m_thirdOption; }
    void OpenGame() { ++m_gameOpenings; }
    int GetGameOpenings() const { return m_gameOpenings; }

    int GetSearches() const { return m_searches; }
    int GetCreations() const { return m_creations; }
    uint64_t GetJoinedLobby() const { return m_joinedLobby; }
    int GetUpdates() const { return m_updates; }

    // The gifts of a biome level: resource indices queued one unit each, sent together when the
    // inventory window closes. Stand-in: the sending is recorded (the batches sent) until the
    // multiplayer layer delivers them to the other players.
    void AddGift(int32_t resource) { m_gifts.push_back(resource); }
    void SendGifts()
    {
        if (m_gifts.empty())
            return;
        m_sentGifts.push_back(m_gifts);
        m_gifts.clear();
    }
    const std::vector<int32_t>& GetQueuedGifts() const { return m_gifts; }
    const std::vector<std::vector<int32_t>>& GetSentGifts() const { return m_sentGifts; }
    // A lobby exists and the older layer is not switched off.
    static bool IsActive() { return Instance() && !s_disabled; }

private:
    Lobby() = default;

    static inline bool s_releaseRequested = false;
    static inline bool s_disabled = false;
    bool m_dismissed = false;
    bool m_worldOwner = false;
    int32_t m_connectionState = 0;
    bool m_waitingRoom = false;
    int m_searches = 0;
    int m_creations = 0;
    uint64_t m_joinedLobby = 0;
    std::vector<int32_t> m_gifts;
    std::vector<std::vector<int32_t>> m_sentGifts;
    int m_updates = 0;
    std::string m_lastCommand;
    int m_matchEnds = 0;
    float m_endCountdown = -1.0f;
    int32_t m_gameMode = 0;
    bool m_thirdOption = false;
    int m_gameOpenings = 0;
};
