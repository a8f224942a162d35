// The older network layer's matchmaking lobby.
// Stand-in: created and destroyed by its owners, with its dismissed mark, world-owner flag,
// connection state (4 while the match runs), the switch that disables the older layer and a
// record of the searches, creations, joins and updates asked of it; matchmaking through the store
// client comes with the multiplayer layer.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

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

    int GetSearches() const { return m_searches; }
    int GetCreations() const { return m_creations; }
    uint64_t GetJoinedLobby() const { return m_joinedLobby; }
    int GetUpdates() const { return m_updates; }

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
    int m_updates = 0;
};
