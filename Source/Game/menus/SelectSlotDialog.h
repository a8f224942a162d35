// The save-slot window (layout "choose_game"): the fifteen slots with their names and play times,
// a new campaign or custom game started in an empty slot, the game of an occupied slot continued,
// a slot renamed (its header written again) and a slot's files deleted after a question.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>
#include <memory>
#include <string>

class GameSaveHeader;

class SelectSlotDialog : public Dialog
{
public:
    SelectSlotDialog();
    ~SelectSlotDialog() override;

    bool CanBeShown() const override { return true; }
    // Selects the last played slot, reads the headers again and fills the list.
    void Show() override;
    // The list, the panels and the buttons; always 0 (a load posts "load").
    uint32_t OnRequest(const engRequest& request) override;
    // While renaming Enter confirms and Escape cancels; every key then reaches the layout.
    bool OnKey(int32_t key, bool pressed) override;
    // A window above closed: shown again with fresh headers.
    void OnActivated() override;

    void FillSlots();
    void UpdatePanels();
    void UpdateButtons();
    void ConfirmRename();
    void CancelRename();
    // Writes the selected slot's header through "info.tmp", keeping the old one as "info.bak";
    // false when nothing was written.
    bool WriteSelectedHeader();

    // The title line of a slot (slot index, header); the description line of a custom game.
    static std::u16string SlotTitle(int32_t slot, const GameSaveHeader& header);
    static std::u16string SlotDescription(const GameSaveHeader& header);

    int32_t GetSelection() const { return m_selection; }
    bool IsModeChooserUp() const { return m_modeChooser; }
    bool IsRenaming() const { return m_renaming; }
    bool IsDeleteConfirmationUp() const { return m_deleteConfirmation; }
    const std::u16string& GetTypedName() const { return m_typedName; }

private:
    // The header of the selected slot, or null.
    GameSaveHeader* SelectedHeader() const;
    void Play();
    void DeleteSelected();

    int32_t m_selection = -1;
    bool m_modeChooser = false;
    bool m_renaming = false;
    bool m_deleteConfirmation = false;
    std::u16string m_typedName;
    // Expires with the window: a load answered after it is gone posts nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
