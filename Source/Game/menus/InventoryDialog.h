// The inventory window.
// Stand-in: the slot that every inventory window remembers between openings; the items, picking
// and sending to the portal come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>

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

private:
    int32_t m_recipePage = -1;
    static inline int32_t s_rememberedSlot = -1;
};
