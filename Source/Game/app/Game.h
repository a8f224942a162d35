// The running game.
// Stand-in: only the network mode that creature creation asks about and the world clock that
// timers read; loading, the frame (which advances the clock), the dialogs, saving and the game's
// other state come with the running game.
#pragma once

#include "Source/Game/objects/WorldClock.h"
#include "core/Singleton.h"

#include <cstdint>

class Game : public IInstance<Game>
{
public:
    // 0 alone, 1 a game of the older network layer, 2 a game of the second network layer.
    int32_t GetNetworkMode() const { return m_networkMode; }
    void SetNetworkMode(int32_t mode) { m_networkMode = mode; }

    // True in a game of the second network layer. (A game of the older layer counts while its
    // lobby is in game; that lobby does not exist yet.)
    bool IsNetworkGame() const { return m_networkMode == 2; }

private:
    int32_t m_networkMode = 0;
};
