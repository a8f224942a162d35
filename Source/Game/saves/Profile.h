// The player's profile "saves/profile": the current slot and the values that outlive a game: the
// bestiary, the play time and shop total, the multiplayer preferences, the fallen dwarves, the
// tutorial switches and the area history.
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
    // The bestiary: the creature kinds the player has met, by name in the order of discovery,
    // with the set of their name hashes for the lookups.
    bool HasBestiaryEntry(uint32_t nameHash) const { return m_bestiary.count(nameHash) != 0; }
    const std::vector<std::string>& GetBestiaryNames() const { return m_bestiaryNames; }
    // Adds the creature kind by name; the file keeps the names added this way. -1 when its hash
    // is present already, else the number of named entries before it. The 50th kind unlocks the
    // achievement of the whole bestiary.
    int32_t AddBestiaryName(const std::string& name);
    static constexpr size_t kBestiaryAchievementCount = 50;
    static constexpr const char* kBestiaryAchievement = "ACH_OPEN_ALL_BEASTIARY";
    size_t GetBestiaryCount() const { return m_bestiary.size(); }
    // The start-money flag: a new world begins with the starting money ("minmoneystart"). Stand-in:
    // kept for the running program; where the file keeps it comes with the save slots.
    bool GetStartMoneyFlag() const { return m_startMoney; }
    void SetStartMoneyFlag(bool on) { m_startMoney = on; }
    // The fallen-dwarf records, oldest first: each the 64-bit network id of a dwarf that died on a
    // biome level.
    std::vector<uint64_t>& GetFallenDwarves() { return m_fallenDwarves; }

    // ---- Multiplayer preferences ----
    // The multiplayer save slot the set-up window hosted from last.
    int32_t GetSetupSlot() const { return m_setupSlot; }
    void SetSetupSlot(int32_t slot) { m_setupSlot = slot; }
    // The game modes in the player's order (positions in the game-mode list) and each mode's
    // enabled switch by position. SetModeCount tells the profile how many modes the game has; the
    // order then lists each of them once, the ones it lacked after it in the game's order (a
    // stored order read from the file gets them in front, the highest first).
    const std::vector<int32_t>& GetModeOrder() const { return m_modeOrder; }
    void SetModeOrder(std::vector<int32_t> order) { m_modeOrder = std::move(order); }
    bool IsModeEnabled(int32_t position) const;
    void SetModeEnabled(int32_t position, bool enabled);
    void SetModeCount(size_t count);
    size_t GetModeCount() const { return m_modeEnabled.size(); }
    // The set-up window's two saved choices (co-operative and versus games).
    bool GetCoopChoice() const { return m_coopChoice; }
    bool GetPvpChoice() const { return m_pvpChoice; }
    void SetChoices(bool coop, bool pvp)
    {
        m_coopChoice = coop;
        m_pvpChoice = pvp;
    }
    // The server list's sort column (-1: none saved) and direction.
    int32_t GetSortColumn() const { return m_sortColumn; }
    bool GetSortAscending() const { return m_sortAscending; }
    void SetSort(int32_t column, bool ascending)
    {
        m_sortColumn = column;
        m_sortAscending = ascending;
    }
    std::vector<uint64_t>& GetFavouriteServers() { return m_favourites; }
    std::vector<uint64_t>& GetRecentGames() { return m_recentGames; }

    // ---- Tutorial switches ----
    bool GetImportantTutorialsOff() const { return m_importantTutorialsOff; }
    void SetImportantTutorialsOff(bool off) { m_importantTutorialsOff = off; }
    // Not kept in the file.
    bool GetOrdinaryTutorialsOff() const { return m_ordinaryTutorialsOff; }
    void SetOrdinaryTutorialsOff(bool off) { m_ordinaryTutorialsOff = off; }
    std::vector<std::string>& GetSkippedGroups() { return m_skippedGroups; }

    // ---- The world files of the layout before save slots ----
    // The old-layout game number (1 to 4) of the continue choice.
    int32_t GetLegacyGameNumber() const { return m_legacyGameNumber; }
    void SetLegacyGameNumber(int32_t number) { m_legacyGameNumber = number; }
    // "<user folder>/saves/game<n>.sav" for n from 1 to 4; empty otherwise or without a user
    // folder.
    static std::string GetLegacySavePath(int32_t number);
    // Whether the old-layout game number's world file exists and is not empty.
    bool HasContinueGame() const;
    // Empties the world file of that number when it exists.
    static void ClearLegacySave(int32_t number);
    // Moves "profile" and "presets.bin" of the user folder into its "saves" folder, replacing
    // what is there.
    static void MigrateLegacyFiles();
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
    // "<user folder>/saves/profile"; empty (logged) when the engine knows no user folder.
    static std::string GetPath();
    // Moves the older layout's files in, then reads "saves/profile" (or, when it is missing or
    // damaged, "saves/profile.bak", logged) in two steps (the header and section A, then sections
    // B and C), each ending at its first failed read or refused count with what it read kept. A
    // missing file leaves the profile as it is.
    void Load();
    // The two read steps over a stream that holds the file.
    void Read(IByteStream& stream);

private:
    void FillModeOrder();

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
    int32_t m_legacyGameNumber = 1;
    int32_t m_reservedGuarded = 0;
    int32_t m_setupSlot = 0;
    std::vector<int32_t> m_modeOrder;
    std::vector<uint8_t> m_modeEnabled;
    // Neither chosen reads as both, so a new profile starts with both.
    bool m_coopChoice = true;
    bool m_pvpChoice = true;
    bool m_importantTutorialsOff = false;
    bool m_ordinaryTutorialsOff = true;
    int32_t m_sortColumn = -1;
    bool m_sortAscending = true;
    std::vector<uint64_t> m_favourites;
    std::vector<uint64_t> m_recentGames;
    std::vector<std::string> m_skippedGroups;
};
