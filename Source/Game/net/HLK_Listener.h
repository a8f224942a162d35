// The lobby-join listener: it turns a join asked for outside the game's own windows (an accepted
// invitation, a lobby named on the command line, a friend's rich-presence join) into a join. It
// asks the store for the lobby's data, decides from the "guid" key whether the lobby is a hosted
// game of this layer or an older expedition lobby, and for a hosted game saves a running single
// game, makes the client and lets it join the lobby. An older lobby's id is left in
// PendingJoinLobbyId, which the running game hands to the expedition.
#pragma once

#include "Tarnex/libs/store/StoreMatchmaking.h"
#include "core/AutoUpdate.h"
#include "core/Singleton.h"

#include <cstdint>

class HLK_Listener : public IInstanceManual<HLK_Listener>, public AutoUpdate
{
public:
    // A new listener, which replaces (deletes) the one before.
    static HLK_Listener* CreateInstance();
    static void DestroyInstance() { delete Instance(); }
    ~HLK_Listener() override;

    // The queued join (0 for none), process-wide: the command line and the client's join requests
    // set it before or while the listener exists; the listener's next frame takes it.
    static uint64_t GetPendingLobby() { return s_queuedLobby; }
    static void SetPendingLobby(uint64_t lobby) { s_queuedLobby = lobby; }

    // Takes the queued join.
    void OnFrame(float dt) override;
    void OnGameLobbyJoinRequested(const Store::GameLobbyJoinRequested& request);
    void OnLobbyDataUpdate(const Store::LobbyDataUpdate& update);
    // Asks for the lobby's data and waits for it (a new request replaces the one waiting).
    void RequestJoin(uint64_t lobby);
    // The data of the lobby arrived: an older lobby is handed on; a hosted game is joined unless a
    // client is already in a lobby or in a session.
    void JoinRequestedLobby(uint64_t lobby);

    uint64_t GetRequestedLobby() const { return m_requested; }

private:
    HLK_Listener();

    static inline uint64_t s_queuedLobby = 0;
    Store::CallbackHandle m_joinRequests = 0;
    Store::CallbackHandle m_dataUpdates = 0;
    uint64_t m_requested = 0;
};
