// The level choice of the campaign (layout "choose_level"): the levels offered and the entry the
// player chose.
// Stand-in: keeps the offered levels, the chosen entry and the requests to unlock the next level
// and to reload the list; the list read from the slot, its buttons and the slot header written by
// an unlock come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>
#include <vector>

class ChooseLevelDialog : public Dialog
{
public:
    // value: the pending choice the opener hands over (-1 none).
    explicit ChooseLevelDialog(int32_t value) : Dialog(String("choose_level")), m_pendingChoice(value) {}

    int32_t GetPendingChoice() const { return m_pendingChoice; }
    // The chosen entry of the list; -1 none.
    int32_t GetChosenEntry() const { return m_chosenEntry; }
    void SetChosenEntry(int32_t entry) { m_chosenEntry = entry; }
    // The campaign level of each entry.
    const std::vector<int32_t>& GetLevels() const { return m_levels; }
    void SetLevels(std::vector<int32_t> levels) { m_levels = std::move(levels); }
    // True when the chosen entry is an index of the list.
    bool HasValidChoice() const { return m_chosenEntry >= 0 && static_cast<size_t>(m_chosenEntry) < m_levels.size(); }
    int32_t GetChosenLevel() const { return HasValidChoice() ? m_levels[static_cast<size_t>(m_chosenEntry)] : -1; }
    void UnlockNextLevel() { ++m_unlocks; }
    // Reads the list and its buttons again, keeping the chosen entry.
    void Reload() { ++m_reloads; }
    int GetUnlocks() const { return m_unlocks; }
    int GetReloads() const { return m_reloads; }

private:
    int32_t m_pendingChoice;
    int32_t m_chosenEntry = -1;
    std::vector<int32_t> m_levels;
    int m_unlocks = 0;
    int m_reloads = 0;
};
