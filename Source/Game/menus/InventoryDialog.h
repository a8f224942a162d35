// The inventory window on the layout "ui_inventory": the colony's stock in a row of cells and the
// crafting table (VoduvTablePanel) with its 3 by 3 grid and result slot. A click on a stock cell
// selects its resource, a click on a grid position lays one unit of it there (or gives back the
// unit it holds), "pattern" shows the selected resource's recipe, "apply_voduv" crafts, "extract"
// takes apart an item laid on the result slot, and the result is dragged onto the fast panel.
// F2 switches the recipe editor: 0 to 6 set the workplace, + and - the produce count, G the next
// group, S writes the recipe.
// Stand-in: the stock's category tabs, its pages and icons, the count per push's buttons and the
// remembered slot's use come with the rest of the inventory window.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/VoduvTablePanel.h"
#include "core/Vec2.h"
#include "framework/layout/engLayout.h"

#include <cstdint>
#include <vector>

class InventoryDialog : public Dialog, public VoduvTablePanel::IOwner
{
public:
    static constexpr const char* kLayoutName = "ui_inventory";
    // The stock cells of the least form's single page.
    static constexpr int32_t kStockCells = 12;

    InventoryDialog();
    ~InventoryDialog() override;

    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    bool OnKey(int32_t key, bool pressed) override;
    bool CanBeShown() const override { return true; }

    const char* GetDragName() const override { return "InventoryDialog"; }
    // The result slot's items as a "voduv_product" payload, from a press on the result slot that
    // lies on no grid button.
    DragData GetDragData(const vec2i& point) override;
    // The fast panel took the result: it goes back to the stock, the slot is refreshed.
    void OnDropped(const DragData& data, DialogDrag* target, const vec2i& point) override;

    // ---- VoduvTablePanel::IOwner ----
    const Dialog* GetOwnerDialog() const override { return this; }
    int32_t GetCountPerPush() const override { return m_countPerPush; }
    int32_t GetSelectedResource() const override { return m_selectedResource; }
    void Refresh() override;
    void RefreshEquipment() override {}
    vec2i GetPointer() const override { return m_pointer; }

    VoduvTablePanel* GetTable() const { return m_table.Get(); }
    void SetCountPerPush(int32_t count) { m_countPerPush = count > 0 ? count : 1; }
    void SelectResource(int32_t resource) { m_selectedResource = resource; }
    bool IsEditorMode() const { return m_editor; }
    void SetEditorMode(bool on) { m_editor = on; }
    // The resources the stock cells show, in order.
    const std::vector<int32_t>& GetStockCells() const { return m_stockCells; }
    // A click on grid position 0 to 8: gives back the unit it holds, or lays one unit of the
    // selected resource there; then the table looks for its recipe again.
    void ClickGridPosition(int32_t position);

    // The recipe page the window opens on; -1 its own first page.
    void SetRecipePage(int32_t recipe) { m_recipePage = recipe; }
    int32_t GetRecipePage() const { return m_recipePage; }
    // The remembered slot, shared by all inventory windows; -1 none.
    static int32_t GetRememberedSlot() { return s_rememberedSlot; }
    static void SetRememberedSlot(int32_t slot) { s_rememberedSlot = slot; }

    // An item selected in the window: its resource and the screen place of its slot.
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

private:
    // Draws the table's icons in the grid buttons.
    class TableDrawListener : public engLayout::Listener
    {
    public:
        explicit TableDrawListener(InventoryDialog* dialog) : m_dialog(dialog) {}
        bool OnDrawObject(engLayoutObject* object, bool before) override;

    private:
        InventoryDialog* m_dialog;
    };

    void RefreshStock();
    // The table after a change of its grid: its recipe, result and buttons.
    void RefreshTable();
    // True when the key is one of the editor's.
    bool OnEditorKey(int32_t key);

    Ref<VoduvTablePanel> m_table;
    std::vector<int32_t> m_stockCells;
    int32_t m_selectedResource = -1;
    int32_t m_countPerPush = 1;
    bool m_editor = false;
    vec2i m_pointer{0, 0};
    std::vector<Selected> m_selection;
    int32_t m_pickedIndex = -1;
    int32_t m_pickCount = 0;
    int32_t m_recipePage = -1;
    static inline int32_t s_rememberedSlot = -1;
};
