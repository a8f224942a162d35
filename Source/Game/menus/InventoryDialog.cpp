// The inventory window: its tab lists, pages, tabs, selection and undo, requests, pointer and
// keys, showing, hiding and closing, and the recipe editor's keys.
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/hud/LayoutTexts.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/objects/DebugMode.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engInput.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
// Only the numeric keypad's plus and minus are covered; the codes are compared with the key number
// that OnKey receives.
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyNumPlus = 0x6B;
constexpr int32_t kKeyNumMinus = 0x6D;
// The layout is shrunk a little on displays this high or lower.
constexpr int32_t kSmallDisplayHeight = 800;
constexpr float kSmallDisplayScale = 0.97f;

// The workplace kinds of the editor's Ctrl and number keys 1 to 6; 0 sets none.
constexpr int32_t kEditorWorkplaces[] = {
    0, Prop_smithy, Prop_kitchen, Prop_lab, Prop_workshop, Prop_workbench, Prop_millstone};
// The editor's lines in the message list: never replacing a line, in the editor's category.
constexpr int32_t kEditorMessageCategory = 16;
// The running game's tech modes in which a recipe's technology can be opened from here.
constexpr int32_t kTechTreeMode = 2;
constexpr int32_t kOpenedTechTreeMode = 3;
// Sent line by line to the message list by H in OnEditorKey. The texts repeat the order of
// kEditorWorkplaces and the key ranges tested there, so a change to either has to be made here
// too.
const char* const kEditorHelp[] = {"To change craft need press Ctrl and:",
                                   "0 no needs",
                                   "1 need smithy",
                                   "2 need kitchen",
                                   "3 need lab",
                                   "4 need workshop",
                                   "5 need workbench",
                                   "6 need millstone",
                                   "",
                                   "To change group press number: (1,2,3,4,5)",
                                   "",
                                   "To change produce count press +/-"};

void EditorMessage(const std::string& text) { Messager::AddMessage(String(text), -1, kEditorMessageCategory); }

// The request must be an event whose value converts to text; a value of another kind is no match.
// The id is tested first, so custom requests carrying a bool fail before any conversion.
bool RequestText(const engRequest& request, const char* text)
{
    std::string value;
    return request.id == engLayoutObject::kRequestEvent && request.value.ToString(value) &&
           engLayoutObject::SameText(value, text);
}

// An object matches by its name or by its var, since layouts may set either. Null gives false,
// which lets OnRequest pass a sender's parent without testing it first.
bool Named(const engLayoutObject* object, std::string_view name)
{
    return object &&
           (engLayoutObject::SameText(object->GetName(), name) || engLayoutObject::SameText(object->GetVar(), name));
}

void ShowTutorial(const char* name)
{
    if (IHudHost* host = IHudHost::Get())
        host->ShowTutorial(name);
}

// A resource has a recipe that makes it that is available and allowed.
bool HasUsableRecipe(int32_t resource)
{
    // A linear search over all recipes. BuildGroups reaches it last in its test, so it runs just
    // for resources with no stock, no available count and no forced listing.
    const int32_t count = Reciper::GetRecipeCount();
    for (int32_t i = 0; i < count; ++i)
        if (const Recipe* recipe = Reciper::GetRecipe(i);
            recipe && recipe->product == resource && recipe->IsAvailable() && recipe->allowed)
            return true;
    return false;
}
} // namespace

InventoryDialog::InventoryDialog() : Dialog(String(kLayoutName), true, true)
{
    m_itemHint = std::make_shared<engLayoutHint>(GetLayout(), std::string(), 0.0f, 1, 1, 2);
    m_equipHint = new LayoutHintEquip(GetLayout(), "equip", 0.0f, 1, 1, 2);
    GetLayout()->SetListener(new ItemDrawListener(this));
    m_table = new VoduvTablePanel(GetLayout(), this);
    if (engGetScreenSize().y <= kSmallDisplayHeight)
        GetLayout()->SetScale(kSmallDisplayScale);
    // Registered with this window as the owner; the destructor removes its listeners by that same
    // pointer, so the event can't reach a window that is gone.
    AddGlobalEventListener(
        HashString("RefreshResourceCount"),
        GlobalEventListener{new Container<InventoryDialog, void(int)>(this, &InventoryDialog::OnResourceCountChanged),
                            this});
}

// The order matters: outside registrations go first (hints, spine buttons, event listeners), then
// the emitters and the table, and the layout's listener last, because it was created with a
// pointer to this window.
InventoryDialog::~InventoryDialog()
{
    if (Helper* helper = Helper::InstanceIfExists())
        helper->RemoveLayoutHints(GetLayout());
    if (m_spineAttached)
        if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists())
        {
            buttons->Remove(HashString("voduv"));
            buttons->Remove(HashString("table"));
        }
    RemoveGlobalEventListeners(this);
    for (InventoryCell& cell : m_cells)
        cell.emitter.reset();
    // The table gives its waiting product back while the window still answers its calls.
    m_table = nullptr;
    GetLayout()->SetListener(nullptr);
}

// ---- Groups ----

int32_t InventoryDialog::GroupOfApplication(int32_t application)
{
    // Money is put in group 0 by hand; an application from mining to food takes its own number
    // less one, so application 3 within that range lands in group 2. The result -1 means the
    // resource has no tab: BuildGroups leaves it out and LocateResource fails for it.
    if (application == VoduvResource::kAppMoney)
        return 0;
    if (application >= VoduvResource::kAppMining && application <= VoduvResource::kAppFood)
        return application - 1;
    return -1;
}

// Builds the tabs' lists from nothing, so pages go back to 0 and earlier pointers into m_groups
// must not be used afterwards. It has to run before UpdateTabs and RefreshPage, which read these
// lists.
void InventoryDialog::BuildGroups()
{
    m_groups.assign(kGroupCount, InventoryGroup());
    for (int32_t g = 0; g < kGroupCount; ++g)
        m_groups[static_cast<size_t>(g)].number = g + 1;
    // There is no count to go by: the numbers are tried upwards until Get returns null, so the
    // first gap would end the list.
    for (int32_t r = 0;; ++r)
    {
        VoduvResource* resource = VoduvResource::Get(r);
        if (!resource)
            break;
        if (!resource->enabled)
            continue;
        // The mark is used up by this build even if a later test leaves the resource out. A
        // disabled resource keeps its mark, because the loop has already moved on before this
        // line.
        const bool forced = s_forceListed.erase(r) > 0;
        // A resource stays listed with nothing in stock when it is forced, has an available count
        // or can be made by a usable recipe; it is dropped when all four are missing.
        if (resource->GetStockCount() == 0 && !forced && resource->GetAvailableCount() == 0 && !HasUsableRecipe(r))
            continue;
        const int32_t group = GroupOfApplication(resource->application);
        if (group < 0)
            continue;
        if (resource->properties.Has(3, Prop_base_cloth, Prop_base_weapon, Prop_no_inv))
            continue;
        m_groups[static_cast<size_t>(group)].items.push_back(r);
    }
    // Rounds up without a special case for empty lists. With kPageSize items the sum is (kPageSize
    // - 1) / kPageSize + 1 = 1 page, and one item more gives 2. An empty list gives |0 - 1| = 1,
    // which divides to 0 for a page size above 1, so it still has one page.
    for (InventoryGroup& group : m_groups)
        group.pageCount = std::abs(static_cast<int32_t>(group.items.size()) - 1) / kPageSize + 1;
    // Just the current tab gets its page back, and just while that page still exists; if the list
    // has shrunk below it, the tab opens on page 0.
    if (InventoryGroup* current = CurrentGroup();
        current && s_rememberedPage >= 0 && s_rememberedPage < current->pageCount)
        current->page = s_rememberedPage;
}

// Null while the static index is -1, before Show has chosen a tab, or while the groups are not
// built. The pointer leads into m_groups, so it must not be kept across BuildGroups.
InventoryGroup* InventoryDialog::CurrentGroup()
{
    return s_currentGroup >= 0 && s_currentGroup < static_cast<int32_t>(m_groups.size())
               ? &m_groups[static_cast<size_t>(s_currentGroup)]
               : nullptr;
}

const InventoryGroup* InventoryDialog::CurrentGroup() const
{
    return s_currentGroup >= 0 && s_currentGroup < static_cast<int32_t>(m_groups.size())
               ? &m_groups[static_cast<size_t>(s_currentGroup)]
               : nullptr;
}

// The position counts through the whole group, not the page, so callers add page * kPageSize to
// the cell's index. Positions past the end give -1, which RefreshPage takes as an empty cell.
int32_t InventoryDialog::ResourceAtCell(int32_t position) const
{
    const InventoryGroup* group = CurrentGroup();
    if (!group || position < 0 || position >= static_cast<int32_t>(group->items.size()))
        return -1;
    return group->items[static_cast<size_t>(position)];
}

int32_t InventoryDialog::GetCurrentPage() const
{
    const InventoryGroup* group = CurrentGroup();
    return group ? group->page : 0;
}

// ---- Pages ----

engLayoutObject* InventoryDialog::CellGroup() const { return Element("inv_group"); }

// Draws the current page again: the cells, the page buttons, the exchange, the arrows and the
// technology panel. It clears m_cells, so it must not be called from a loop over them.
void InventoryDialog::RefreshPage()
{
    m_refreshRequested = false;
    m_cells.clear();
    if (engLayoutObject* cells = CellGroup())
    {
        const InventoryGroup* group = CurrentGroup();
        for (int k = 0; k < cells->GetChildCount(); ++k)
        {
            // On page 1 the first cell shows item kPageSize + 0. Without a group the position is
            // -1, for which ResourceAtCell also returns -1, and the cell is cleared.
            const int32_t position = group ? (group->pageCount > 1 ? group->page * kPageSize + k : k) : -1;
            const int32_t resource = ResourceAtCell(position);
            if (resource >= 0)
                FillCell(cells->GetChild(k), resource);
            else
                ClearCell(cells->GetChild(k));
        }
    }
    UpdatePageButtons();
    RefreshExchange();
    // Requests raised by filling the cells come from code and not from the player, so they are
    // dropped before the layout is updated.
    DiscardRequests();
    GetLayout()->Update(0.0f);
    // Both arrows start hidden, which is the final state for a single page. With three pages, page
    // 0 shows just the next arrow, page 1 both and page 2 just the previous one.
    SetVisibleOf("prev_page", false);
    SetVisibleOf("next_page", false);
    if (const InventoryGroup* group = CurrentGroup(); group && group->pageCount > 1)
    {
        SetVisibleOf("prev_page", group->page > 0);
        SetVisibleOf("next_page", group->page < group->pageCount - 1);
    }
    UpdateTechInfo();
}

// Keeps the template plus one cloned button for each page under "pages". The template is taken to
// be the first child, so the button at child index i stands for page i - 1; OnRequest relies on
// the same shift.
void InventoryDialog::UpdatePageButtons()
{
    engLayoutObject* pages = Element("pages");
    engLayoutObject* templ = pages ? pages->FindByVar("template") : nullptr;
    if (!templ)
        return;
    const InventoryGroup* group = CurrentGroup();
    const int32_t pageCount = group ? group->pageCount : 1;
    // Three pages need four children: the template and three buttons. A single page needs no
    // buttons, so just the template stays.
    const int wanted = pageCount <= 1 ? 1 : pageCount + 1;
    while (pages->GetChildCount() < wanted)
    {
        engLayoutObject* button = templ->Clone();
        // Without this exit a failed clone would leave the child count unchanged and the loop
        // would not end.
        if (!button)
            break;
        pages->AddChild(button, false, true);
        button->Init();
        button->SetVisible(true);
    }
    // The index moves on just past the template; after a removal the next child slides into the
    // same place. With five children and four wanted, the template is passed at 0 and the child at
    // 1 is removed. Which button goes makes no difference, as a button's page follows from its
    // position.
    for (int i = 0; pages->GetChildCount() > wanted && i < pages->GetChildCount();)
    {
        engLayoutObject* child = pages->GetChild(i);
        if (child == templ)
        {
            ++i;
            continue;
        }
        // The layout has to forget the button before it is deleted, or it could keep a pointer to
        // freed memory.
        GetLayout()->ForgetObject(child, true);
        pages->RemoveChild(child, false);
        child->Release();
        delete child;
    }
    const int32_t page = group ? group->page : 0;
    // Each button gets true or false, so the previously marked page is switched off in the same
    // pass. On page 2 the button at index 3 gets true.
    for (int i = 0; i < pages->GetChildCount(); ++i)
        if (auto* button = dynamic_cast<engLayoutButton*>(pages->GetChild(i)); button && button != templ)
            button->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(i == page + 1));
}

// Just the sign of delta counts: any positive value moves one page on, any negative one a page
// back. At either end the page stays, but it is still drawn again.
void InventoryDialog::ChangePage(int32_t delta)
{
    InventoryGroup* group = CurrentGroup();
    if (!group)
        return;
    if (delta > 0 && group->page < group->pageCount - 1)
        ++group->page;
    else if (delta < 0 && group->page > 0)
        --group->page;
    // Static, so the page outlives this window and the next BuildGroups can restore it.
    s_rememberedPage = group->page;
    RefreshPage();
}

// ---- Tabs ----

void InventoryDialog::UpdateTabs(bool keepPage)
{
    // The current group is read back from the checked tab button; with none checked it stays 0.
    // Code that wants another tab must therefore check its button through SelectTab first and not
    // just set s_currentGroup.
    s_currentGroup = 0;
    if (engLayoutObject* tabs = Element("tab_group"))
        for (int i = 0; i < tabs->GetChildCount(); ++i)
        {
            engLayoutObject* tab = tabs->GetChild(i);
            const InventoryGroup* group =
                i < static_cast<int>(m_groups.size()) ? &m_groups[static_cast<size_t>(i)] : nullptr;
            const bool filled = group && !group->items.empty();
            engLayoutObject* image = tab->GetChildCount() > 0 ? tab->GetChild(0) : nullptr;
            // The tab is touched just when its state differs from whether its list has items. An
            // empty or missing group turns the button off and greys its image.
            if (filled && !tab->IsEnabled())
            {
                tab->SetEnabled(true);
                if (image)
                    image->SetColor(kWhite);
            }
            else if (!filled && tab->IsEnabled())
            {
                tab->SetEnabled(false);
                if (image)
                    image->SetColor(kGreyTab);
            }
            if (auto* button = dynamic_cast<engLayoutButton*>(tab); button && button->IsChecked())
            {
                s_currentGroup = i;
                if (Named(tab, "weapon_but"))
                    ShowTutorial("club_voduv");
                else if (Named(tab, "resources_but"))
                    ShowTutorial("drag_res");
            }
            if (!group)
                continue;
            // Counts the new resources for the tab's badge. One with no stock counts just when its
            // recipe is available, so an entry listed for another reason adds nothing. The badge's
            // parent is hidden at 0.
            int32_t fresh = 0;
            for (int32_t r : group->items)
                if (const VoduvResource* d = VoduvResource::Get(r);
                    d && d->newMark && (d->GetStockCount() != 0 || (d->recipe && d->recipe->IsAvailable())))
                    ++fresh;
            if (engLayoutObject* badge = tab->FindByVar("first_time"))
            {
                SetText(badge, Utf8ToWideString(std::to_string(fresh)));
                if (engLayoutObject* parent = badge->GetParent())
                    parent->SetVisible(fresh > 0);
            }
        }
    // With keepPage false the cells are drawn for the group found above. The requests raised by
    // changing the tabs are dropped before the layout update.
    if (!keepPage)
    {
        DiscardRequests();
        GetLayout()->Update(0.0f);
        RefreshPage();
    }
    DiscardRequests();
}

// Checks the tab's button and moves the arrow, but leaves s_currentGroup alone; Show and
// FocusResource call UpdateTabs afterwards to take the change over.
void InventoryDialog::SelectTab(int32_t group)
{
    engLayoutObject* tabs = Element("tab_group");
    engLayoutObject* tab = tabs ? tabs->GetChild(group) : nullptr;
    auto* button = dynamic_cast<engLayoutButton*>(tab);
    if (!button)
        return;
    // Checked with its name cleared, so that the change raises no request under the tab's name.
    const std::string name = button->GetName();
    // The var has to be cleared as well as the name, because Named accepts either. Both are put
    // back as soon as the button is checked.
    const std::string var = button->GetVar();
    button->SetName(std::string());
    button->SetVar(std::string());
    CheckRadioButton(button);
    button->SetName(name);
    button->SetVar(var);
    // The arrow's position is relative to its parent, so the parent's world x is taken off: a tab
    // at world x 300 under a parent at 100 puts the arrow at 200. Its own y is kept.
    if (engLayoutObject* arrow = Element("tab_arrow"))
        arrow->SetPosition(
            vec2f(tab->GetWorldPosition().x - (arrow->GetParent() ? arrow->GetParent()->GetWorldPosition().x : 0.0f),
                  arrow->GetPosition().y));
    DiscardRequests();
}

// ---- Selection ----

void InventoryDialog::Select(engLayoutObject* object)
{
    // The candidate decides the new selection: a cell of the grid gives its resource, a child of
    // "voduv_group" keeps the present one, and anything else, null included, leaves -1 and so
    // selects nothing.
    m_selectedIcon = nullptr;
    int32_t candidate = -1;
    engLayoutObject* parent = object ? object->GetParent() : nullptr;
    if (parent && parent == CellGroup())
    {
        auto* cell = dynamic_cast<engLayoutButton*>(object);
        if (cell)
            CheckRadioButton(cell);
        DiscardRequests();
        const InventoryGroup* group = CurrentGroup();
        // The index is that of the cell on the page, so the page's offset is added to find the
        // item. On page 2 the cell at index 4 is item 2 * kPageSize + 4.
        const int32_t index = parent->IndexOfChild(object);
        candidate = group ? ResourceAtCell(group->page * kPageSize + index) : -1;
        VoduvResource* d = VoduvResource::Get(candidate);
        if (d)
        {
            if (d->name == HashString("club"))
                ShowTutorial("weapon_res");
            if (cell && cell->IsChecked() && Element("inv_selected_icon"))
                m_selectedIcon = IconSprite(candidate);
            if (d->newMark)
                ClearNewMark(candidate, object);
        }
        const int32_t recipe = d ? d->recipeIndex : -1;
        const bool info = recipe != -1 || (d && d->HasProperty(Prop_magic)) || (d && !d->description.empty());
        // While a product is flying the table is left as it is, though the selection itself still
        // changes.
        if (!m_flyingProduct)
        {
            if (recipe != -1)
            {
                // The table's waiting product is given back before the new recipe is set, so that
                // the change of recipe does not meet an old result.
                m_table->ReturnResult(true);
                m_table->SelectRecipe(recipe, true);
            }
            else
            {
                m_table->ClearGrid();
                m_table->ClearPattern();
                m_table->RefreshResult();
            }
        }
        // The gift button is shown just in a biome session, and is enabled there just for a
        // resource without the magic property. An empty cell disables it.
        if (engLayoutObject* gift = Element("gift"))
        {
            gift->SetVisible(GameSession::IsBiome());
            gift->SetEnabled(GameSession::IsBiome() && d && !d->HasProperty(Prop_magic));
        }
        if (d)
        {
            SetText(Element("inv_selected_text"), SelectedTitle(*d));
            SetVisibleOf("voduv_but", info);
        }
    }
    else if (parent && Named(parent, "voduv_group"))
        candidate = m_selected;
    GetLayout()->Update(0.0f);
    GetLayout()->Update(0.0f);
    DiscardRequests();
    // The history takes the selection being left, not the new one. Choosing A, B and C leaves A
    // and B in it with C selected; Undo then takes B, and the lock it sets keeps C from being
    // pushed. The lock holds for one change of selection. Choosing the same resource again changes
    // nothing here.
    if (candidate != m_selected)
    {
        if (m_selected != -1 && !m_historyLocked)
            m_history.push_back(m_selected);
        m_historyLocked = false;
        m_selected = candidate;
        // A multiplier picked for the previous resource must not carry over to the new one.
        m_produceMultiplier = 1;
        if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists())
            buttons->Play(HashString("table"), HashString("1_idle"), 1, 0.0f);
        m_table->UpdateCounts(m_selected);
    }
    UpdateTechInfo();
    UpdateUndoButton();
    RefreshExchange();
}

// Show calls this while nothing is selected, so the panel does not open with the layout's own
// contents.
void InventoryDialog::ClearSelectedPanel()
{
    SetText(Element("inv_selected_icon"), std::u16string());
    SetText(Element("inv_selected_text"), std::u16string());
    SetVisibleOf("voduv_but", false);
}

// Shows the technology of the table's result, or of the selected resource while the table has
// none. The panel stays hidden unless the resource has a recipe and a technology name whose node
// is found with a state other than 0.
void InventoryDialog::UpdateTechInfo()
{
    // Cleared before the early return, so a layout without "tech_info" does not make Update try
    // again on each frame.
    m_techInfoDirty = false;
    engLayoutObject* tech = Element("tech_info");
    if (!tech)
        return;
    const int32_t subject = m_table->GetResultResource() >= 0 ? m_table->GetResultResource() : m_selected;
    const VoduvResource* d = VoduvResource::Get(subject);
    Reciper* reciper = Reciper::InstanceIfExists();
    const TechNode* node = reciper && d && Reciper::GetRecipe(d->recipeIndex) && !d->tech.empty()
                               ? reciper->FindTechNode(HashString(d->tech).Hash())
                               : nullptr;
    const bool found = node && node->state != 0;
    if (found)
    {
        SetText(tech->FindByVar("title"), Localize(std::string(node->title.c_str())));
        if (engLayoutObject* bar = tech->FindByVar("bar"))
        {
            // The second fill shows what researching more would add; the technology code keeps
            // no such amount yet, so it equals the first.
            bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(node->progress));
            bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom + 1, engRequestParam(node->progress));
        }
    }
    tech->SetVisible(found);
}

void InventoryDialog::UpdateUndoButton() { SetVisibleOf("undo", !GameSession::IsBiome() && !m_history.empty()); }

// Goes back one selection: the resource is taken off the history, its tab and page are opened, and
// its cell is checked, which runs Select. A resource that is no longer listed gives cell -1; its
// entry is used up and the selection stays.
void InventoryDialog::Undo()
{
    if (!m_history.empty())
    {
        const int32_t resource = m_history.back();
        m_history.pop_back();
        // Set before CheckCell, because Select would otherwise push the selection being left and
        // the next Undo would return to it.
        m_historyLocked = true;
        const int32_t cell = FocusResource(resource);
        if (cell != -1)
            CheckCell(cell);
    }
    UpdateUndoButton();
}

// Finds the tab, page and cell of a resource without changing what is shown. False means that it
// has no tab. True with cell -1 means that its tab exists but does not list it, and page then
// still holds the current page, so callers have to test the cell too.
bool InventoryDialog::LocateResource(int32_t resource, int32_t& group, int32_t& page, int32_t& cell) const
{
    group = s_currentGroup;
    page = GetCurrentPage();
    cell = -1;
    const VoduvResource* d = VoduvResource::Get(resource);
    const int32_t own = d ? GroupOfApplication(d->application) : -1;
    if (!CurrentGroup() || group != own)
    {
        if (own < 0)
            return false;
        group = own;
    }
    if (group < 0 || group >= static_cast<int32_t>(m_groups.size()))
        return false;
    const std::vector<int32_t>& items = m_groups[static_cast<size_t>(group)].items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == resource)
        {
            // The item at index kPageSize + 2 is on page 1 in cell 2.
            page = static_cast<int32_t>(i) / kPageSize;
            cell = static_cast<int32_t>(i) % kPageSize;
            return true;
        }
    return true;
}

// Brings the resource's tab and page into view and returns its cell, or -1 when it has no tab or
// is not listed. It does not select anything; Undo calls CheckCell for that.
int32_t InventoryDialog::FocusResource(int32_t resource)
{
    int32_t group = -1, page = 0, cell = -1;
    if (!LocateResource(resource, group, page, cell))
        return -1;
    if (group == s_currentGroup && page == GetCurrentPage())
    {
        RefreshPage();
        return cell;
    }
    // SelectTab comes first because UpdateTabs reads the checked button. The page can be set just
    // after both, when CurrentGroup has become the new group; UpdateTabs has drawn that group's
    // old page by then, so the page is drawn once more.
    SelectTab(group);
    UpdateTabs(false);
    if (InventoryGroup* current = CurrentGroup(); current && cell != -1)
        current->page = page;
    RefreshPage();
    return cell;
}

// Checking the button marks just the cell; the call of Select is what changes the selection, the
// table and the history.
void InventoryDialog::CheckCell(int32_t cell)
{
    engLayoutObject* cells = CellGroup();
    auto* button = cells ? dynamic_cast<engLayoutButton*>(cells->GetChild(cell)) : nullptr;
    if (!button || cell < 0)
        return;
    button->SetChecked(true);
    Select(button);
}

// Just sets a flag for Update, so many changes within one frame cost one redraw. Resources on
// another tab or page are ignored, and one that is not listed is not added: the lists change in
// BuildGroups.
void InventoryDialog::OnResourceCountChanged(int32_t resource)
{
    int32_t group = -1, page = 0, cell = -1;
    if (LocateResource(resource, group, page, cell) && cell != -1 && group == s_currentGroup &&
        page == GetCurrentPage())
        m_refreshRequested = true;
}

void InventoryDialog::Refresh()
{
    RefreshPage();
    SetVisibleOf("editor_mode", m_editor);
}

// The recipe is matched first, since the result and the state of the buttons depend on what the
// grid now makes. Call this after changing a slot, as the double click in OnPointer does.
void InventoryDialog::RefreshTable()
{
    m_table->FindMatchingRecipe();
    m_table->RefreshResult();
    m_table->UpdateButtons();
}

// ---- Requests ----

bool InventoryDialog::IsUnclickRequest(const engRequest& request) { return RequestText(request, "unclick"); }

// Three kinds of request arrive here. A press on an exchange button starts a hold, a release over
// a button carries out its action, and custom requests report changed tabs, page buttons and
// cells. The actions need the sender to be hovered, so sliding off a button before the release
// cancels it.
uint32_t InventoryDialog::OnRequest(const engRequest& request)
{
    engLayoutObject* sender = request.sender;
    if (sender && RequestText(request, "click") && sender->IsHovered() &&
        (Named(sender, "import") || Named(sender, "export")))
        PressExchangeButton(Named(sender, "import") ? "import" : "export");
    if (sender && IsUnclickRequest(request) && sender->IsHovered())
    {
        // The release over an exchange button moves one more unit, then ends the hold.
        if (Named(sender, "import"))
            ImportOne();
        else if (Named(sender, "export"))
            ExportOne();
        else if (Named(sender, "clear_imports"))
            ClearImports();
        else if (Named(sender, "gift"))
            GiveGift();
        else if (Named(sender, "counter"))
            CycleMultiplier();
        else if (Named(sender, "next_page"))
            ChangePage(1);
        else if (Named(sender, "prev_page"))
            ChangePage(-1);
        else if (Named(sender, "clear"))
            ClearTable();
        else if (Named(sender, "undo"))
            Undo();
        else if (Named(sender, "voduv_but"))
            DescribeSelection();
        else if (Named(sender, "fill_recipe"))
            FillRecipeRequest();
        else if (Named(sender, "extract"))
            TakeApart();
        else if (Named(sender, "apply_voduv"))
            Craft();
        else if (Named(sender->GetParent(), "voduv_group"))
            PointAtMissingIngredient(sender);
    }
    // Placed outside the hover test, so a release away from the button, or one without a sender,
    // also ends the exchange hold.
    if (IsUnclickRequest(request))
    {
        ReleaseExchangeButton();
        return 0;
    }
    if (request.id != engLayoutObject::kRequestCustom)
        return 0;
    // Handled before the value is read as a bool, because a change of tab is taken up whatever the
    // request carries; UpdateTabs looks for the checked tab itself.
    if (Named(sender, "tab_group"))
    {
        UpdateTabs(false);
        return 0;
    }
    bool on = false;
    if (!request.value.ToBool(on))
        return 0;
    engLayoutObject* parent = sender ? sender->GetParent() : nullptr;
    if (parent && Named(parent, "pages"))
    {
        // Child 0 is the template, so the button at index 1 gives page 0 and the template gives
        // -1, which the range test refuses. A button being switched off sends false and is
        // ignored.
        const int32_t page = parent->IndexOfChild(sender) - 1;
        if (InventoryGroup* group = CurrentGroup(); group && on && page >= 0 && page < group->pageCount)
        {
            group->page = page;
            RefreshPage();
        }
    }
    else if (on && sender)
        Select(sender);
    return 0;
}

// ---- Pointer and keys ----

engLayoutObject* InventoryDialog::CellAt(const vec2i& point) const
{
    // Hidden cells are passed over, and the first visible one under the point wins. Null means
    // that the point is between cells or outside them.
    engLayoutObject* cells = CellGroup();
    if (!cells)
        return nullptr;
    for (int i = 0; i < cells->GetChildCount(); ++i)
        if (engLayoutObject* cell = cells->GetChild(i); cell->IsVisible() && cell->HitTest(point))
            return cell;
    return nullptr;
}

// Returns whether the input was used. The steps run in order: end an exchange hold, close on a
// press outside, feed the hints, deal with the cells, the result or the base dialog, then clear
// new marks and answer a double click.
bool InventoryDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    m_pointer = vec2i(x, y);
    const vec2i point(x, y);
    if (kind == engLayoutObject::kLeftUp)
        ReleaseExchangeButton();
    if (kind == engLayoutObject::kLeftDown)
    {
        engLayoutObject* hittest = Element("hittest");
        const FastPanelDialog* hud = FastPanelDialog::Current();
        // A press outside the window closes it, but not one on the HUD's "hit_p1". Without a HUD
        // or a "hittest" element this way of closing is off.
        if (hittest && !hittest->HitTest(point) && hud)
        {
            engLayoutObject* bottom = hud->FindElement("hit_p1");
            if (bottom && !bottom->HitTest(point))
            {
                // Close may refuse while a tutorial is bound to this window, but the press is
                // finished here either way. It counts as used unless it lies on the HUD's "hit_p",
                // so the HUD can still answer it.
                Close();
                return !hud->IsPointOnElement(point, "hit_p");
            }
        }
    }
    const DialogManager* manager = DialogManager::InstanceIfExists();
    // The hints get no input during a drag, and the releases below do nothing special then, so
    // that dropping an item is not also taken for a click on a cell or on the result.
    const bool dragging = manager && manager->IsDragging();
    if (!dragging)
    {
        m_equipHint->HandleInput(kind, x, y);
        m_itemHint->HandleInput(kind, x, y);
        m_table->HandleHintInput(kind, x, y);
    }
    bool consumed = false;
    engLayoutObject* cells = CellGroup();
    if (cells && cells->HitTest(point) && IsShown())
    {
        if (kind == engLayoutObject::kLeftUp && !dragging)
        {
            // The press was taken by the dialog manager's drag detection: the release checks the
            // cell as a press would.
            GetLayout()->HandleInput(engLayoutObject::kLeftDown, point);
            consumed = true;
        }
        else
            consumed = GetLayout()->HitTest(point);
    }
    else if (kind == engLayoutObject::kLeftUp && !dragging && m_table->IsOverResult(point) &&
             !m_table->FindGridButtonAt(point))
    {
        // A click on the table's result sends the product to the inventory. Grid buttons lying
        // under the same point are excluded by the test above, so their clicks still reach the
        // base dialog.
        FlyProductToInventory();
        consumed = true;
    }
    else
        consumed = Dialog::OnPointer(kind, x, y);

    // Moving over a cell is enough to count its resource as seen: the mark is cleared and the
    // state sent on. Afterwards newMark is expected to be off, so further moves over the cell skip
    // this.
    if (kind == engLayoutObject::kMove)
        if (engLayoutObject* cell = CellAt(point))
        {
            const int32_t index = cells->IndexOfChild(cell);
            const int32_t resource = ResourceAtCell(GetCurrentPage() * kPageSize + index);
            if (VoduvResource* d = VoduvResource::Get(resource); d && d->newMark)
            {
                ClearNewMark(resource, cell);
                d->SendStockState();
            }
        }
    if (kind == engLayoutObject::kLeftDouble)
    {
        // A double click on a grid cell empties that slot, -1 standing for no resource, and the
        // table is worked out again. Elsewhere in the window it opens the description of the
        // selected resource, provided that it has a recipe.
        if (engLayoutObject* tableCell = m_table->FindGridButtonAt(point))
        {
            const engLayoutObject* group = tableCell->GetParent();
            m_table->SetSlot(group ? group->IndexOfChild(tableCell) : -1, -1);
            RefreshTable();
            consumed = true;
        }
        else if (HitTest(point))
            if (const VoduvResource* d = VoduvResource::Get(m_selected); d && d->recipeIndex >= 0)
                DescribeSelection();
    }
    return consumed;
}

// The base dialog sees each key first, and its answer is returned for keys not used here. Releases
// go no further than the base. Both Ctrl shortcuts need the debug mode, while Backspace is taken
// even when the history is empty.
bool InventoryDialog::OnKey(int32_t key, bool pressed)
{
    const bool answered = Dialog::OnKey(key, pressed);
    if (!pressed)
        return answered;
    const engInput* input = engInput::Instance();
    const bool ctrl = input && input->IsCtrlDown() != 0;
    if (key == 'E' && ctrl && DebugMode::IsOn())
    {
        m_editor = !m_editor;
        EditorMessage(std::string("Recipe editor ") + (m_editor ? "enabled" : "disabled"));
        Refresh();
        return true;
    }
    if (key == 'C' && ctrl && DebugMode::IsOn())
    {
        OpenSelectedTechnology();
        return true;
    }
    if (key == kKeyBackspace)
    {
        Undo();
        return true;
    }
    // Tested after the shortcuts above, so those keep priority over the editor. A key that the
    // editor used redraws the page, as it may have changed the recipe.
    if (m_editor && OnEditorKey(key, ctrl))
    {
        Refresh();
        return true;
    }
    return answered;
}

// Returns false for keys that the editor does not use. The digits are tested with Ctrl first:
// Ctrl+3 sets kEditorWorkplaces[3], the lab, while 3 alone sets group 3. Without Ctrl, 0 and 6 do
// nothing, and neither does S.
bool InventoryDialog::OnEditorKey(int32_t key, bool ctrl)
{
    if (key == 'H')
        for (const char* line : kEditorHelp)
            EditorMessage(line);
    else if (key == 'S' && ctrl)
        m_table->SaveRecipe();
    else if (key >= '0' && key <= '6' && ctrl)
        m_table->SetVoduvNeed(kEditorWorkplaces[key - '0']);
    else if (key >= '1' && key <= '5')
        m_table->SetGroup(key - '0');
    else if (key == kKeyNumPlus)
        m_table->ChangeProduceCount(1);
    else if (key == kKeyNumMinus)
        m_table->ChangeProduceCount(-1);
    else
        return false;
    return true;
}

// Does nothing unless a level with a header runs in one of the two tech modes and the selected
// resource has a recipe. The node is found by the recipe's technology index and level.
void InventoryDialog::OpenSelectedTechnology()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
    if (!header || (header->gameKind != kTechTreeMode && header->gameKind != kOpenedTechTreeMode))
        return;
    const VoduvResource* d = VoduvResource::Get(m_selected);
    const Recipe* recipe = d ? Reciper::GetRecipe(d->recipeIndex) : nullptr;
    Reciper* reciper = Reciper::InstanceIfExists();
    if (!recipe || !reciper)
        return;
    if (TechNode* node = reciper->GetTechNode(recipe->techIndex, recipe->techLevel))
        reciper->OpenTechnology(node);
}

// ---- Show, update, hide, close ----

void InventoryDialog::Show()
{
    ++s_openings;
    const vec2i screen = engGetScreenSize();
    engLayout* layout = GetLayout();
    const vec2f size = layout->GetSize();
    // Centres the window on whole pixels by rounding half its size. On a screen 1920 wide, a width
    // of 801 gives 960 - floor(400.5 + 0.5) = 559.
    layout->SetPosition(vec2f(static_cast<float>(screen.x / 2) - std::floor(size.x * 0.5f + 0.5f),
                              static_cast<float>(screen.y / 2) - std::floor(size.y * 0.5f + 0.5f)));
    Dialog::Show();
    HLK_ImportResourcesManager::Get().SetShippingDeferred(false);
    // The lists must be fresh before a tab is chosen, since the choice below looks for items and
    // UpdateTabs enables the tabs by them.
    BuildGroups();
    // The value -1 means that no tab has been chosen yet. The first tab with items is taken, or
    // tab 0 when all are empty. Later openings keep the last tab, as the index is static.
    if (s_currentGroup == -1)
    {
        s_currentGroup = 0;
        for (int32_t g = 0; g < kGroupCount; ++g)
            if (!m_groups[static_cast<size_t>(g)].items.empty())
            {
                s_currentGroup = g;
                break;
            }
    }
    // Must come before UpdateTabs, which resets the group to 0 and then takes it from the checked
    // button; without this the remembered tab would be lost.
    SelectTab(s_currentGroup);
    if (m_selected == -1)
        ClearSelectedPanel();
    UpdateTabs(false);
    RefreshTable();
    DiscardRequests();
    AttachSpineButtons();
    m_itemHint->RegisterAll();
    layout->Update(0.0f);
    ShowTutorial("voduv_open");
}

// Flights and the exchange hold advance first, so a refresh that they ask for is drawn in the same
// frame by the flag tests further down.
uint32_t InventoryDialog::Update(float dt)
{
    AdvanceFlights(dt);
    AdvanceExchangeHold(dt);
    for (InventoryCell& cell : m_cells)
    {
        if (!cell.emitter)
            continue;
        // The frame that uses up the delay does not move the emitter yet. A delay of 0.1 at 0.06 a
        // frame goes to 0.04 and then to -0.02, and the emitter starts on the third frame.
        if (cell.emitterDelay > 0.0f)
            cell.emitterDelay -= dt;
        else
            cell.emitter->Update(dt);
    }
    m_itemHint->Update(dt);
    m_equipHint->Update(dt);
    m_table->UpdateHint(dt);
    // Kept after the loop, because RefreshPage clears m_cells. It also calls UpdateTechInfo, which
    // resets m_techInfoDirty, so the panel is not worked out twice.
    if (m_refreshRequested)
        RefreshPage();
    if (m_techInfoDirty)
        UpdateTechInfo();
    return Dialog::Update(dt);
}

// The waiting product is given back before the grid is cleared, and the exchange is handed over
// before the base dialog hides the window.
int32_t InventoryDialog::Hide()
{
    m_table->ReturnResult(false);
    m_table->ClearGrid();
    HandOverExchange();
    return Dialog::Hide();
}

// Refuses while a tutorial is bound to this window's layout, so the player can't leave in the
// middle of it. Callers can't assume that the window is closed afterwards. Hide has no such test.
void InventoryDialog::Close()
{
    if (!TutorialDialog::GetBoundLayout().empty() &&
        engLayoutObject::SameText(TutorialDialog::GetBoundLayout().c_str(), GetLayoutName().c_str()))
        return;
    Dialog::Close();
}

// ---- Layout helpers ----

void InventoryDialog::SetVisibleOf(std::string_view name, bool visible) const
{
    // An element that the layout lacks is skipped, so the callers need not know which optional
    // parts it has.
    if (engLayoutObject* object = Element(name))
        object->SetVisible(visible);
}

void InventoryDialog::SetText(engLayoutObject* object, const std::u16string& text) { SetShownText(object, text); }

// Searches below each direct child in turn and returns the first match; the cell's own var is not
// looked at. Null for a null cell or when nothing matches.
engLayoutObject* InventoryDialog::CellChild(engLayoutObject* cell, std::string_view var)
{
    if (!cell)
        return nullptr;
    for (int i = 0; i < cell->GetChildCount(); ++i)
        if (engLayoutObject* found = cell->GetChild(i)->FindByVar(var))
            return found;
    return nullptr;
}

// Halves go up, not away from zero: 2.5 becomes 3 and -2.5 becomes -2.
vec2f InventoryDialog::Rounded(const vec2f& point)
{
    return vec2f(std::floor(point.x + 0.5f), std::floor(point.y + 0.5f));
}
