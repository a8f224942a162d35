// The player's profile "saves/profile": the current slot and the values that outlive a game.
// Stand-in: the values the running game reads and writes, the bestiary, and the file read and
// written in its layout; the multiplayer preferences, the fallen dwarves and the tutorial switches
// are read past and written empty until their users keep them.
#pragma once

#include "core/SaveVersion.h"
#include "core/Singleton.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class IByteStream;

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
    static constexpr int32_t kCurrentSaveVersion = SaveVersion::kCurrent;
    void SetStartMenuFlag(bool on) { m_startMenuFlag = on; }
    // The bestiary: the name hashes of the creature kinds the player has met. Stand-in: kept for
    // the running program; the file keeps its empty count until the save slots write it.
    bool HasBestiaryEntry(uint32_t nameHash) const { return m_bestiary.count(nameHash) != 0; }
    void AddBestiaryEntry(uint32_t nameHash) { m_bestiary.insert(nameHash); }
    // Adds the creature kind by name; the file keeps the names added this way. -1 when its hash
    // is present already, else the number of named entries before it.
    int32_t AddBestiaryName(const std::string& name);
    size_t GetBestiaryCount() const { return m_bestiary.size(); }
    // The start-money flag: a new world begins with the starting money ("minmoneystart"). Stand-in:
    // kept for the running program; where the file keeps it comes with the save slots.
    bool GetStartMoneyFlag() const { return m_startMoney; }
    void SetStartMoneyFlag(bool on) { m_startMoney = on; }
    // The fallen-dwarf records, oldest first: each the 64-bit network id of a dwarf that died on a
    // biome level. Stand-in: kept for the running program; the file keeps its empty count until
    // the save slots write it.
    std::vector<uint64_t>& GetFallenDwarves() { return m_fallenDwarves; }
    // The hand-made areas earlier worlds used, as (group name, area path) pairs in the order the
    // level generator's catalogue gives them; the file's section C keeps them.
    using UsedArea = std::pair<std::string, std::string>;
    const std::vector<UsedArea>& GetUsedAreas() const { return m_usedAreas; }
    void SetUsedAreas(std::vector<UsedArea> areas)
    {
        m_usedAreas = std::move(areas);
        m_changed = true;
    }
    int32_t GetShopTotal() const { return m_shopTotal; }
    void SetShopTotal(int32_t total) { m_shopTotal = total; }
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
    // The same file, put together now and written by the save writer with the save it belongs
    // to (SaveWriter::Start); false when it could not be put together (nothing is added then).
    bool SaveLater();
    // The file's bytes as Save writes them.
    bool Write(IByteStream& stream) const;
    // "<user folder>/saves/profile".
    static std::string GetPath();
    // Reads "saves/profile" in two steps (the header and section A, then sections B and C), each
    // ending at its first failed read or refused count with what it read kept. A missing file
    // leaves the profile as it is.
    void Load();
    // The two read steps over a stream that holds the file.
    void Read(IByteStream& stream);

private:
    int32_t m_currentSlot = 0;
    bool m_changed = false;
    uint8_t m_flagByte = 1;
    float m_totalPlayTime = 0.0f;
    bool m_startMenuFlag = false;
    int32_t m_saveVersion = 0;
    std::set<uint32_t> m_bestiary;
    std::vector<uint64_t> m_fallenDwarves;
    std::vector<std::string> m_bestiaryNames;
    int32_t m_shopTotal = 0;
    std::vector<UsedArea> m_usedAreas;
    bool m_startMoney = false;
};
