// The server of the second network layer; it exists while this machine hosts.
// Stand-in: created and destroyed by its owners, with its dismissed mark; hosting, relaying,
// saving the players and the waves come with the multiplayer layer.
#pragma once

#include "core/Singleton.h"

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

private:
    HLK_Server() = default;
    bool m_dismissed = false;
};
