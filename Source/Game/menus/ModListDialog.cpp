// The mod list window: the workshop's answers, the merged rows, the scrolled and clipped items.
#include "Source/Game/menus/ModListDialog.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engGameApp.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Drops the requests queued after the first count ones (the echoes of the dialog's own changes).
void CutRequests(engLayout& layout, int count)
{
    // Removes from the end, so the older requests keep their places and order.
    while (layout.GetRequestCount() > count)
        layout.RemoveRequest(layout.GetRequestCount() - 1);
}
} // namespace

// Clips the scrolled items to the area of "mods_list": set before the container is drawn, cleared
// after it. This cuts items that are partly outside, while UpdateVisibility hides those further
// away.
bool ModListDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!object || object->GetVar() != "container")
        return object && object->IsVisible();
    if (!before)
    {
        engDraw::Instance()->ClearClipRect();
        return true;
    }
    if (engLayoutObject* area = m_dialog->FindElement("mods_list"))
    {
        int32_t rect[4];
        ScreenRect(*area, rect);
        engDraw::Instance()->SetClipRect(rect[0], rect[1], rect[2], rect[3]);
    }
    return true;
}

// Gives left, top, width and height in whole pixels. The scales of all parents are multiplied in,
// since the size is stored unscaled: a width of 300 under a parent at 0.5 becomes 150, and with
// the centre at 400 the left edge is 325.
void ModListDialog::ScreenRect(const engLayoutObject& element, int32_t out[4])
{
    vec2f scale = element.GetScale();
    for (const engLayoutObject* parent = element.GetParent(); parent; parent = parent->GetParent())
    {
        scale.x *= parent->GetScale().x;
        scale.y *= parent->GetScale().y;
    }
    const float w = element.GetSize().x * scale.x;
    const float h = element.GetSize().y * scale.y;
    const vec2f centre = element.GetWorldPosition();
    out[0] = static_cast<int32_t>(std::floor(centre.x - w / 2 + 0.5f));
    out[1] = static_cast<int32_t>(std::floor(centre.y - h / 2 + 0.5f));
    out[2] = static_cast<int32_t>(std::floor(w + 0.5f));
    out[3] = static_cast<int32_t>(std::floor(h + 0.5f));
}

// The two flags take effect in Show: beside moves the window to the right of the centre, and close
// set to false hides the close button. The rows are not built here but in Update, once the
// workshop's records are in.
ModListDialog::ModListDialog(const std::vector<ModSystem::ModInfo>& mods, bool beside, bool close)
    : Dialog(String("mods_list"), true, false), besideOther(beside), showClose(close), gameMods(mods)
{
    GetLayout()->SetListener(new ItemDrawListener(this));
}

ModListDialog::ModListDialog() : ModListDialog(std::vector<ModSystem::ModInfo>(), false, true) {}

ModListDialog::~ModListDialog()
{
    // The listener points back here.
    GetLayout()->SetListener(nullptr);
}

void ModListDialog::SetVisible(std::string_view name, bool on)
{
    // A name the layout does not have is skipped, so no request is thrown for it.
    if (FindElement(name))
        GetLayout()->ThrowRequest(engLayoutObject::kRequestVisible, name, engRequestParam(on));
}

// Puts up the waiting sign, asks the workshop for the details of the game's mods and places the
// window. The list itself appears later, when Update finds no record left pending.
void ModListDialog::Show()
{
    Dialog::Show();
    GetLayout()->SetPosition(vec2f(0.0f, 0.0f));
    SetVisible("wait", true);
    std::vector<uint64_t> ids;
    ids.reserve(gameMods.size());
    for (const ModSystem::ModInfo& mod : gameMods)
        ids.push_back(mod.id);
    pendingDetails = DRM_Workshop::Instance()->RequestDetails(ids);
    const vec2i screen = engGetScreenSize();
    const float w = static_cast<float>(screen.x / 2);
    const float h = static_cast<float>(screen.y / 2);
    if (engLayoutObject* black = FindElement("black_screen"))
    {
        // Positions are centres, so half the screen together with the full screen size covers it
        // completely.
        black->SetPosition(vec2f(w, h));
        black->SetSize(vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
        black->SetVisible(true);
    }
    engLayoutObject* window = FindElement("window");
    // The parent is moved rather than the window, so what else hangs on it moves along. On a 1920
    // wide screen a window of 600 is centred at 960, or at 1560 when it stands beside another.
    if (window && window->GetParent())
        window->GetParent()->SetPosition(besideOther ? vec2f(w + window->GetSize().x, h) : vec2f(w, h));
    engLayoutObject* close = FindElement("close");
    if (!showClose && close && close->GetParent())
        close->GetParent()->SetVisible(false);
}

// Polls the pending records while the dialog is shown. Each finished one is copied into the
// matching mod and dropped, and when none is left the list is built once.
uint32_t ModListDialog::Update(float dt)
{
    if (waitingForDetails && IsShown())
    {
        for (size_t i = 0; i < pendingDetails.size();)
        {
            const DRM_Workshop::ItemDetails& record = *pendingDetails[i];
            const auto entry = record.ready ? std::find_if(gameMods.begin(), gameMods.end(),
                                                           [&record](const auto& mod) { return mod.id == record.id; })
                                            : gameMods.end();
            if (entry == gameMods.end())
            {
                // A record that is not ready stays in the list and is looked at again on the next
                // update.
                ++i;
                continue;
            }
            // Empty fields of a record leave the mod's own name and titles in place.
            if (!record.name_dir.empty())
                entry->name = String(record.name_dir.c_str());
            if (!record.title.empty())
                entry->titles.fill(String(record.title.c_str()));
            // The next record moves into position i, so i is not advanced here. The reference
            // record must not be used after this line.
            pendingDetails.erase(pendingDetails.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (pendingDetails.empty())
        {
            waitingForDetails = false;
            SetVisible("wait", false);
            // Has to wait for all the records: Rebuild sorts and matches mods by name, and the
            // names may just have been replaced above.
            Rebuild();
        }
    }
    return Dialog::Update(dt);
}

// Merges the game's mods with the enabled ones into one sorted list of rows, then adjusts the
// number of item copies and refills them. Copies are reused, with child i of the container showing
// rows[i].
void ModListDialog::Rebuild()
{
    engLayout& layout = *GetLayout();
    const int queued = layout.GetRequestCount();
    const std::vector<ModSystem::ModInfo> enabled = ModSystem::GetEnabledMods();
    // Holds pointers into gameMods and the local enabled list, so neither may change until the
    // rows are built.
    std::vector<const ModSystem::ModInfo*> merged;
    merged.reserve(gameMods.size() + enabled.size());
    for (const ModSystem::ModInfo& mod : gameMods)
        merged.push_back(&mod);
    for (const ModSystem::ModInfo& mod : enabled)
        merged.push_back(&mod);
    // The game's record of a name that both lists hold comes first and gives the row.
    std::stable_sort(merged.begin(), merged.end(), [](const auto* a, const auto* b) {
        return std::string(a->name.c_str()) < std::string(b->name.c_str());
    });
    std::vector<ModStruct> built;
    for (const ModSystem::ModInfo* mod : merged)
    {
        // Equal names are neighbours after the sort, so comparing with the last row is enough. The
        // game's b and a with enabled b and c sort to a, b, b, c and give the rows a, b and c.
        if (!built.empty() && built.back().name == mod->name.c_str())
            continue;
        ModStruct row;
        row.id = mod->id;
        row.name = mod->name.c_str();
        row.title = mod->GetTitle().c_str();
        row.usedByGame =
            std::any_of(gameMods.begin(), gameMods.end(), [&row](const auto& m) { return row.name == m.name.c_str(); });
        row.enabledHere =
            std::any_of(enabled.begin(), enabled.end(), [&row](const auto& m) { return row.name == m.name.c_str(); });
        built.push_back(std::move(row));
    }
    rows = std::move(built);

    engLayoutObject* area = FindElement("mods_list");
    engLayoutObject* container = FindElement("container");
    engLayoutObject* item = FindElement("item");
    if (area && container && item)
    {
        item->SetVisible(false);
        const float areaHeight = area->GetSize().y;
        // The limits reach one item height beyond the area on both sides: an area of 400 and an
        // item of 40 give -240 to 240. An item is thus hidden only when its centre is past that,
        // well outside the clipped part.
        visibleTop = -areaHeight / 2 - item->GetSize().y;
        visibleBottom = areaHeight / 2 + item->GetSize().y;
        const int wanted = static_cast<int>(rows.size());
        if (wanted > container->GetChildCount())
        {
            // Recovers the height of the present items from scrollExtent, which is that height
            // less the area. Three items of 40 in an area of 400 have an extent of -280, so
            // running starts at 120 and a fourth is centred at 120 + 20 - 200 = -60.
            float running = container->GetChildCount() > 0 ? scrollExtent + areaHeight : 0.0f;
            while (container->GetChildCount() < wanted)
            {
                engLayoutObject* copy = item->Clone();
                copy->SetVisible(true);
                const float height = copy->GetSize().y;
                copy->SetPosition(vec2f(0.0f, running + height / 2 - areaHeight / 2));
                running += height;
                container->AddChild(copy, false, false);
            }
            layout.ClearRequests();
            scrollExtent = running - areaHeight;
        }
        else if (wanted < container->GetChildCount())
        {
            float running = areaHeight + scrollExtent;
            // Taking items off the end leaves the positions of the remaining ones valid. The
            // height is read before the item is deleted.
            while (container->GetChildCount() > wanted)
            {
                engLayoutObject* last = container->GetChild(container->GetChildCount() - 1);
                running -= last->GetSize().y;
                container->RemoveChild(last, false);
                delete last;
            }
            layout.ClearRequests();
            scrollExtent = running - areaHeight;
        }
        clickedIndex = 0;
        // Needed even when the number of items is unchanged, because a reused copy may now stand
        // for another mod.
        RefreshItems();
    }
    UpdateVisibility(*this, visibleTop, visibleBottom);
    SetVisible("scroll", scrollExtent > 0.0f);
    if (scrollExtent > 0.0f)
        layout.ThrowRequest(engLayoutObject::kRequestCustom, "scroll", engRequestParam(0.0f));
    // Requests added during the rebuild are dropped so that the dialog does not react to its own
    // changes. The count may already be below queued, because ClearRequests runs when items were
    // added or removed.
    CutRequests(layout, std::min(queued, layout.GetRequestCount()));
    layout.Update(0.0f);
}

void ModListDialog::RefreshItems()
{
    engLayoutObject* container = FindElement("container");
    if (!container)
        return;
    // Bounded by both counts, so a child without a row or a row without a child is never touched.
    for (int i = 0; i < container->GetChildCount() && i < static_cast<int>(rows.size()); ++i)
    {
        engLayoutObject* child = container->GetChild(i);
        const ModStruct& row = rows[static_cast<size_t>(i)];
        // A row comes from at least one of the two lists, so one mark of the three is shown: a mod
        // in both gets "item_ok", one enabled here alone "item_fail", one used by the game alone
        // "item_save".
        const bool shown[3] = {row.enabledHere && row.usedByGame, row.enabledHere && !row.usedByGame,
                               row.usedByGame && !row.enabledHere};
        const char* marks[3] = {"item_ok", "item_fail", "item_save"};
        const std::u16string title = Utf8ToWideString(row.title);
        for (int k = 0; k < 3; ++k)
        {
            // Thrown on the child rather than on the layout, because each copy contains marks of
            // the same names. The title goes to the hidden marks too, so whichever is shown
            // carries it.
            child->ThrowRequest(engLayoutObject::kRequestVisible, marks[k], engRequestParam(shown[k]));
            child->ThrowRequest(engLayoutObject::kRequestCustom, marks[k], engRequestParam(title));
        }
    }
}

// Shows the children whose centre, after adding the container's scroll offset, lies between the
// limits, both ends included. With the container at -100 an item at 150 counts as 50. It has to be
// repeated after each move of the container.
void ModListDialog::UpdateVisibility(Dialog& dialog, float top, float bottom)
{
    if (engLayoutObject* container = dialog.FindElement("container"))
    {
        const float base = container->GetPosition().y;
        for (int i = 0; i < container->GetChildCount(); ++i)
        {
            engLayoutObject* child = container->GetChild(i);
            const float y = child->GetPosition().y + base;
            child->SetVisible(top <= y && y <= bottom);
        }
    }
    dialog.GetLayout()->Update(0.0f);
}

uint32_t ModListDialog::OnRequest(const engRequest& request)
{
    std::string event;
    if (request.id == engLayoutObject::kRequestEvent && request.sender && request.value.ToString(event) &&
        engLayoutObject::SameText(event, "unclick") && request.sender->GetLayout() &&
        engLayoutObject::SameText(request.sender->GetVar(), "item"))
    {
        // The position among the container's children is also the index into rows. The range check
        // below guards against a click with no matching row.
        clickedIndex = request.sender->GetIndexInParent();
        if (clickedIndex >= 0 && static_cast<size_t>(clickedIndex) < rows.size())
            DRM_Workshop::OpenItemPage(rows[static_cast<size_t>(clickedIndex)].id);
    }
    float v = 0.0f;
    if (request.sender && engLayoutObject::SameText(request.sender->GetVar(), "scroll") &&
        request.id == engLayoutObject::kRequestCustom && request.value.ToFloat(v))
    {
        // The value is a fraction of scrollExtent: an extent of 200 at 0.5 moves the container to
        // -100.
        if (engLayoutObject* container = FindElement("container"))
            container->SetPosition(vec2f(0.0f, -scrollExtent * v));
        // Comes after the move because it reads the container's new position.
        UpdateVisibility(*this, visibleTop, visibleBottom);
        GetLayout()->ClearRequests();
    }
    return 0;
}
