// The inventory window's cells: what one cell shows, the icons drawn into the layout, and the
// drags that start on the grid and the table and the drops they end in.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "framework/engLocal.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutObject.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
constexpr const char* kSlotImage = "gfx/ui/new_interface/desk_slot";
constexpr const char* kSlotSelectedImage = "gfx/ui/new_interface/desk_slot_selekted";
constexpr const char* kScrollImage = "gfx/ui/new_interface/crafting/scroll";
constexpr const char* kScrollSelectedImage = "gfx/ui/new_interface/crafting/scrol_glow";

// The cast lets null, and an element that holds no images, pass through untouched, so callers hand
// over any cell without testing it first.
void SetCellImages(engLayoutObject* cell, const char* normal, const char* selected)
{
    if (auto* holder = dynamic_cast<engLayoutImageHolder*>(cell))
    {
        holder->SetImage(normal, engLayoutButton::kImageNormal);
        holder->SetImage(selected, engLayoutButton::kImagePressed);
    }
}

// Accepts null, so a layout whose cells lack one of the optional children still works.
void ShowChild(engLayoutObject* object, bool visible)
{
    if (object)
        object->SetVisible(visible);
}

// The icon at its natural size up to the side, fitted into it when larger.
void FitIcon(Sprite& icon, float side)
{
    // The longer side decides. With a side of 65, a 64 by 40 icon is drawn at scale 1, while a 40
    // by 130 one goes through ScaleToFit. The scale is set in both cases because the sprite
    // outlives the frame and may carry an earlier one.
    const vec2i size = icon.GetSize();
    if (static_cast<float>(std::max(size.x, size.y)) <= side)
        icon.SetZoomedScale(1.0f, false);
    else
        icon.ScaleToFit(side, false);
}

// The mana a spell costs: the larger of its own "use_mana" and that of the item template its
// "magic_item" names.
int32_t ManaCost(const VoduvResource& d) { return static_cast<int32_t>(d.GetSpellBaseCost()); }
} // namespace

// Each call makes a separate sprite, so a cell, the selected panel and a drag can set position,
// colour and scale without disturbing one another. An unknown index or a resource without an icon
// gives a null reference, which users must test before drawing.
Ref<Sprite> InventoryDialog::IconSprite(int32_t resource)
{
    const VoduvResource* d = VoduvResource::Get(resource);
    if (!d || !d->icon)
        return Ref<Sprite>();
    return Ref<Sprite>(Sprite::Create(d->icon.Get()));
}

// Sets every part of the cell, the hidden ones included, because the same cell elements serve one
// page after another and would otherwise keep marks of the previous resource. The icon is only
// recorded in m_cells here; OnDrawObject draws it later.
void InventoryDialog::FillCell(engLayoutObject* cell, int32_t resource)
{
    VoduvResource* d = VoduvResource::Get(resource);
    if (!cell || !d)
    {
        ClearCell(cell);
        return;
    }
    // Without a job system there are simply no orders to show.
    const AIManager* jobs = AIManager::InstanceIfExists();
    const int32_t voduvOrders = jobs ? jobs->CountVoduvOrders(resource) : 0;
    // Dismantle orders are not kept by the job system yet: none are counted.
    const int32_t dismantleOrders = 0;
    if (engLayoutObject* placeholder = CellChild(cell, "inv_icon"))
    {
        // The placeholder only supplies the position. Its own picture stays hidden, and the
        // drawing code therefore tests the visibility of the cell, not of this child.
        placeholder->SetVisible(false);
        InventoryCell record;
        record.icon = IconSprite(resource);
        record.position = placeholder->GetWorldPosition();
        // The glow is optional twice over: the particle manager may be absent and may have no such
        // emitter. When there is one, the record takes ownership of it.
        if (d->HasProperty(Prop_shine))
            if (engParticleManager* particles = engParticleManager::Instance())
                if (engParticleEmitterRef* glow = particles->GetEmitter("res_glow_invent"))
                {
                    record.emitter.reset(glow);
                    record.emitter->Start(record.position);
                }
        // A random delay keeps several shining cells on a page from pulsing in step.
        record.emitterDelay = Random::Float() * 3.0f;
        // The key is the cell's place among its siblings, the same index OnDrawObject computes, so
        // the cell must have a parent. Cells may be filled in any order: filling child 7 first
        // grows the list to 8, and the gaps hold records without an icon, which draw nothing.
        const size_t index = static_cast<size_t>(cell->GetParent()->IndexOfChild(cell));
        if (m_cells.size() <= index)
            m_cells.resize(index + 1);
        // Replacing the record also lets go of the previous resource's icon and glow.
        m_cells[index] = std::move(record);
    }
    // Magic takes precedence: a spell that also counts as unlimited shows its mana cost and no
    // infinity sign.
    const bool magic = d->HasProperty(Prop_magic);
    const bool unlimited = !magic && d->IsUnlimited();
    const bool info = d->recipeIndex >= 0 || !d->description.empty();
    // The mark is held back until the resource is in stock or its recipe is available. The
    // resource's own flag is not changed here, so the mark can still appear at a later refresh.
    const bool newMark = d->newMark && (d->GetStockCount() > 0 || (d->recipe && d->recipe->IsAvailable()));
    const bool book = d->HasProperty(Prop_library_book);
    // Comes from neverCollected and has nothing to do with the library book property read just
    // above. It decides both whether a zero is printed and whether the cell looks like a scroll.
    const bool bookFlag = d->neverCollected != 0;

    auto* button = dynamic_cast<engLayoutButton*>(cell);
    const bool isSelected = resource == m_selected;
    // Sent only when the button's state differs from the wanted one, so refreshing a page with an
    // unchanged selection delivers nothing.
    if (button && button->IsChecked() != isSelected)
        button->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(isSelected));
    // The selected panel is updated as a side effect of filling the selected resource's cell. When
    // that resource is not on the page being filled, this code leaves the panel as it was.
    if (isSelected)
    {
        if (Element("inv_selected_icon"))
            m_selectedIcon = IconSprite(resource);
        SetVisibleOf("inv_selected_icon", true);
        SetText(Element("inv_selected_text"), SelectedTitle(*d));
        SetVisibleOf("voduv_but", info || magic);
    }
    const int32_t manaCost = magic ? ManaCost(*d) : 0;
    // The dwarves' deliveries are not counted yet: the free amount is the stock.
    const int32_t freeCount = unlimited ? 0 : std::max(d->GetStockCount(), 0);
    const int32_t warehouseCount = 0;
    std::u16string countText, warehouseText;
    if (!book && !unlimited && !magic)
    {
        // A zero is left blank only for a resource never collected and with no order running. With
        // stock 0, a resource collected before shows "0", a never collected one shows nothing, and
        // the same one with a single order shows "0" again.
        if (!(voduvOrders < 1 && freeCount == 0 && bookFlag && warehouseCount < 1))
            countText = Utf8ToWideString(FormatThousands(freeCount).c_str());
        if (warehouseCount >= 1)
            warehouseText = Utf8ToWideString(FormatThousands(warehouseCount).c_str());
    }
    engLayoutObject* build = CellChild(cell, "build");
    ShowChild(build, voduvOrders >= 1);
    if (build && voduvOrders >= 1)
        SetText(CellChild(build, "num"), Utf8ToWideString(std::to_string(voduvOrders)));
    engLayoutObject* dismount = CellChild(cell, "dismount");
    ShowChild(dismount, dismantleOrders >= 1 && voduvOrders < 1);
    // A resource that can be read about or crafted but was never collected gets the scroll look.
    // For example, recipe index 4, neverCollected 1 and stock 0 give a scroll; one unit in stock
    // gives the plain slot. The free count of an unlimited resource is 0, so it can be a scroll
    // too.
    if (info && bookFlag && freeCount == 0 && warehouseCount == 0)
        SetCellImages(cell, kScrollImage, kScrollSelectedImage);
    else
        SetCellImages(cell, kSlotImage, kSlotSelectedImage);
    ShowChild(CellChild(cell, "inv_infinity"), unlimited);
    engLayoutObject* mana = CellChild(cell, "mana");
    ShowChild(mana, magic);
    if (mana && magic)
        SetText(CellChild(mana, "c"), Utf8ToWideString(std::to_string(manaCost)));
    m_equipHint->SetObjectResource(cell, resource);
    // Written even when empty, to wipe the number left by the cell's previous resource.
    SetText(CellChild(cell, "inv_count"), countText);
    engLayoutObject* master = CellChild(cell, "master_count");
    ShowChild(master, !warehouseText.empty());
    if (!warehouseText.empty())
        SetText(master, warehouseText);
    ShowChild(CellChild(cell, "first_time"), newMark);
}

// A leading "%" is dropped before the lookup, so "%wood" and "wood" find the same text. The empty
// key is handled first, which also keeps front() valid.
std::u16string InventoryDialog::SelectedTitle(const VoduvResource& resource)
{
    const std::string key(resource.titleKey.c_str());
    if (key.empty())
        return Utf8ToWideString(resource.title.c_str());
    return Localize(key.front() == '%' ? key.substr(1) : key);
}

// Resets the layout elements only. The record in m_cells is left alone and drawing goes by that
// record, so a caller that empties a visible cell has to drop the record as well.
void InventoryDialog::ClearCell(engLayoutObject* cell)
{
    if (!cell)
        return;
    if (auto* button = dynamic_cast<engLayoutButton*>(cell); button && button->IsChecked())
        button->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(false));
    ShowChild(CellChild(cell, "inv_icon"), false);
    SetText(CellChild(cell, "inv_count"), std::u16string());
    for (const char* part : {"build", "dismount", "inv_infinity", "mana", "master_count", "first_time"})
        ShowChild(CellChild(cell, part), false);
    SetCellImages(cell, kSlotImage, kSlotSelectedImage);
    m_equipHint->SetObjectResource(cell, -1);
}

// The tabs are updated with the page kept, because GetDragData calls this while it is handing out
// the cell as the drag's element. As no page refresh follows, the mark on the cell has to be
// hidden by hand.
void InventoryDialog::ClearNewMark(int32_t resource, engLayoutObject* cell)
{
    if (VoduvResource* d = VoduvResource::Get(resource))
        d->newMark = 0;
    UpdateTabs(true);
    ShowChild(CellChild(cell, "first_time"), false);
}

// ---- Drawing ----

bool InventoryDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!object || !m_dialog)
        return object && object->IsVisible();
    // By the element's var: the layout numbers the names of repeated elements.
    const std::string& var = object->GetVar();
    // The spine buttons are handled in the call before the element is drawn, the item icons in the
    // call after it.
    if (before)
    {
        // Brings the button's animation in line with its enabled state. Play is called only on a
        // change, otherwise the animation would restart with every frame; an enabled button
        // playing anything but "disabled" is left alone.
        if (var == "apply_voduv")
            if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists())
            {
                const HashString playing = buttons->GetAnimation(HashString("voduv"));
                if (!object->IsEnabled() && !(playing == HashString("disabled")))
                    buttons->Play(HashString("voduv"), HashString("disabled"), 1, 0.0f);
                else if (object->IsEnabled() && playing == HashString("disabled"))
                    buttons->Play(HashString("voduv"), HashString("main"), 1, 0.0f);
            }
        if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists(); buttons && buttons->Draw(object))
            return true;
        return object->IsVisible();
    }
    if (var == "inv_icon")
    {
        const engLayoutObject* cell = object->GetParent();
        const engLayoutObject* cells = cell ? cell->GetParent() : nullptr;
        const int32_t k = cells ? cells->IndexOfChild(cell) : -1;
        // Covers an element outside a grid, a cell with no record yet and a hidden cell, and draws
        // no icon for them.
        if (k < 0 || k >= static_cast<int32_t>(m_dialog->m_cells.size()) || !cell->IsVisibleInTree())
            return object->IsVisible();
        InventoryCell& record = m_dialog->m_cells[static_cast<size_t>(k)];
        if (record.icon)
        {
            FitIcon(*record.icon, kIconSide);
            Color4i colour = kWhite;
            if (const Color4i* own = object->GetColor())
                colour = *own;
            // Only the alpha channel is scaled, so the icon fades with its element and keeps its
            // tint. Alpha 0.5 on a colour alpha of 255 gives 127.5, rounded to 128. Clamping first
            // keeps an out-of-range element alpha from wrapping in the 8-bit result.
            const float alpha = std::clamp(object->GetAlpha(), 0.0f, 1.0f);
            const auto scaled = [alpha](uint8_t c) {
                return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::lround(c * alpha)), 0, 255));
            };
            record.icon->SetColor(Color4i{colour.r, colour.g, colour.b, scaled(colour.a)});
            record.icon->SetPosition(record.position);
            record.icon->Draw(false);
        }
        if (record.emitter)
        {
            // A step of zero time: drawing must not advance the glow, which is done separately
            // once its delay has run out.
            record.emitter->SetPosition(record.position);
            record.emitter->Update(0.0f);
            record.emitter->Draw();
        }
        return true;
    }
    // Unlike the grid cells, which use the position stored at the last refresh, this icon reads
    // its place anew at each draw.
    if (var == "inv_selected_icon" && m_dialog->m_selectedIcon)
    {
        FitIcon(*m_dialog->m_selectedIcon, kIconSide);
        m_dialog->m_selectedIcon->SetColor(kWhite);
        m_dialog->m_selectedIcon->SetPosition(object->GetWorldPosition());
        m_dialog->m_selectedIcon->Draw(false);
        return true;
    }
    if (var == "table_icon" && object->GetParent())
    {
        // The parent is the slot; the table works out from it which icon belongs there.
        m_dialog->m_table->DrawSlotIcon(*object->GetParent());
        return true;
    }
    return object->IsVisible();
}

void InventoryDialog::ItemDrawListener::OnHoverEnter(engLayoutObject* object)
{
    if (!object || !m_dialog || object->GetVar() != "apply_voduv")
        return;
    // Only "main" changes to the glow, so hovering never interrupts the disabled look or another
    // animation that is playing.
    if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists();
        buttons && buttons->GetAnimation(HashString("voduv")) == HashString("main"))
        buttons->Play(HashString("voduv"), HashString("main_glow"), 1, 0.0f);
}

void InventoryDialog::ItemDrawListener::OnHoverLeave(engLayoutObject* object)
{
    if (!object || !m_dialog || object->GetVar() != "apply_voduv")
        return;
    // The counterpart of the hover above: only the glow goes back to "main", so an animation
    // started meanwhile plays on.
    if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists();
        buttons && buttons->GetAnimation(HashString("voduv")) == HashString("main_glow"))
        buttons->Play(HashString("voduv"), HashString("main"), 1, 0.0f);
}

// ---- Drag and drop ----

DragData InventoryDialog::GetDragData(const vec2i& point)
{
    // The grid is tried first, then the table's slots, then the product cell. If none applies, the
    // data goes back with valid unset, and OnDrop refuses such data.
    DragData data;
    engLayoutObject* cells = CellGroup();
    if (cells && cells->HitTest(point))
        if (engLayoutObject* cell = CellAt(point))
        {
            const int32_t index = cells->IndexOfChild(cell);
            // The list position counts from the group's start: on page 2, child 3 is entry 2 * 20
            // + 3 = 43.
            const int32_t resource = ResourceAtCell(GetCurrentPage() * kPageSize + index);
            VoduvResource* d = VoduvResource::Get(resource);
            // Stock is not required: a resource that ran out but was collected before can still be
            // dragged, although OnDrop here refuses it without stock. A refusal returns at once
            // and does not go on to the table.
            if (!d || !(d->GetStockCount() > 0 || !d->neverCollected) || d->HasProperty(Prop_disable_drag))
                return data;
            data.valid = true;
            data.source = this;
            // OnDrop and OnDropped branch on this string, so the spellings must match theirs.
            data.kind = "inv";
            data.element = cell;
            data.x = point.x;
            data.y = point.y;
            data.icon = IconSprite(resource);
            data.itemId = resource;
            // Picking the item up counts as having seen it.
            if (d->newMark)
                ClearNewMark(resource, cell);
            return data;
        }
    if (engLayoutObject* tableCell = m_table->FindGridButtonAt(point))
    {
        const engLayoutObject* group = tableCell->GetParent();
        const int32_t resource = m_table->GetSlotResource(group ? group->IndexOfChild(tableCell) : -1);
        data.valid = true;
        data.source = this;
        data.kind = "table";
        data.element = tableCell;
        data.x = point.x;
        data.y = point.y;
        data.icon = IconSprite(resource);
        data.itemId = resource;
        return data;
    }
    if (m_table->IsOverResult(point))
        if (engLayoutObject* product = m_table->GetResultElement())
        {
            data.valid = true;
            data.source = this;
            data.kind = "voduv_product";
            data.element = product;
            data.x = point.x;
            data.y = point.y;
            data.icon = IconSprite(m_table->GetResultResource());
            data.itemId = m_table->GetResultResource();
        }
    return data;
}

bool InventoryDialog::HitTest(const vec2i& point)
{
    // The areas where the window answers for a point. The product cell is asked of the table
    // separately, as it need not lie inside the three named elements.
    engLayout* layout = GetLayout();
    return layout->HitTestObject("inv_group", point) || layout->HitTestObject("voduv_group", point) ||
           layout->HitTestObject("buttons", point) || m_table->IsOverResult(point);
}

bool InventoryDialog::OnDrop(const DragData& data, const vec2i& point)
{
    if (!data.valid)
        return false;
    if (data.kind == "inv")
    {
        // The resource is found again from the cell's place and the page shown at the moment of
        // the drop; data.itemId is not used. An element that is not a direct child of the grid
        // gives -1 and is refused.
        const engLayoutObject* cell = data.element;
        const engLayoutObject* cells = CellGroup();
        const int32_t index = cell && cells && cell->GetParent() == cells ? cells->IndexOfChild(cell) : -1;
        const int32_t resource = index >= 0 ? ResourceAtCell(GetCurrentPage() * kPageSize + index) : -1;
        const VoduvResource* d = VoduvResource::Get(resource);
        if (!d || d->GetStockCount() <= 0)
            return false;
        if (engLayoutObject* target = m_table->FindGridButtonAt(point))
        {
            // Spells cannot be ingredients; the result cell below has no such test.
            if (d->HasProperty(Prop_magic))
                return false;
            const engLayoutObject* group = target->GetParent();
            const int32_t slot = group ? group->IndexOfChild(target) : -1;
            if (slot < 0 || slot >= VoduvTablePanel::kGridSize)
                return false;
            m_table->SetSlot(slot, resource);
            RefreshTable();
            m_techInfoDirty = true;
            return true;
        }
        if (m_table->IsOverResult(point) && m_table->GetResultElement())
        {
            // The order matters: what the result cell holds is given back before PlaceResult puts
            // the dropped item there.
            m_table->ReturnResult(true);
            m_table->Reset();
            // Marked for taking apart; looking for a recipe again would clear that mark.
            m_table->PlaceResult(resource);
            m_table->UpdateButtons();
            m_table->RefreshResult();
            return true;
        }
        return false;
    }
    if (data.kind == "table")
    {
        const engLayoutObject* source = data.element;
        const engLayoutObject* group = source ? source->GetParent() : nullptr;
        const int32_t from = group ? group->IndexOfChild(source) : -1;
        if (from < 0 || from >= VoduvTablePanel::kGridSize)
            return false;
        if (engLayoutObject* target = m_table->FindGridButtonAt(point))
        {
            const int32_t to = target->GetParent() ? target->GetParent()->IndexOfChild(target) : -1;
            const int32_t moved = m_table->GetSlotResource(from);
            if (to < 0 || to >= VoduvTablePanel::kGridSize || !VoduvResource::Get(moved))
                return false;
            // Read before the slots are cleared, or the swap would lose it. With resource 7 in
            // slot 2 and 9 in slot 5, dragging 2 onto 5 empties both, then puts 7 in slot 5 and 9
            // in slot 2. If the target was empty, the source slot simply stays empty.
            const int32_t other = m_table->GetSlotResource(to);
            // Both go back to the stock first, so that the stock stays the one authority.
            m_table->SetSlot(to, -1);
            m_table->SetSlot(from, -1);
            m_table->SetSlot(to, moved);
            if (other >= 0)
                m_table->SetSlot(from, other);
            RefreshTable();
            m_techInfoDirty = true;
            return true;
        }
        // Dropping an ingredient anywhere on the grid takes it off the table; which cell was hit
        // does not matter.
        if (GetLayout()->HitTestObject("inv_group", point))
        {
            m_table->SetSlot(from, -1);
            RefreshTable();
            return true;
        }
        return false;
    }
    // Accepted without changing anything in this window, provided the drag names its source.
    if (data.kind == "fastpanel")
        return data.source != nullptr;
    return false;
}

void InventoryDialog::OnDropped(const DragData& data, DialogDrag* target, const vec2i& point)
{
    (void)point;
    // The target is recognised by its drag name, compared as text. For other targets, and for
    // drags that did not start on the product cell, nothing is done.
    if (data.kind != "voduv_product" || !target || std::string_view(target->GetDragName()) != "FastPanelDialog")
        return;
    // The product leaves the result cell first, so that the buttons are then set for the table as
    // it now stands.
    m_table->ReturnResult(true);
    m_table->UpdateButtons();
}
