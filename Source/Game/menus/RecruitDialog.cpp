// The recruit window: the offer, the order kept within the money stock, and its redraw.
#include "Source/Game/menus/RecruitDialog.h"

#include "Source/Game/items/VoduvResource.h"
#include "core/PropertyEnum.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
// The element's (or its descendant's) text of the name gets the number as its first argument.
void SetNumber(engLayoutObject* parent, std::string_view name, int64_t value)
{
    // A null parent, a missing name or an element that is not a text all end in a null cast, so
    // the call then writes nothing.
    engLayoutObject* element = parent ? parent->FindByVar(name) : nullptr;
    if (auto* text = dynamic_cast<engLayoutText*>(element))
        text->SetArgument(1, Utf8ToWideString(std::to_string(value)));
}

// The type is the index into kPrices, so Add and Dec both test it here before they use it.
bool InRange(int32_t type) { return type >= 0 && type < RecruitDialog::kTypeCount; }
} // namespace

RecruitDialog::RecruitDialog() : Dialog(String(kLayoutName), true, false) {}

void RecruitDialog::Show()
{
    if (engLayoutObject* backdrop = FindElement("black_screen"))
    {
        const vec2i screen = engGetScreenSize();
        backdrop->SetSize(static_cast<float>(screen.x), static_cast<float>(screen.y));
    }
    Dialog::Show();
    Refresh();
    // A row's place among the children of "avail" is its type, the same numbering OnRequest uses
    // to read a click. The loop stops at the shorter of the price table and the rows, so a layout
    // with fewer rows is filled as far as it goes.
    if (engLayoutObject* offer = FindElement("avail"))
        for (int i = 0; i < kTypeCount && i < offer->GetChildCount(); ++i)
            SetNumber(offer->GetChild(i), "price", kPrices[static_cast<size_t>(i)]);
}

int32_t RecruitDialog::GetTotal() const
{
    // The sum is kept in 64 bits so that large counts cannot overflow while adding; only the
    // result is limited to the 32-bit range.
    int64_t total = 0;
    for (const RecruitOrder& entry : recruitOrder)
        total += static_cast<int64_t>(entry.count) * entry.price;
    return static_cast<int32_t>(std::clamp<int64_t>(total, 0, std::numeric_limits<int32_t>::max()));
}

bool RecruitDialog::Add(int32_t type, const std::string& name)
{
    if (!InRange(type))
        return false;
    const int32_t price = kPrices[static_cast<size_t>(type)];
    const int64_t money = VoduvResource::GetStockCountOfFirstWithProperty(Prop_money);
    // The whole order plus the new unit must fit the stock. With 9 money and two units of type 1
    // (2 x 3 = 6), a third one makes exactly 9 and is accepted, while a unit of type 2 would make
    // 10 and is refused with the order unchanged.
    if (money < static_cast<int64_t>(GetTotal()) + price)
        return false;
    auto entry = std::find_if(recruitOrder.begin(), recruitOrder.end(),
                              [type](const RecruitOrder& order) { return order.type == type; });
    // There is one entry per type, so a repeat only raises the count. A new type goes to the end,
    // which makes the rows in Refresh follow the order in which types were first added.
    if (entry != recruitOrder.end())
        ++entry->count;
    else
        recruitOrder.push_back(RecruitOrder{type, price, 1, name});
    Refresh();
    return true;
}

void RecruitDialog::Dec(int32_t type)
{
    if (!InRange(type))
        return;
    auto entry = std::find_if(recruitOrder.begin(), recruitOrder.end(),
                              [type](const RecruitOrder& order) { return order.type == type; });
    // The decrement sits in the condition and runs only for a found entry. Erasing at 0 keeps
    // every stored count at 1 or more; a type that is not ordered changes nothing.
    if (entry != recruitOrder.end() && --entry->count < 1)
        recruitOrder.erase(entry);
    Refresh();
}

uint32_t RecruitDialog::OnRequest(const engRequest& request)
{
    std::string event;
    const engLayoutObject* sender = request.sender;
    // Only a release with the pointer still over the element counts, so dragging off a button
    // before letting go cancels the click.
    if (request.id != engLayoutObject::kRequestEvent || !sender || !request.value.ToString(event) ||
        !engLayoutObject::SameText(event, "unclick") || !sender->IsHovered())
        return 0;
    const engLayoutObject* parent = sender->GetParent();
    if (engLayoutObject::SameText(sender->GetVar(), "add"))
    {
        // The offer row holds the button one level down.
        const engLayoutObject* row = parent ? parent->GetParent() : nullptr;
        // The row's index in its own parent is the type, so the rows of "avail" must stay in the
        // order of kPrices. A refused Add is simply ignored.
        if (row && row->GetParent())
            Add(row->GetParent()->IndexOfChild(row), row->GetName());
    }
    else if (engLayoutObject::SameText(sender->GetVar(), "dec"))
    {
        // Here the button's parent is already the row, one level less than for "add"; its index
        // among the "items" rows is the type.
        if (parent && parent->GetParent())
            Dec(parent->GetParent()->IndexOfChild(parent));
    }
    return 0;
}

void RecruitDialog::Refresh()
{
    engLayout* layout = GetLayout();
    if (engLayoutObject* rows = FindElement("items"))
    {
        float rowHeight = 0.0f;
        for (int i = 0; i < rows->GetChildCount(); ++i)
        {
            // All rows are hidden first, so a type that has left the order disappears. The tallest
            // row, shown or not, sets the common step for stacking.
            engLayoutObject* row = rows->GetChild(i);
            row->SetVisible(false);
            rowHeight = std::max(rowHeight, row->GetSize().y);
        }
        // Positions count from the middle of "items", so the stack starts half its height above.
        // With a height of 200 and rows of 40, y starts at -100 and the first two rows land at -80
        // and -40.
        float y = -0.5f * rows->GetSize().y;
        for (const RecruitOrder& entry : recruitOrder)
        {
            engLayoutObject* row = entry.type < rows->GetChildCount() ? rows->GetChild(entry.type) : nullptr;
            if (row)
            {
                SetNumber(row, "count", entry.count);
                row->SetVisible(true);
                row->SetPosition(0.0f, y + 0.5f * rowHeight);
            }
            y += rowHeight;
        }
    }
    // The total is written apart from the rows, so it stays current even in a layout without
    // "items".
    if (engLayoutObject* total = FindElement("allCost"))
        if (auto* text = dynamic_cast<engLayoutText*>(total))
            text->SetArgument(1, Utf8ToWideString(std::to_string(GetTotal())));
    layout->ClearRequests();
    layout->Update(0.0f);
}
