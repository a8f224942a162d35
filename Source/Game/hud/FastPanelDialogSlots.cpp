// The fast panel's slots: their items, the number keys, the message that mirrors them to the
// server of a network game, and the drag and drop that fills, moves and empties them.
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/Sprite.h"
#include "framework/engMatrix.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"

#include <cstring>

namespace
{
constexpr int32_t kSlotsInventoryMode = 11;

bool IsSlotIndex(int32_t index) { return index >= 0 && index < FastPanelDialog::kSlotCount; }
} // namespace

int32_t FastPanelDialog::GetSlot(int32_t index) const
{
    // The value -1 means both an empty slot and an index out of range, so callers test for a
    // negative value only.
    return IsSlotIndex(index) ? m_slots[static_cast<size_t>(index)] : -1;
}

// Writes one slot and mirrors it; a resource of -1 empties it. An index out of range changes
// nothing and sends nothing.
void FastPanelDialog::SetSlot(int32_t index, int32_t resource, bool refresh)
{
    if (!IsSlotIndex(index))
        return;
    m_slots[static_cast<size_t>(index)] = resource;
    if (refresh)
        UpdateCharacterPanel();
    // This does not depend on the refresh flag: with a network client present, each write to a
    // valid slot sends the full set of slots.
    if (NetworkHelper::HlkClientExists())
        SendFastPanelSlots();
}

// The message is one id byte followed by four bytes for each slot, lowest byte first, so slot 2
// starts at byte 1 + 4 * 2 = 9. The order comes from shifts and not from memory layout, so it is
// the same on every machine.
std::array<uint8_t, FastPanelDialog::kSlotsMessageSize>
FastPanelDialog::EncodeSlots(const std::array<int32_t, kSlotCount>& slots)
{
    std::array<uint8_t, kSlotsMessageSize> bytes{};
    bytes[0] = kSlotsMessageId;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // As an unsigned number the empty slot's -1 becomes four bytes of 255, and 300 becomes 44,
        // 1, 0, 0.
        const uint32_t value = static_cast<uint32_t>(slots[i]);
        for (size_t b = 0; b < 4; ++b)
            bytes[1 + 4 * i + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    return bytes;
}

void FastPanelDialog::SendFastPanelSlots() const
{
    const std::array<uint8_t, kSlotsMessageSize> bytes = EncodeSlots(m_slots);
    NetworkHelper::SendMessage(bytes.data(), bytes.size(), false);
}

void FastPanelDialog::ToggleSlotButton(int32_t index)
{
    if (!IsSlotIndex(index))
        return;
    auto* button = dynamic_cast<engLayoutButton*>(GetSlotButton(index));
    // The index counts buttons on the visible page, while the slot counts across pages: button 2
    // on page 1 is slot kPageSlots + 2.
    const int32_t slot = m_page * kPageSlots + index;
    // An empty slot cannot be chosen.
    if (!button || GetSlot(slot) < 0)
        return;
    // A second press on the chosen button releases it. The layout's whole request queue is cleared
    // here, not just what this change added.
    if (button->IsChecked())
    {
        button->SetChecked(false);
        GetLayout()->ClearRequests();
        m_chosenSlot = -1;
        return;
    }
    button->SetChecked(true);
    UncheckOtherButtons(m_buttons, button);
    // The slot is stored rather than the button, so the choice does not depend on the page on
    // show.
    m_chosenSlot = IsSlotIndex(slot) ? slot : -1;
}

engLayoutObject* FastPanelDialog::GetSlotButton(int32_t index) const
{
    if (!m_buttons || index < 0 || index >= m_buttons->GetChildCount())
        return nullptr;
    return m_buttons->GetChild(index);
}

// The first child that is hit wins. The index is written only on a hit, so callers set it to -1
// beforehand.
engLayoutObject* FastPanelDialog::FindSlotButtonAt(const vec2i& point, int32_t* index) const
{
    if (!m_buttons)
        return nullptr;
    for (int i = 0; i < m_buttons->GetChildCount(); ++i)
        if (engLayoutObject* button = m_buttons->GetChild(i); button && button->HitTest(point))
        {
            if (index)
                *index = i;
            return button;
        }
    return nullptr;
}

bool FastPanelDialog::HitTest(const vec2i& point) { return m_buttons && m_buttons->HitTest(point); }

DragData FastPanelDialog::GetDragData(const vec2i& point)
{
    DragData data;
    int32_t button = -1;
    // Slots cannot be dragged while something is selected.
    if (!m_buttons || m_selected.Get() || !FindSlotButtonAt(point, &button))
        return data;
    const int32_t slot = button + m_page * kPageSlots;
    const int32_t item = GetSlot(slot);
    const VoduvResource* type = VoduvResource::Get(item);
    if (!type)
        return data;
    // The data is marked valid only once a button, its slot and the slot's resource have been
    // found; OnDrop refuses anything else. The kind tells OnDrop that the item comes from a slot,
    // and the slot index tells it where to swap.
    data.valid = true;
    data.source = this;
    data.kind = "fastpanel";
    data.element = GetSlotButton(button);
    data.x = point.x;
    data.y = point.y;
    if (type->icon)
        data.icon = Ref<Sprite>(Sprite::Create(type->icon.Get()));
    data.itemId = item;
    data.slotIndex = slot;
    return data;
}

bool FastPanelDialog::OnDragMove(const DragData& data, const vec2i& point)
{
    (void)data;
    const IHudHost* host = IHudHost::Get();
    // Returning true keeps the drag going; in this mode the height is not checked.
    if (!m_buttons || (host && host->GetDialogMode() == kSlotsInventoryMode))
        return true;
    const engLayoutObject* parent = m_buttons->GetParent();
    // The panel's position is relative to its parent, while the pointer is on the screen, so it is
    // transformed first. With the top at 700 and a height of 80, the drag ends above 620.
    const vec2f top =
        parent ? parent->GetWorldMatrix().TransformPoint(m_buttons->GetPosition()) : m_buttons->GetPosition();
    const float height = m_buttons->GetSize().y;
    // Dragged higher than one panel above the panel: the drag is given up.
    return !(static_cast<float>(point.y) < top.y - height);
}

bool FastPanelDialog::OnDrop(const DragData& data, const vec2i& point)
{
    if (!data.valid)
        return false;
    const bool fromInventory = data.kind == "inv" || data.kind == "voduv_product";
    if (!fromInventory && data.kind != "fastpanel")
        return false;
    int32_t button = -1;
    if (!HitTest(point) || !VoduvResource::Get(data.itemId) || !FindSlotButtonAt(point, &button))
        return false;
    const int32_t target = button + m_page * kPageSlots;
    if (fromInventory)
    {
        // An item sits in one slot only: its earlier slots empty.
        for (int32_t& item : m_slots)
            if (item == data.itemId)
                item = -1;
        Sounds::Instance()->Play(String("item_move"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        // This must follow the emptying above, or an item dropped on its own slot would be wiped
        // out.
        SetSlot(target, data.itemId, true);
        UpdateCharacterPanel();
        return true;
    }
    // Dropping a slot on itself changes nothing and counts as not accepted.
    if (target == data.slotIndex)
        return false;
    Sounds::Instance()->Play(String("item_move"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    // The target's content is read before it is overwritten. Two filled slots swap; with an empty
    // target the value is -1, which turns the swap into a move.
    const int32_t displaced = GetSlot(target);
    SetSlot(target, data.itemId, true);
    SetSlot(data.slotIndex, displaced, true);
    return true;
}

void FastPanelDialog::OnDropped(const DragData& data, DialogDrag* target, const vec2i& point)
{
    (void)point;
    // Only a drop on the inventory empties the slot; one that ends elsewhere or on no target
    // leaves it filled.
    if (target && std::strcmp(target->GetDragName(), "InventoryDialog") == 0 && data.element)
        SetSlot(data.slotIndex, -1, true);
}
