// The player's profile "saves/profile": the current slot and the values that outlive a game.
// Stand-in: the values the running game reads and writes, kept for the process; reading and
// writing the file, the bestiary, the pets and the tutorial switches come with the save slots.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class Profile : public IInstance<Profile>
{
public:
    int32_t GetCurrentSlot() const { return m_currentSlot; }
    void SetCurrentSlot(int32_t slot) { m_currentSlot = slot; }
    // The flag byte a new profile starts with.
    uint8_t GetFlagByte() const { return m_flagByte; }
    void SetFlagByte(uint8_t value) { m_flagByte = value; }
    float GetTotalPlayTime() const { return m_totalPlayTime; }
    void AddPlayTime(float seconds) { m_totalPlayTime += seconds; }
    bool GetStartMenuFlag() const { return m_startMenuFlag; }
    void SetStartMenuFlag(bool on) { m_startMenuFlag = on; }

private:
    int32_t m_currentSlot = 0;
    uint8_t m_flagByte = 1;
    float m_totalPlayTime = 0.0f;
    bool m_startMenuFlag = false;
};
