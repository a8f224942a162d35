// The running game.
// Stand-in: only the network mode that creature creation asks about, the debug switches of the
// light queries and the world clock that timers read; loading, the frame (which advances the
// clock), the dialogs, saving and the game's other state come with the running game.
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

    // Debug switches of the debug keys, off by default. Full light: every light query answers
    // white. Pointer light off: no soft light around the pointer.
    bool IsFullLight() const { return m_fullLight; }
    void SetFullLight(bool on) { m_fullLight = on; }
    bool IsPointerLightOff() const { return m_pointerLightOff; }
    void SetPointerLightOff(bool off) { m_pointerLightOff = off; }

private:
    int32_t m_networkMode = 0;
    bool m_fullLight = false;
    bool m_pointerLightOff = false;
};
