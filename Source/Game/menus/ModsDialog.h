// The mod manager of the main menu, on the layout "mods": one row per installed mod (its icon,
// on/off checkbox, title and version), the selected mod's details, buttons that move it up or down
// in the load order and delete it (after the question "mess_remove_mod"), and the workshop page.
// Switching and reordering are written to "mods/mods.txt" at once; a deletion removes the mod's
// folder. The changed flag tells the opener that the game's data must be loaded again.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/menus/ModListDialog.h"

#include <cstdint>

class ModsDialog : public Dialog
{
public:
    // Clips the scrolled rows to "mods_list", as the mod list window does.
    class ItemDrawListener : public ModListDialog::ItemDrawListener
    {
    public:
        using ModListDialog::ItemDrawListener::ItemDrawListener;
    };

    ModsDialog();
    ~ModsDialog() override;

    bool CanBeShown() const override { return true; }
    // Sizes the backdrop to the screen, rescans the mods folder and builds the list.
    void Show() override;
    // The checkboxes, the buttons, a click on a row and the slider. Always 0: the base's rules
    // close the window on "ok", "yes" and "close".
    uint32_t OnRequest(const engRequest& request) override;

    // Fits the rows to the registry's mods, selects the first and fills everything.
    void BuildList();
    void FillRows();
    void MarkSelection();
    void RefreshDetails();
    // The answer yes of the deletion question: the selected mod's folder goes.
    void DeleteSelected();

    bool IsChanged() const { return changed; }
    int32_t GetSelection() const { return selection; }
    float GetOverflow() const { return overflow; }
    float GetBandTop() const { return bandTop; }
    float GetBandBottom() const { return bandBottom; }

private:
    bool HasSelection() const;
    // The row's state button that is shown: "active" for a switched-on mod, else "disabled".
    static engLayoutObject* StateButton(engLayoutObject* row, bool on);

    float bandTop = 0.0f;
    float bandBottom = 0.0f;
    float overflow = 0.0f;
    int32_t selection = 0;
    bool changed = false;
};
