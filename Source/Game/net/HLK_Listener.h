// The lobby-join listener: it takes the store's requests to join a lobby (and a lobby named on
// the command line) and leaves the lobby's id for the running game to join.
// Stand-in: the pending lobby id; listening to the store client comes with the multiplayer layer.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class HLK_Listener : public IInstanceManual<HLK_Listener>
{
public:
    // The listener; made when there is none.
    static HLK_Listener* CreateInstance()
    {
        if (!Instance())
            new HLK_Listener();
        return Instance();
    }
    static void DestroyInstance() { delete Instance(); }

    // The lobby to join (0 for none), process-wide: the command line sets it before the listener
    // exists.
    static uint64_t GetPendingLobby() { return s_pendingLobby; }
    static void SetPendingLobby(uint64_t lobby) { s_pendingLobby = lobby; }

private:
    HLK_Listener() = default;
    static inline uint64_t s_pendingLobby = 0;
};
