// The mod manager window: rows, selection, details, switching, order and deletion.
#include "Source/Game/menus/ModsDialog.h"

#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kRequestImageMode = engLayoutObject::kRequestCustom + 1;
constexpr int32_t kImageModeFit = 2;

// Removes from the back, so requests that were queued before the caller took its count stay in
// place. With 3 waiting and 5 more added by a refill, a count of 3 drops indices 7 down to 3.
void CutRequests(engLayout& layout, int count)
{
    while (layout.GetRequestCount() > count)
        layout.RemoveRequest(layout.GetRequestCount() - 1);
}

std::u16string Wide(const String& text) { return Utf8ToWideString(std::string(text.c_str())); }

// True for a button let go while the pointer is still over it, so dragging off before releasing
// cancels the click. The sender is tested first because a request may have none.
bool IsRelease(const engRequest& request)
{
    std::string event;
    return request.id == engLayoutObject::kRequestEvent && request.sender && request.value.ToString(event) &&
           engLayoutObject::SameText(event, "unclick") && request.sender->IsHovered();
}

// Compares the element's var and not its name. Cloned rows are therefore told apart by their
// parent and index, not by this test.
bool Named(const engRequest& request, std::string_view name)
{
    return request.sender && engLayoutObject::SameText(request.sender->GetVar(), name);
}
} // namespace

ModsDialog::ModsDialog() : Dialog(String("mods"), true, false) { GetLayout()->SetListener(new ItemDrawListener(this)); }

ModsDialog::~ModsDialog()
{
    // The listener points back here.
    GetLayout()->SetListener(nullptr);
}

// Covers both ways of having nothing selected: -1 from a checkbox without a row, and index 0 on an
// empty list. Code that indexes the mods by selection relies on this check.
bool ModsDialog::HasSelection() const
{
    return selection >= 0 && static_cast<size_t>(selection) < ModSystem::ScanMods().size();
}

engLayoutObject* ModsDialog::StateButton(engLayoutObject* row, bool on)
{
    return row ? row->FindByVar(on ? "active" : "disabled") : nullptr;
}

void ModsDialog::Show()
{
    Dialog::Show();
    if (engLayoutObject* black = FindElement("black_screen"))
    {
        const vec2i screen = engGetScreenSize();
        const vec2f at = GetLayout()->GetPosition();
        black->SetSize(vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
        // Moves the backdrop's centre to the middle of the screen, expressed relative to the
        // layout's own position. On a 1920 x 1080 screen with the layout at (700, 540) that gives
        // (260, 0). Rounding keeps it on whole pixels.
        black->SetPosition(vec2f(std::round(static_cast<float>(screen.x) / 2 - at.x),
                                 std::round(static_cast<float>(screen.y) / 2 - at.y)));
        black->SetVisible(true);
    }
    // The folder is read again: a mod copied in while the menu was open is listed.
    ModSystem::ClearModList();
    BuildList();
    if (FindElement("browse_workshop"))
        GetLayout()->ThrowRequest(engLayoutObject::kRequestVisible, "browse_workshop", engRequestParam(true));
}

// Keeps the rows that exist and only adds or removes the difference at the end, so the positions
// of the others stay valid. Row i stands for mod i of the registry, which is why every row is
// refilled afterwards even if the count did not change. The requests made on the way are cut from
// the queue at the end.
void ModsDialog::BuildList()
{
    engLayout& layout = *GetLayout();
    const int queued = layout.GetRequestCount();
    engLayoutObject* area = FindElement("mods_list");
    engLayoutObject* container = FindElement("container");
    engLayoutObject* item = FindElement("item");
    if (area && container && item)
    {
        item->SetVisible(false);
        const float areaHeight = area->GetSize().y;
        const float rowHeight = item->GetSize().y;
        // Rows are shown by their centre, so the band reaches one row height beyond the list on
        // both sides and rows cut by the edge still draw. An area of 400 with rows of 50 gives
        // -250 to 250; the listener clips what sticks out.
        bandTop = -areaHeight / 2 - rowHeight;
        bandBottom = areaHeight / 2 + rowHeight;
        const int count = static_cast<int>(ModSystem::ScanMods().size());
        if (container->GetChildCount() > count)
        {
            // The overflow is the total row height minus the area height, so adding the area back
            // gives the total. Ten rows of 50 in an area of 400 have an overflow of 100; removing
            // one takes the total from 500 to 450 and the overflow to 50. A negative overflow
            // means that the rows fit.
            float running = overflow + areaHeight;
            while (container->GetChildCount() > count)
            {
                // The height is read before the row goes. The row is detached first and deleted
                // here afterwards, so the container holds no pointer to it.
                engLayoutObject* last = container->GetChild(container->GetChildCount() - 1);
                running -= last->GetSize().y;
                container->RemoveChild(last, false);
                delete last;
            }
            layout.Update(0.0f);
            overflow = running - areaHeight;
        }
        else if (container->GetChildCount() < count)
        {
            // An empty container starts at 0 whatever the overflow holds, since its initial 0
            // would otherwise count as a full area of rows.
            float running = container->GetChildCount() > 0 ? overflow + areaHeight : 0.0f;
            while (container->GetChildCount() < count)
            {
                engLayoutObject* copy = item->Clone();
                copy->SetVisible(true);
                const float height = copy->GetSize().y;
                // Half the height is added before placing and half after, because positions are
                // centres measured from the middle of the area. With an area of 400 and rows of 50
                // the first rows land at -175, -125 and -75.
                running += height / 2;
                copy->SetPosition(vec2f(0.0f, running - areaHeight / 2));
                running += height / 2;
                container->AddChild(copy, false, false);
            }
            layout.Update(0.0f);
            overflow = running - areaHeight;
        }
        selection = 0;
        // Sorting precedes both fills: details and rows look mods up by index and would otherwise
        // describe another mod.
        ModSystem::SortMods();
        RefreshDetails();
        FillRows();
    }
    ModListDialog::UpdateVisibility(*this, bandTop, bandBottom);
    if (FindElement("scroll"))
    {
        // The slider is shown only when the rows are taller than the area, and it is then set to
        // its start.
        layout.ThrowRequest(engLayoutObject::kRequestVisible, "scroll", engRequestParam(overflow > 0.0f));
        if (overflow > 0.0f)
            layout.ThrowRequest(engLayoutObject::kRequestCustom, "scroll", engRequestParam(0.0f));
    }
    CutRequests(layout, queued);
    layout.Update(0.0f);
}

// Writes mod i into row i and stops at the shorter of the two lists. Parts a row lacks are
// skipped, so a layout may leave out the icon, the title or the version.
void ModsDialog::FillRows()
{
    engLayoutObject* container = FindElement("container");
    if (!container)
        return;
    engLayout& layout = *GetLayout();
    // The elements' echoes of these changes are not the player's.
    const int queued = layout.GetRequestCount();
    const std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    for (int i = 0; i < container->GetChildCount() && static_cast<size_t>(i) < mods.size(); ++i)
    {
        engLayoutObject* row = container->GetChild(i);
        const ModSystem::ModInfo& mod = mods[static_cast<size_t>(i)];
        const String folder = ModSystem::GetModPath(mod.name);
        if (row->FindByVar("item_icon"))
        {
            // The file name is appended without a separator, so the mod path must already end in
            // one.
            row->ThrowRequest(engLayoutObject::kRequestCustom, "item_icon", engRequestParam(Wide(folder) + u"icon"));
            row->ThrowRequest(kRequestImageMode, "item_icon", engRequestParam(kImageModeFit));
        }
        for (const auto& [name, on] : {std::pair<const char*, bool>{"active", mod.enabled}, {"disabled", !mod.enabled}})
            if (row->FindByVar(name))
                row->ThrowRequest(engLayoutObject::kRequestVisible, name, engRequestParam(on));
        if (row->FindByVar("check"))
            row->ThrowRequest(engLayoutObject::kRequestCustom, "check", engRequestParam(mod.enabled));
        if (row->FindByVar("item_title"))
            row->ThrowRequest(engLayoutObject::kRequestCustom, "item_title", engRequestParam(Wide(mod.GetTitle())));
        // The selection mark and the version text go to the state button that was just made
        // visible. Passing false to unselected rows clears an earlier mark.
        if (engLayoutObject* state = StateButton(row, mod.enabled))
        {
            state->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(i == selection));
            if (state->FindByVar("item_version"))
                state->ThrowRequest(engLayoutObject::kRequestCustom, "item_version",
                                    engRequestParam(Wide(mod.GetVersionText())));
        }
    }
    // A "check" request left in the queue would look like a player's tick to OnRequest, which
    // would select that row, set the changed flag and write the mod list.
    CutRequests(layout, queued);
}

// Moves only the highlight, for a click that changes neither order nor switches. It addresses the
// state button matching each mod's enabled flag, the one FillRows last made visible.
void ModsDialog::MarkSelection()
{
    engLayoutObject* container = FindElement("container");
    if (!container)
        return;
    engLayout& layout = *GetLayout();
    const int queued = layout.GetRequestCount();
    const std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    for (int i = 0; i < container->GetChildCount() && static_cast<size_t>(i) < mods.size(); ++i)
        if (engLayoutObject* state = StateButton(container->GetChild(i), mods[static_cast<size_t>(i)].enabled))
            state->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(i == selection));
    CutRequests(layout, queued);
}

// Without a selection the "buttons" and "info" groups are hidden and their old contents left as
// they are. Otherwise everything shown about the mod is sent again, including which buttons can be
// pressed.
void ModsDialog::RefreshDetails()
{
    engLayout& layout = *GetLayout();
    const int queued = layout.GetRequestCount();
    const auto request = [this, &layout](std::string_view name, int32_t kind, const engRequestParam& value) {
        if (FindElement(name))
            layout.ThrowRequest(kind, name, value);
    };
    const bool selected = HasSelection();
    request("buttons", engLayoutObject::kRequestVisible, engRequestParam(selected));
    request("info", engLayoutObject::kRequestVisible, engRequestParam(selected));
    if (selected)
    {
        const std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
        const ModSystem::ModInfo& mod = mods[static_cast<size_t>(selection)];
        const int32_t count = static_cast<int32_t>(mods.size());
        request("icon", engLayoutObject::kRequestCustom,
                engRequestParam(Wide(ModSystem::GetModPath(mod.name)) + u"preview"));
        request("icon", kRequestImageMode, engRequestParam(kImageModeFit));
        request("title", engLayoutObject::kRequestCustom, engRequestParam(Wide(mod.GetTitle())));
        request("author", engLayoutObject::kRequestCustom, engRequestParam(Wide(mod.GetAuthor())));
        request("desc", engLayoutObject::kRequestCustom, engRequestParam(Wide(mod.GetDescription(false))));
        request("version", engLayoutObject::kRequestCustom, engRequestParam(Wide(mod.GetVersionText())));
        request("setup", engLayoutObject::kRequestVisible, engRequestParam(mod.enabled));
        request("disable", engLayoutObject::kRequestEnabled, engRequestParam(mod.enabled));
        request("enable", engLayoutObject::kRequestEnabled, engRequestParam(!mod.enabled));
        // The first mod cannot go up and the last cannot go down: of three mods, order 0 has only
        // down and order 2 only up. OnRequest tests the row index instead, so the two agree while
        // the orders run from 0 to count - 1 in row order.
        request("order_up", engLayoutObject::kRequestEnabled, engRequestParam(mod.order > 0));
        request("order_down", engLayoutObject::kRequestEnabled, engRequestParam(mod.order < count - 1));
    }
    CutRequests(layout, queued);
    layout.Update(0.0f);
}

// Uses the selection at the time of the answer, as an index into the same list the rows follow.
// BuildList then fits the rows to the remaining mods and selects the first one.
void ModsDialog::DeleteSelected()
{
    changed = true;
    ModSystem::DeleteMod(selection);
    BuildList();
    FillRows();
    RefreshDetails();
}

uint32_t ModsDialog::OnRequest(const engRequest& request)
{
    // This is the registry's own list and not a copy, so the writes below are what SortMods and
    // WriteModList work on.
    std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    bool on = false;
    if (request.id == engLayoutObject::kRequestCustom && Named(request, "check") &&
        request.value.GetKind() == engRequestParam::kBool && request.value.ToBool(on))
    {
        // The checkbox sits directly in its row, so the row's index is the mod's index. Ticking a
        // box also selects its row; without a parent the -1 makes HasSelection fail and nothing is
        // switched.
        engLayoutObject* row = request.sender->GetParent();
        selection = row ? row->GetIndexInParent() : -1;
        if (HasSelection())
        {
            changed = true;
            mods[static_cast<size_t>(selection)].enabled = on;
            ModSystem::WriteModList();
            FillRows();
            RefreshDetails();
        }
    }
    if (IsRelease(request))
    {
        if (Named(request, "browse_workshop"))
            DRM_Workshop::OpenWorkshopPage();
        else if (HasSelection())
        {
            const size_t count = mods.size();
            if (Named(request, "delete"))
            {
                auto* question = new FuncYesNoDialog(String("mess_remove_mod"));
                // The question is this window's child: it answers while this window lives.
                question->SetAnswerFunction([this](bool yes, SimpleVariant) {
                    if (yes)
                        DeleteSelected();
                });
                AddChild(question);
            }
            else if ((Named(request, "order_up") && selection > 0) ||
                     (Named(request, "order_down") && static_cast<size_t>(selection) + 1 < count))
            {
                // Swaps the order numbers of two neighbours. For A 0, B 1, C 2 with B selected, up
                // gives B order 0, moves the selection to 0 and gives A order 1. Sorting then puts
                // B first, and the selection still points at it. The range test above keeps both
                // indices inside the list.
                const int32_t step = Named(request, "order_up") ? -1 : 1;
                changed = true;
                mods[static_cast<size_t>(selection)].order += step;
                selection += step;
                mods[static_cast<size_t>(selection)].order -= step;
                ModSystem::SortMods();
                ModSystem::WriteModList();
                FillRows();
                RefreshDetails();
            }
        }
    }
    // The parent test leaves out the template "item", which is not a child of the container.
    if (Named(request, "item") && request.sender->GetParent() == FindElement("container"))
    {
        selection = request.sender->GetIndexInParent();
        MarkSelection();
        RefreshDetails();
    }
    float v = 0.0f;
    if (request.id == engLayoutObject::kRequestCustom && Named(request, "scroll") && request.value.ToFloat(v))
    {
        // The slider value scales the overflow: with an overflow of 100, a value of 0.5 moves the
        // rows up by 50. Row visibility must be worked out again after each move.
        if (engLayoutObject* container = FindElement("container"))
            container->SetPosition(vec2f(0.0f, -overflow * v));
        ModListDialog::UpdateVisibility(*this, bandTop, bandBottom);
    }
    return 0;
}
