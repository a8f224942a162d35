// The player's profile "saves/profile": the current slot and the values that outlive a game.
// Stand-in: the values the running game reads and writes and the writing of the file; reading it,
// the bestiary, the multiplayer preferences and the tutorial switches come with the save slots
// (the file holds their empty or starting values).
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <set>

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
    // The save version the profile was last saved with (0 for a new profile).
    int32_t GetSaveVersion() const { return m_saveVersion; }
    void SetSaveVersion(int32_t version) { m_saveVersion = version; }
    static constexpr int32_t kCurrentSaveVersion = 532;
    void SetStartMenuFlag(bool on) { m_startMenuFlag = on; }
    // The bestiary: the name hashes of the creature kinds the player has met. Stand-in: kept for
    // the running program; the file keeps its empty count until the save slots write it.
    bool HasBestiaryEntry(uint32_t nameHash) const { return m_bestiary.count(nameHash) != 0; }
    void AddBestiaryEntry(uint32_t nameHash) { m_bestiary.insert(nameHash); }
    // Something the profile keeps changed since it was last written.
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }

    // The file under the user folder.
    static constexpr const char* kFileName = "saves/profile";
    // The mask of the guarded values in the file.
    static constexpr uint32_t kGuardMask = 0x5EC7A1B3u;
    // Writes the file through its ".tmp" (the old one kept as ".bak"): a 28-byte header with the
    // version and the offsets of sections B and C; A: bestiary count, total play time, shop
    // total; B: the guarded old-layout game number, reserved value and last played slot, the
    // multiplayer and tutorial values and their lists; C: the area history. False when the file
    // could not be written or put in place. The profile then records the current save version.
    bool Save();

private:
    int32_t m_currentSlot = 0;
    bool m_changed = false;
    uint8_t m_flagByte = 1;
    float m_totalPlayTime = 0.0f;
    bool m_startMenuFlag = false;
    int32_t m_saveVersion = 0;
    std::set<uint32_t> m_bestiary;
};
