// The inventory window.
// Stand-in: the slot that every inventory window remembers between openings, and the selected
// items (each a resource with its slot's place on the screen) with the picked resource and its
// count; the items' panel and picking come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class InventoryDialog : public Dialog
{
public:
    InventoryDialog() : Dialog(String("inventory")) {}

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
    std::vector<Selected> m_selection;
    int32_t m_pickedIndex = -1;
    int32_t m_pickCount = 0;
    int32_t m_recipePage = -1;
    static inline int32_t s_rememberedSlot = -1;
};
