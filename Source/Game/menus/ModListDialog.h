// The read-only list of the mods a save or a network game uses beside the mods enabled on this
// machine, on the layout "mods_list". Each row is one mod name with one mark: used and enabled
// ("item_ok"), enabled here only ("item_fail") or used by the game only ("item_save"). It first
// asks the workshop for the current title and folder name of every mod the game names and shows
// "wait" until every answer is in; then it builds the rows once. A click on a row opens the mod's
// workshop page; the list scrolls with "scroll" and is clipped to "mods_list".
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/ModSystem.h"
#include "framework/layout/engLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ModListDialog : public Dialog
{
public:
    struct ModStruct
    {
        uint64_t id = 0;
        std::string name;
        std::string title;
        bool enabledHere = false;
        bool usedByGame = false;
    };

    // Clips the drawing of "container" to the on-screen rectangle of "mods_list"; every other
    // element draws when it is visible. Shared by the windows that scroll a mod list.
    class ItemDrawListener : public engLayout::Listener
    {
    public:
        explicit ItemDrawListener(Dialog* dialog) : m_dialog(dialog) {}
        bool OnDrawObject(engLayoutObject* object, bool before) override;

    private:
        Dialog* m_dialog;
    };

    // gameMods: the mods of the save or network game. besideOther: the window stands right of the
    // screen's centre by its own width (beside a question); showClose: the close button stays.
    ModListDialog(const std::vector<ModSystem::ModInfo>& gameMods, bool besideOther, bool showClose);
    ModListDialog();
    ~ModListDialog() override;

    bool CanBeShown() const override { return true; }
    // Places the window, shows "wait" and asks the workshop for the details of the game's mods.
    void Show() override;
    // A click on a row opens its workshop page; the slider scrolls. Always 0.
    uint32_t OnRequest(const engRequest& request) override;
    // Takes over the workshop's answers while waiting and builds the list once they are all in.
    uint32_t Update(float dt) override;

    // Merges the two lists into rows and fits the row elements to them.
    void Rebuild();
    // Marks and texts of the row elements.
    void RefreshItems();
    // Shows exactly the children of the dialog's "container" whose centre lies within the band.
    static void UpdateVisibility(Dialog& dialog, float top, float bottom);
    // The clip rectangle of an element on screen: x, y, width, height.
    static void ScreenRect(const engLayoutObject& element, int32_t out[4]);

    void SetGameMods(const std::vector<ModSystem::ModInfo>& mods) { gameMods = mods; }
    const std::vector<ModSystem::ModInfo>& GetGameMods() const { return gameMods; }
    const std::vector<ModStruct>& GetRows() const { return rows; }
    bool IsWaiting() const { return waitingForDetails; }
    float GetScrollExtent() const { return scrollExtent; }
    float GetVisibleTop() const { return visibleTop; }
    float GetVisibleBottom() const { return visibleBottom; }
    int32_t GetClickedIndex() const { return clickedIndex; }
    bool IsBesideOther() const { return besideOther; }
    bool ShowsClose() const { return showClose; }

private:
    void SetVisible(std::string_view name, bool on);

    float visibleTop = 0.0f;
    float visibleBottom = 0.0f;
    float scrollExtent = 0.0f;
    int32_t clickedIndex = 0;
    bool waitingForDetails = true;
    bool besideOther = false;
    bool showClose = true;
    std::vector<ModSystem::ModInfo> gameMods;
    std::vector<std::shared_ptr<DRM_Workshop::ItemDetails>> pendingDetails;
    std::vector<ModStruct> rows;
};
