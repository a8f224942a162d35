// The colony's inventory and crafting window on the layout "ui_inventory": every resource the
// colony holds or can make, sorted into six tabs and cut into pages of 20 cells, the selected
// resource's panel with its technology bar, and the crafting table (VoduvTablePanel) that recipes
// are filled, crafted and taken apart on. Items are dragged between the grid, the table, the HUD's
// quick slots and the character window; crafted products and taken-apart ingredients fly as icons.
// In debug mode Ctrl+E switches the recipe editor: Ctrl with 0 to 6 sets the workplace, 1 to 5 the
// group, keypad + and - the produce count, Ctrl+S writes the recipe and H lists these keys.
// In a game of the second network layer the window moves single units between the colony's stock
// and the player's shared warehouse (held buttons repeat), and on biome levels it gives gifts.
// A cell's free count, and the exchange's own count, is the stock (units the dwarves are still
// bringing are not counted); the window gives no dismantle orders.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/LayoutHintEquip.h"
#include "Source/Game/hud/VoduvTablePanel.h"
#include "Source/Game/render/Sprite.h"
#include "core/Vec2.h"
#include "framework/layout/engLayout.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class engLayoutButton;
class engLayoutHint;
class engParticleEmitterRef;
class VoduvResource;

// One tab's list.
struct InventoryGroup
{
    // Resource indices in listing order.
    std::vector<int32_t> items;
    // The current page, 0-based, and the pages (at least 1).
    int32_t page = 0;
    int32_t pageCount = 1;
    // 1 to 6.
    int32_t number = 0;
};

// One filled cell of the shown page (index = the cell's child index).
struct InventoryCell
{
    Ref<Sprite> icon;
    // Screen position of the cell's "inv_icon", taken when the page is refreshed.
    vec2f position{0, 0};
    // The glow of a resource with "shine"; advanced once its delay has run out.
    std::shared_ptr<engParticleEmitterRef> emitter;
    float emitterDelay = 0.0f;
};

class InventoryDialog : public Dialog, public VoduvTablePanel::IOwner
{
public:
    static constexpr const char* kLayoutName = "ui_inventory";
    static constexpr int32_t kGroupCount = 6;
    static constexpr int32_t kPageSize = 20;
    // Icons larger than this are fitted into it when drawn in a cell.
    static constexpr float kIconSide = 65.0f;
    // The grey of a tab whose group is empty.
    static constexpr Color4i kGreyTab{150, 150, 150, 130};
    static constexpr Color4i kWhite{255, 255, 255, 255};
    // A held exchange button repeats after this wait, then once per period.
    static constexpr float kExchangeHoldDelay = 0.5f;
    static constexpr float kExchangeRepeat = 0.2f;
    // The most units one exchange may have in its pipeline.
    static constexpr int32_t kExchangePipeline = 50;

    InventoryDialog();
    ~InventoryDialog() override;

    // ---- Dialog ----
    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    bool OnKey(int32_t key, bool pressed) override;
    int32_t Hide() override;
    // Refused while the running tutorial is bound to this window's layout.
    void Close() override;
    // The window, then the flying ingredients, then the flying product.
    void Draw() override;
    bool CanBeShown() const override { return true; }

    // ---- Drag and drop ----
    const char* GetDragName() const override { return "InventoryDialog"; }
    DragData GetDragData(const vec2i& point) override;
    bool HitTest(const vec2i& point) override;
    bool OnDrop(const DragData& data, const vec2i& point) override;
    void OnDropped(const DragData& data, DialogDrag* target, const vec2i& point) override;

    // ---- VoduvTablePanel::IOwner ----
    const Dialog* GetOwnerDialog() const override { return this; }
    int32_t GetCountPerPush() const override { return m_produceMultiplier; }
    int32_t GetSelectedResource() const override { return m_selected; }
    void Refresh() override;
    void RefreshEquipment() override {}
    vec2i GetPointer() const override { return m_pointer; }
    void FlyProductToFastPanel() override;

    // ---- What the game calls ----
    // Rebuilds the six tab lists from the resource table.
    void BuildGroups();
    // Refreshes the cells, the page buttons and the technology bar.
    void RefreshPage();
    // The tabs' states; the page is refreshed unless keepPage.
    void UpdateTabs(bool keepPage);
    // Where a resource is listed: its group (the current one, or the one its application number
    // gives), page and cell (-1 when not listed). False when it has no group.
    bool LocateResource(int32_t resource, int32_t& group, int32_t& page, int32_t& cell) const;
    // The page of the current group; 0 without one.
    int32_t GetCurrentPage() const;
    // Shows the tab and page of a resource; its cell, -1 when it is not listed.
    int32_t FocusResource(int32_t resource);
    // Checks cell k of the grid (which selects it); out of range does nothing.
    void CheckCell(int32_t cell);
    // Screen position of the product cell; (0, 0) without one.
    vec2f GetProductCellPosition() const;
    // Whether the request is the object event "unclick".
    static bool IsUnclickRequest(const engRequest& request);
    // The resource-count event: a resource shown on the current page refreshes it.
    void OnResourceCountChanged(int32_t resource);

    // ---- State ----
    int32_t GetSelected() const { return m_selected; }
    const std::vector<InventoryGroup>& GetGroups() const { return m_groups; }
    const std::vector<InventoryCell>& GetCells() const { return m_cells; }
    const std::vector<int32_t>& GetHistory() const { return m_history; }
    int32_t GetProduceMultiplier() const { return m_produceMultiplier; }
    bool IsRefreshRequested() const { return m_refreshRequested; }
    bool IsTechInfoDirty() const { return m_techInfoDirty; }
    Sprite* GetSelectedIcon() const { return m_selectedIcon.Get(); }
    Sprite* GetFlyingProduct() const { return m_flyingProduct.Get(); }
    const std::vector<Ref<Sprite>>& GetFlyingIngredients() const { return m_flyingIngredients; }
    LayoutHintEquip* GetEquipHint() const { return m_equipHint.Get(); }
    VoduvTablePanel* GetTable() const { return m_table.Get(); }
    // The resource at a list position of the current group; -1 out of range.
    int32_t ResourceAtCell(int32_t position) const;
    // The group of an application number (money goes to the first); -1 for none.
    static int32_t GroupOfApplication(int32_t application);
    // The selected panel's title of a resource: the localised text of its title key (kept with
    // the "%" that marked it in the data), or the title itself when the data gave it as plain text.
    static std::u16string SelectedTitle(const VoduvResource& resource);

    // Shared by every inventory window of the program: the tab shown (-1 before the first Show)
    // and the page last chosen with the page buttons (-1 none).
    static int32_t GetCurrentGroup() { return s_currentGroup; }
    static void SetCurrentGroup(int32_t group) { s_currentGroup = group; }
    static int32_t GetRememberedPage() { return s_rememberedPage; }
    static void SetRememberedPage(int32_t page) { s_rememberedPage = page; }
    // How often a window was opened on this level (the tutorial triggers read it).
    static int32_t GetOpenings() { return s_openings; }
    static void ResetOpenings() { s_openings = 0; }

    // The recipe page the window opens on (the technology tree's "go to inventory"); -1 none.
    void SetRecipePage(int32_t recipe) { m_recipePage = recipe; }
    int32_t GetRecipePage() const { return m_recipePage; }
    bool IsEditorMode() const { return m_editor; }
    void SetEditorMode(bool on) { m_editor = on; }

    // Items picked for the level portal: their resource and the screen place of their cell.
    struct Selected
    {
        int32_t resource = -1;
        vec2f slotPosition;
    };
    void Select(int32_t resource, const vec2f& slotPosition)
    {
        m_selection.push_back(Selected{resource, slotPosition});
    }
    const std::vector<Selected>& GetSelection() const { return m_selection; }
    void ClearSelection() { m_selection.clear(); }
    // The resource the window has picked (-1 none) and how many of it.
    int32_t GetPickedIndex() const { return m_pickedIndex; }
    int32_t GetPickCount() const { return m_pickCount; }
    void Pick(int32_t resource, int32_t count)
    {
        m_pickedIndex = resource;
        m_pickCount = count;
    }

    // ---- Exchange with the shared warehouse and gifts (InventoryDialogExchange.cpp) ----
    // The units taken out for the warehouse, one entry per unit, in the order taken; they travel
    // when the window closes.
    const std::vector<int32_t>& GetExportList() const { return m_exportList; }
    bool IsExportAllowed() const { return m_exportAllowed; }
    bool IsImportAllowed() const { return m_importAllowed; }
    // A game of the second network layer that is not one of unlimited resources.
    static bool IsExchangeMode();
    // One unit of the selection to the warehouse: a granted import given back, else a unit of
    // the stock listed for export.
    void ExportOne();
    // One unit of the selection from the warehouse: a listed export put back, else a request for
    // a unit the warehouse offers.
    void ImportOne();
    // Shows the gift button, the exchange panel's counts and which buttons may move a unit; the
    // requests these changes raise are dropped.
    void RefreshExchange();

    // ---- Crafting (InventoryDialogCraft.cpp) ----
    void FillTableWithRecipe();
    void FlyIngredientsOut();
    void FlyProductToInventory();
    void OnVoduvSpineEvent(const HashString& animation, const HashString& button);
    void OnTableSpineEvent(const HashString& animation, const HashString& button);

private:
    // Draws the icons of the cells, the selection and the table into the layout.
    class ItemDrawListener : public engLayout::Listener
    {
    public:
        explicit ItemDrawListener(InventoryDialog* dialog) : m_dialog(dialog) {}
        bool OnDrawObject(engLayoutObject* object, bool before) override;
        void OnHoverEnter(engLayoutObject* object) override;
        void OnHoverLeave(engLayoutObject* object) override;

    private:
        InventoryDialog* m_dialog;
    };

    // ---- Selection and pages ----
    void Select(engLayoutObject* object);
    void SelectTab(int32_t group);
    void ClearSelectedPanel();
    void UpdatePageButtons();
    void UpdateTechInfo();
    void UpdateUndoButton();
    void Undo();
    void ChangePage(int32_t delta);
    InventoryGroup* CurrentGroup();
    const InventoryGroup* CurrentGroup() const;
    // ---- Cells (InventoryDialogCells.cpp) ----
    void FillCell(engLayoutObject* cell, int32_t resource);
    void ClearCell(engLayoutObject* cell);
    // The first child of "inv_group" under the point; null when none.
    engLayoutObject* CellAt(const vec2i& point) const;
    // Clears a resource's new mark, refreshes the tab badges and hides the cell's mark.
    void ClearNewMark(int32_t resource, engLayoutObject* cell);
    // ---- Crafting (InventoryDialogCraft.cpp) ----
    void AttachSpineButtons();
    void CycleMultiplier();
    void Craft();
    void FillRecipeRequest();
    void TakeApart();
    void ClearTable();
    void DescribeSelection();
    void PointAtMissingIngredient(const engLayoutObject* cell);
    void AdvanceFlights(float dt);
    // A new sprite of the resource's icon; null without one.
    static Ref<Sprite> IconSprite(int32_t resource);
    // ---- Small layout helpers ----
    engLayoutObject* Element(std::string_view name) const { return FindElement(name); }
    engLayoutObject* CellGroup() const;
    void SetVisibleOf(std::string_view name, bool visible) const;
    static void SetText(engLayoutObject* object, const std::u16string& text);
    static engLayoutObject* CellChild(engLayoutObject* cell, std::string_view var);
    static vec2f Rounded(const vec2f& point);
    void DiscardRequests() const { GetLayout()->ClearRequests(); }
    void RefreshTable();
    // ---- Exchange (InventoryDialogExchange.cpp) ----
    // A press on "import" or "export" starts the hold; any release ends it.
    void PressExchangeButton(const std::string& name);
    void ReleaseExchangeButton();
    void AdvanceExchangeHold(float dt);
    void ClearImports();
    void GiveGift();
    // The closing hand-over: the gifts, the donation's achievement and statistic, the exports and
    // the granted imports.
    void HandOverExchange();
    // True when the key is one of the editor's (with or without Ctrl held).
    bool OnEditorKey(int32_t key, bool ctrl);
    // Debug mode, Ctrl+C: the selection's recipe opens its technology in a technology-tree game.
    void OpenSelectedTechnology();

    bool m_refreshRequested = true;
    bool m_techInfoDirty = false;
    int32_t m_selected = -1;
    std::vector<InventoryGroup> m_groups;
    std::vector<InventoryCell> m_cells;
    Ref<Sprite> m_selectedIcon;
    std::shared_ptr<engLayoutHint> m_itemHint;
    Ref<LayoutHintEquip> m_equipHint;
    Ref<Sprite> m_flyingProduct;
    Ref<VoduvTablePanel> m_table;
    int32_t m_produceMultiplier = 1;
    std::vector<Ref<Sprite>> m_flyingIngredients;
    std::vector<int32_t> m_history;
    bool m_historyLocked = false;
    bool m_spineAttached = false;
    bool m_editor = false;
    vec2i m_pointer{0, 0};
    std::vector<Selected> m_selection;
    int32_t m_pickedIndex = -1;
    int32_t m_pickCount = 0;
    int32_t m_recipePage = -1;
    std::vector<int32_t> m_exportList;
    bool m_exportAllowed = false;
    bool m_importAllowed = false;
    // Seconds before a held exchange button repeats; -1 when none is held.
    float m_holdDelay = -1.0f;
    float m_repeatTimer = 0.0f;
    std::string m_heldButton;

    static inline int32_t s_currentGroup = -1;
    static inline int32_t s_rememberedPage = -1;
    static inline int32_t s_openings = 0;
    // Resources listed at the next rebuild even without stock or recipe (a product flying into
    // the grid); each is cleared by that rebuild.
    static inline std::set<int32_t> s_forceListed;
};
