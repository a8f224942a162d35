// The inventory window's least form: its stock cells, the crafting table it feeds and the recipe
// editor's keys.
#include "Source/Game/menus/InventoryDialog.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <string>
#include <string_view>

namespace
{
constexpr int32_t kKeyF2 = 0x71;
constexpr int32_t kKeyPlus = 0xBB;
constexpr int32_t kKeyMinus = 0xBD;
constexpr int32_t kKeyNumPlus = 0x6B;
constexpr int32_t kKeyNumMinus = 0x6D;

bool IsClickRequest(const engRequest& request)
{
    std::string text;
    return request.id == engLayoutObject::kRequestEvent && request.value.ToString(text) &&
           engLayoutObject::SameText(text, "click");
}

// The workplace kinds of the editor's number keys 1 to 6; 0 sets none.
constexpr int32_t kEditorWorkplaces[] = {0,           Prop_kitchen,   Prop_lab,      Prop_workshop,
                                         Prop_smithy, Prop_workbench, Prop_millstone};
} // namespace

InventoryDialog::InventoryDialog() : Dialog(String(kLayoutName))
{
    m_table = new VoduvTablePanel(GetLayout(), this);
    GetLayout()->SetListener(new TableDrawListener(this));
}

InventoryDialog::~InventoryDialog()
{
    // The table gives its waiting result back while the window still answers its calls.
    m_table = nullptr;
    GetLayout()->SetListener(nullptr);
}

void InventoryDialog::Show()
{
    Dialog::Show();
    m_table->Reset();
    RefreshStock();
    RefreshTable();
}

void InventoryDialog::Refresh()
{
    RefreshStock();
    if (engLayoutObject* editor = FindElement("editor_mode"))
        editor->SetVisible(m_editor);
}

void InventoryDialog::RefreshStock()
{
    m_stockCells.clear();
    for (int32_t i = 0; static_cast<int32_t>(m_stockCells.size()) < kStockCells; ++i)
    {
        const VoduvResource* r = VoduvResource::Get(i);
        if (!r)
            break;
        if (VoduvResource::GetStockCountAt(i) > 0)
            m_stockCells.push_back(i);
    }
    engLayoutObject* group = FindElement("inv_group");
    for (int c = 0; group && c < group->GetChildCount(); ++c)
    {
        engLayoutObject* cell = group->GetChild(c);
        const int32_t resource =
            c < static_cast<int32_t>(m_stockCells.size()) ? m_stockCells[static_cast<size_t>(c)] : -1;
        cell->SetVisible(resource >= 0);
        std::string label;
        if (const VoduvResource* r = VoduvResource::Get(resource))
            label =
                std::string(r->name.Text().c_str()) + " " + std::to_string(VoduvResource::GetStockCountAt(resource));
        for (int k = 0; k < cell->GetChildCount(); ++k)
            if (auto* text = dynamic_cast<engLayoutText*>(cell->GetChild(k)))
                text->SetText(Utf8ToWideString(label));
        cell->SetAlpha(resource >= 0 && resource == m_selectedResource ? 1.0f : 0.7f);
    }
    const VoduvResource* selected = VoduvResource::Get(m_selectedResource);
    if (auto* title = dynamic_cast<engLayoutText*>(FindElement("selected_name")))
        title->SetText(selected ? Utf8ToWideString(selected->name.Text().c_str()) : std::u16string());
}

void InventoryDialog::RefreshTable()
{
    m_table->FindMatchingRecipe();
    m_table->RefreshResult();
    m_table->UpdateButtons();
    Refresh();
}

void InventoryDialog::ClickGridPosition(int32_t position)
{
    if (m_table->GetSlotResource(position) >= 0)
        m_table->SetSlot(position, -1);
    else if (m_selectedResource >= 0)
        m_table->SetSlot(position, m_selectedResource);
    RefreshTable();
}

uint32_t InventoryDialog::OnRequest(const engRequest& request)
{
    const engLayoutObject* sender = request.sender;
    if (!sender || !IsClickRequest(request))
        return 0;
    const std::string_view name = sender->GetName();
    const engLayoutObject* parent = sender->GetParent();
    if (parent && engLayoutObject::SameText(parent->GetName(), "voduv_group"))
    {
        ClickGridPosition(parent->IndexOfChild(sender));
        return 0;
    }
    if (parent && engLayoutObject::SameText(parent->GetName(), "inv_group"))
    {
        const int index = parent->IndexOfChild(sender);
        if (index >= 0 && index < static_cast<int>(m_stockCells.size()))
            m_selectedResource = m_stockCells[static_cast<size_t>(index)];
        Refresh();
        return 0;
    }
    if (engLayoutObject::SameText(name, "apply_voduv"))
    {
        m_table->Voduv();
        RefreshTable();
    }
    else if (engLayoutObject::SameText(name, "voduv_result"))
    {
        // Waiting items go back to the stock; an empty slot takes the selected item to be taken
        // apart.
        if (m_table->GetResultCount() > 0 && !m_table->IsPlacedItem())
            m_table->ReturnResult(true);
        else if (m_table->GetResultCount() == 0)
            m_table->PlaceResult(m_selectedResource);
        m_table->RefreshResult();
        Refresh();
    }
    else if (engLayoutObject::SameText(name, "extract"))
    {
        m_table->Extract();
        RefreshTable();
    }
    else if (engLayoutObject::SameText(name, "pattern"))
    {
        const VoduvResource* selected = VoduvResource::Get(m_selectedResource);
        m_table->SelectRecipe(selected ? selected->recipeIndex : -1, true);
        Refresh();
    }
    else if (engLayoutObject::SameText(name, "clear_grid"))
    {
        m_table->ClearGrid();
        RefreshTable();
    }
    else if (engLayoutObject::SameText(name, "close"))
        Close();
    return 0;
}

bool InventoryDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    m_pointer = vec2i(x, y);
    return Dialog::OnPointer(kind, x, y);
}

bool InventoryDialog::OnKey(int32_t key, bool pressed)
{
    if (pressed && key == kKeyF2)
    {
        m_editor = !m_editor;
        Refresh();
        return true;
    }
    // The editor's keys are its own: they reach neither the layout nor the game.
    if (pressed && m_editor && OnEditorKey(key))
    {
        Refresh();
        return true;
    }
    return Dialog::OnKey(key, pressed);
}

bool InventoryDialog::OnEditorKey(int32_t key)
{
    if (key >= '0' && key <= '6')
        m_table->SetVoduvNeed(kEditorWorkplaces[key - '0']);
    else if (key == kKeyPlus || key == kKeyNumPlus)
        m_table->ChangeProduceCount(1);
    else if (key == kKeyMinus || key == kKeyNumMinus)
        m_table->ChangeProduceCount(-1);
    else if (key == 'G')
    {
        const Recipe* recipe = Reciper::GetRecipe(m_table->GetEditorRecipe());
        m_table->SetGroup(recipe ? recipe->group + 1 : 1);
    }
    else if (key == 'S')
        m_table->SaveRecipe();
    else
        return false;
    return true;
}

DragData InventoryDialog::GetDragData(const vec2i& point)
{
    DragData data;
    if (m_table->FindGridButtonAt(point) || !m_table->IsOverResult(point) || m_table->GetResultCount() <= 0)
        return data;
    const VoduvResource* result = VoduvResource::Get(m_table->GetResultResource());
    if (!result)
        return data;
    data.valid = true;
    data.source = this;
    data.kind = "voduv_product";
    data.element = m_table->GetResultElement();
    data.x = point.x;
    data.y = point.y;
    data.icon = Ref<Sprite>(result->icon.Get());
    data.itemId = result->index;
    return data;
}

void InventoryDialog::OnDropped(const DragData& data, DialogDrag* target, const vec2i& point)
{
    (void)target, (void)point;
    if (data.kind != "voduv_product")
        return;
    m_table->ReturnResult(true);
    m_table->RefreshResult();
}

bool InventoryDialog::TableDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!object)
        return false;
    if (!before && m_dialog && object->GetParent() &&
        engLayoutObject::SameText(object->GetParent()->GetName(), "voduv_group"))
        m_dialog->m_table->DrawSlotIcon(*object);
    return object->IsVisible();
}
