// The custom game set-up on the layout "choose_cusgame": six option rows (world size, humidity,
// world type, technology mode, game mode, difficulty), each with its title and two arrows, and
// the start button. Sizes, humidities and world types come from the game's data; the sizes offered
// follow the chosen world type. Opened from a custom game, the rows start on that game's settings.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "core/HashString.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CustomGameDialog : public Dialog
{
public:
    // One choice of a row.
    struct OptionItem
    {
        // Technology mode, game mode or difficulty; 0 in the other rows.
        int32_t value = 0;
        // The size's or humidity's element name, the planet type's name; empty in the numeric rows.
        HashString key;
        // The localised title, UTF-8.
        std::string title;
        // A world type's level description file.
        std::string extra;
    };
    // One option row: its choices, its name (also its layout element's) and the chosen index.
    struct OptionRow
    {
        std::vector<OptionItem> items;
        std::string key;
        int32_t selection = 0;

        // The chosen item, or null for an empty row.
        const OptionItem* Chosen() const
        {
            return selection >= 0 && static_cast<size_t>(selection) < items.size()
                       ? &items[static_cast<size_t>(selection)]
                       : nullptr;
        }
    };
    enum Row : int32_t
    {
        kRowSize = 0,
        kRowHumidity = 1,
        kRowWorldType = 2,
        kRowTechMode = 3,
        kRowGameMode = 4,
        kRowDifficulty = 5,
        kRowCount = 6,
    };
    // The technology-mode values.
    static constexpr int32_t kTechSandbox = 1;
    static constexpr int32_t kTechTree = 2;

    // The six rows with their first choices and no items yet.
    CustomGameDialog();

    bool CanBeShown() const override { return true; }
    // Fills the rows (once per window), takes over a custom game's settings and shows the rows;
    // always without the show animation.
    void Show() override;
    // Completed clicks on a row's "prev" and "next" and on "start" (which answers "start").
    uint32_t OnRequest(const engRequest& request) override;

    // The slot the new game is saved in (-1 until the running game sets it).
    int32_t GetSlot() const { return m_slot; }
    void SetSlot(int32_t slot) { m_slot = slot; }
    const OptionRow& GetRow(int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
    // The chosen item of a row, or null for an empty row.
    const OptionItem* GetChosen(int32_t row) const { return GetRow(row).Chosen(); }

    // The sizes allowed for the world type named (element order of "sizes"); the first chosen.
    void BuildSizeRow(const std::string& worldType);
    // Writes the row's title and arrows into the layout (the world-type row rebuilds and shows the
    // size row first); then the layout takes the changes at once.
    void RefreshRow(int32_t row);
    void RefreshRows();
    // Moves a row's choice by one (-1 or +1) within its items; false when it cannot.
    bool Step(const std::string& rowKey, int32_t step);

private:
    void FillRows();
    void TakeOverCurrentGame();
    void ShowRow(int32_t row);

    std::array<OptionRow, kRowCount> m_rows;
    int32_t m_slot = -1;
    bool m_filled = false;
};
