// The server of the second network layer; it exists while this machine hosts.
// Stand-in: created and destroyed by its owners, with its dismissed mark and the save slot its
// game is kept in (0 until hosting chooses one); hosting, relaying, saving the players and the
// waves come with the multiplayer layer.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class HLK_Server : public IInstanceManual<HLK_Server>
{
public:
    static HLK_Server* CreateInstance()
    {
        if (!Instance())
            new HLK_Server();
        return Instance();
    }
    static void DestroyInstance() { delete Instance(); }

    bool IsDismissed() const { return m_dismissed; }
    void SetDismissed(bool dismissed) { m_dismissed = dismissed; }
    // The server's save slot (HLK_Saves::GetSlotFolder).
    int32_t GetSlot() const { return m_slot; }
    void SetSlot(int32_t slot) { m_slot = slot; }

private:
    HLK_Server() = default;
    bool m_dismissed = false;
    int32_t m_slot = 0;
};
