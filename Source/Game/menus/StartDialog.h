// The main menu (layout "start"): a board figure ("main") whose push animations carry out the
// buttons "options", "go" (continue), "choose" (the save slots) and "play_mp", a goblin ("quit")
// beside the quit button, the mods window opened inside the menu and the program's version in the
// bottom right corner. Every button but "mods" and "start_mp" acts when its push animation ends.
// Its destruction switches every draw layer on again.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "core/HashString.h"
#include "core/SimpleVariant.h"
#include "framework/layout/engLayout.h"

#include <cstdint>
#include <memory>
#include <string>

class ModsDialog;

class StartDialog : public Dialog
{
public:
    // Draws the figures bound to an element after the element itself.
    class ItemDrawListener : public engLayout::Listener
    {
    public:
        explicit ItemDrawListener(StartDialog* dialog) : m_dialog(dialog) {}
        bool OnDrawObject(engLayoutObject* object, bool before) override;

    private:
        StartDialog* m_dialog;
    };

    StartDialog();
    ~StartDialog() override;

    bool CanBeShown() const override { return true; }
    // Shows the layout, chooses "play" or "continue", plays the gear sound and lets both figures
    // arrive (the goblin two seconds later).
    void Show() override;
    // The buttons; ignored while the mods window is open. Always 0: the actions come when the
    // push animations end.
    uint32_t OnRequest(const engRequest& request) override;
    // While the mods window is open only it advances; its "ok" (and its "cancel") ends it, and a
    // changed mod set closes the menu and has the game's data read again.
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    // The main menu takes no keys.
    bool OnKey(int32_t key, bool pressed) override
    {
        (void)key, (void)pressed;
        return false;
    }
    // Back on top after a window the menu launched: the figures arrive again.
    void OnActivated() override;
    // The layout, then the version label.
    void Draw() override;

    // The figures' end handlers.
    void OnMainAnimationEnd(const HashString& animation, const HashString& button);
    void OnQuitAnimationEnd(const HashString& animation, const HashString& button);
    // The answer of the mods check before the last slot is continued.
    void ContinueLoad(bool answer, SimpleVariant value);

    ModsDialog* GetModsDialog() const { return m_mods.Get(); }
    bool IsArrivalPending() const { return m_arrivalPending; }
    // The version label as drawn ("v " and the program's version).
    const std::string& GetVersionLabel() const { return m_versionLabel; }

private:
    void PlayButtonSound();
    void PlayGearSound();
    void DismissSideFigures();
    // The end of "centre_push": the last slot is continued, or the slot window opens.
    void Continue();

    bool m_arrivalPending = true;
    Ref<ModsDialog> m_mods;
    std::string m_versionLabel;
    int32_t m_versionWidth = -1;
    // Expires with the menu: an answer that comes after it is dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
