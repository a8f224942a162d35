// The server of the second network layer; it exists while this machine hosts.
// Stand-in: created and destroyed by its owners, with its dismissed mark, the save slot its game is
// kept in (0 until hosting chooses one) and the settings of the hosted game (difficulty, humidity,
// monster waves, whether it has a saved world) as its owner sets them; hosting, relaying, saving
// the players and the waves come with the multiplayer layer.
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
    // The hosted game's difficulty (as the slot header counts it) and humidity (0 low, 1 normal,
    // 2 high).
    int32_t GetDifficulty() const { return m_difficulty; }
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }
    int32_t GetHumidity() const { return m_humidity; }
    void SetHumidity(int32_t humidity) { m_humidity = humidity; }
    bool AreMonsterWavesEnabled() const { return m_monsterWaves; }
    void SetMonsterWavesEnabled(bool on) { m_monsterWaves = on; }
    // The server keeps a saved world to continue.
    bool HasWorld() const { return m_hasWorld; }
    void SetHasWorld(bool has) { m_hasWorld = has; }

private:
    HLK_Server() = default;
    bool m_dismissed = false;
    int32_t m_slot = 0;
    int32_t m_difficulty = 2;
    int32_t m_humidity = 1;
    bool m_monsterWaves = false;
    bool m_hasWorld = false;
};
