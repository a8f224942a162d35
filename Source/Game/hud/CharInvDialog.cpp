// The character window: its dwarves and life cycle, the stock tabs and pages, the use choice of a
// stock item and the item drawing listener (the equipment and the dwarf's values:
// CharInvDialogEquip.cpp).
#include "Source/Game/hud/CharInvDialog.h"
#include "Source/Game/hud/CharInvDialogShared.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/SpineAttachesBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/LayoutTexts.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/engInput.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

// Runs the window in which the player steps through the colony's dwarves, browses the stock by tab
// and page, and equips or uses items. Show collects the dwarves and fills the tabs; clicks then
// change the current dwarf, the page or the selection, and RefreshPage rebuilds the cells from
// that state. Stock changes only raise a flag that the next Update acts on. The refreshes record
// icons, and ItemDrawListener paints them when the layout draws its elements. Stored dwarf
// pointers can go stale, so methods ask GetCurrentDwarf each time and handle null.
CharInvDialog* CharInvDialog::s_current = nullptr;

namespace
{
using namespace CharInvShared;
constexpr int32_t kSpaceKey = 32;
// Seconds a message of the game stays on the window.
constexpr float kMessageSeconds = 3.0f;

bool IsClick(const engRequest& request)
{
    std::string text;
    return request.id == engLayoutObject::kRequestEvent && request.value.ToString(text) &&
           engLayoutObject::SameText(text, "click");
}

// A count as an item button shows it: 999, 1.5k, 2k.
std::u16string Abbreviate(int32_t count)
{
    if (count < 1000)
        return Utf8ToWideString(std::to_string(count));
    const int32_t thousands = count / 1000;
    // The rest below a hundred is cut off, not rounded: 1599 gives 1.5k, and 2050 has no hundreds
    // and gives 2k.
    const int32_t hundreds = count % 1000 / 100;
    std::string text = std::to_string(thousands);
    if (hundreds != 0)
        text += "." + std::to_string(hundreds);
    return Utf8ToWideString(text + "k");
}

// Stock cells, slot cells and page buttons are told apart by the name of the group they sit in.
bool ParentNamed(const engLayoutObject* element, std::string_view name)
{
    return element && element->GetParent() && element->GetParent()->GetName() == name;
}

} // namespace

CharInvDialog::CharInvDialog() : Dialog(String(kLayoutName), true, true), m_tabs(new Tabs(kPageSize))
{
    SetPreloadOnShow(false);
    GetLayout()->SetListener(new ItemDrawListener(this));
    // Without an element named Hint in the layout m_hint stays null, so each use of it is guarded.
    // m_equipHint is made in every case and is used without a check.
    if (FindElement("Hint"))
    {
        m_hint = std::make_shared<engLayoutHint>(GetLayout(), std::string(), 0.0f, engLayoutHint::kShowPlain,
                                                 engLayoutHint::kAtPointer, engLayoutHint::kTriggerPressSoon);
        m_hint->RegisterAll();
    }
    m_equipHint = new LayoutHintEquip(GetLayout(), "equip", 0.0f, engLayoutHint::kShowPlain, engLayoutHint::kAtPointer,
                                      engLayoutHint::kTriggerPressSoon);
    // Every listener is registered with this window as its owner; the destructor removes them all
    // by that same pointer.
    AddGlobalEventListener(
        HashString("EquipWorker"),
        GlobalEventListener{new Container<CharInvDialog, void(uint64_t, int, int)>(this, &CharInvDialog::OnEquipWorker),
                            this});
    AddGlobalEventListener(
        HashString("RefreshResourceCount"),
        GlobalEventListener{new Container<CharInvDialog, void(int)>(this, &CharInvDialog::OnRefreshResourceCount),
                            this});
    AddGlobalEventListener(
        HashString("ShowUIMessage"),
        GlobalEventListener{new Container<CharInvDialog, void(const char*)>(this, &CharInvDialog::OnShowUIMessage),
                            this});
    // The dwarves send their training notes as wide text.
    AddGlobalEventListener(HashString("ShowUIMessage"),
                           GlobalEventListener{new Container<CharInvDialog, void(const std::u16string&)>(
                                                   this, &CharInvDialog::OnShowUIMessageWide),
                                               this});
    AddGlobalEventListener(
        HashString("GoTrainingCurrentWorker"),
        GlobalEventListener{new Container<CharInvDialog, void()>(this, &CharInvDialog::OnGoTraining), this});
    AddGlobalEventListener(
        HashString("CancelTrainingCurrentWorker"),
        GlobalEventListener{new Container<CharInvDialog, void()>(this, &CharInvDialog::OnCancelTraining), this});
    s_current = this;
}

CharInvDialog::~CharInvDialog()
{
    // Done first, so that no global event reaches the window while its parts are being taken down.
    RemoveGlobalEventListeners(this);
    if (Helper* helper = Helper::InstanceIfExists())
        helper->RemoveLayoutHints(GetLayout());
    // The portrait's end callback and its dresser point at this window: they go first.
    if (m_portrait)
        m_portrait->SetCompletionListener(nullptr);
    m_portraitAttaches.reset();
    m_portrait = Ref<SpineAnimationEntity>();
    m_equipHint = Ref<LayoutHintEquip>();
    m_hint.reset();
    // The layout may stay in the manager's cache: its listener goes with this window, unless a
    // window opened since has put its own there.
    if (const auto* listener = dynamic_cast<const ItemDrawListener*>(GetLayout()->GetListener());
        listener && listener->GetDialog() == this)
        GetLayout()->SetListener(nullptr);
    // A window opened later may already have put itself into s_current; only the own entry is
    // cleared.
    if (s_current == this)
        s_current = nullptr;
}

Worker* CharInvDialog::GetCurrentDwarf() const
{
    if (m_current < 0 || m_current >= static_cast<int32_t>(m_dwarves.size()))
        return nullptr;
    // A dwarf the job system has let go since the list was made is gone: never reached again.
    Worker* dwarf = m_dwarves[static_cast<size_t>(m_current)];
    // The stored pointer is only compared with the job system's list, not followed, so a stale
    // entry gives null here. A result should not be kept across frames without asking again.
    const std::vector<Worker*>& listed = AIManager::Instance()->GetWorkers();
    return std::find(listed.begin(), listed.end(), dwarf) != listed.end() ? dwarf : nullptr;
}

void CharInvDialog::SetTextOf(const char* name, const std::u16string& text) { SetShownText(FindElement(name), text); }

// A name that the layout does not contain is passed over silently.
void CharInvDialog::SetVisibleOf(const char* name, bool visible)
{
    if (engLayoutObject* element = FindElement(name))
        element->SetVisible(visible);
}

// ---- The dwarves and the life cycle ----

void CharInvDialog::CollectDwarves()
{
    m_dwarves.clear();
    const AIManager* jobs = AIManager::Instance();
    // The job system keeps its dwarves in arrival order: the position is the arrival number.
    std::vector<std::pair<Worker*, int32_t>> listed;
    int32_t arrival = 0;
    for (Worker* dwarf : jobs->GetWorkers())
    {
        // Counted before the filter, so a skipped dwarf still uses up its number and the others
        // keep their true order of arrival.
        ++arrival;
        // A dwarf marked dead stays in the window only while its soul awaits release, since that
        // is what the release button needs; the other dead are left out.
        if (!dwarf || (DeathMarked(*dwarf) && dwarf->GetSoulState() != kLifeAwaitingRelease))
            continue;
        listed.emplace_back(dwarf, arrival);
    }
    // Among death numbers of zero and above, the zeros come first, latest arrival in front, and
    // the positive ones follow in rising order. Written as (death number, arrival), the dwarves
    // (0,1), (2,2), (0,3), (1,4) end up as (0,3), (0,1), (1,4), (2,2).
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
        const int32_t da = a.first->GetDeathNumber();
        const int32_t db = b.first->GetDeathNumber();
        if (da > 0)
            return db > 0 ? da < db : (db < 0 && b.second < a.second);
        if (da == 0)
            return db > 0 || b.second < a.second;
        return b.second < a.second;
    });
    for (const auto& entry : listed)
        m_dwarves.push_back(entry.first);
    // With nobody left to show the window closes itself. GetCurrentDwarf then returns null, which
    // the refreshes run by Show after this call have to cope with.
    if (m_dwarves.empty())
    {
        Close();
        return;
    }
    const FastPanelDialog* hud = FastPanelDialog::Current();
    const GameObject* selected = hud ? hud->GetSelectedCharacter() : nullptr;
    const IHudHost* host = IHudHost::Get();
    const Worker* controlled = host ? host->GetControlledWorker() : nullptr;
    // The last dwarf is the fallback when neither the selected character nor the controlled worker
    // is in the list.
    m_current = static_cast<int32_t>(m_dwarves.size()) - 1;
    for (size_t i = 0; i < m_dwarves.size(); ++i)
    {
        Worker* dwarf = m_dwarves[i];
        const GameObject* mob = dwarf->FindAttachedMob();
        // The selected character may be the dwarf itself or the mob attached to it, so both are
        // compared. The first entry in list order that is selected or controlled wins.
        if ((selected && (static_cast<const GameObject*>(dwarf) == selected || mob == selected)) || dwarf == controlled)
        {
            m_current = static_cast<int32_t>(i);
            break;
        }
    }
}

void CharInvDialog::Show()
{
    Dialog::Show();
    SetVisibleOf("PC", true);
    // The order matters: the dwarves come first because the page reads the current one, then the
    // tabs, because the category buttons are enabled according to what the tabs hold.
    // RefreshCategories(false) ends with a page refresh of its own, after it has taken over the
    // tab of the checked button.
    m_current = 0;
    CollectDwarves();
    ResetTabs();
    RefreshPage();
    RefreshCategories(false);
    RefreshPortrait();
    GetLayout()->Update(0.0f);
    if (IHudHost* host = IHudHost::Get())
        host->ShowTutorial("equiping");
}

// With wrap the window always moves one dwarf forward and returns from the last to the first: with
// three dwarves, index 2 becomes (2 + 1) % 3 = 0. Without wrap, a step that would leave the list
// changes nothing, so at either end the arrows have no effect.
void CharInvDialog::StepDwarf(int32_t step, bool wrap)
{
    const int32_t count = static_cast<int32_t>(m_dwarves.size());
    if (wrap)
    {
        m_current = count > 0 ? (m_current + 1) % count : 0;
        if (count == 0)
            return;
    }
    else
    {
        const int32_t next = m_current + step;
        if (next < 0 || next >= count)
            return;
        m_current = next;
    }
    RefreshPage();
    RefreshPortrait();
}

bool CharInvDialog::OnKey(int32_t key, bool pressed)
{
    if (pressed && key == kSpaceKey)
        StepDwarf(1, true);
    // The space key is not used up by the step; the base dialog gets it as well.
    return Dialog::OnKey(key, pressed);
}

// Handles two sorts of request from the layout: clicks, told apart by the sender's name, and
// custom requests with a boolean value, which come from category buttons, page buttons and cells.
// The result is 0 on every path, so the caller learns nothing from it about what was done.
uint32_t CharInvDialog::OnRequest(const engRequest& request)
{
    const engLayoutObject* sender = request.sender;
    if (!sender)
        return 0;
    const std::string_view name = sender->GetName();
    if (IsClick(request))
    {
        Worker* dwarf = GetCurrentDwarf();
        Tabs::Tab* tab = m_tabs->Current();
        // The callback holds a Ref to the window, so the window still exists when the answer
        // arrives, even if it was closed in the meantime.
        if (engLayoutObject::SameText(name, "release_soul"))
        {
            // The soul goes only once the player has said yes; the answer checks the dwarf again.
            if (dwarf && dwarf->GetSoulState() == kLifeAwaitingRelease)
                if (IHudHost* host = IHudHost::Get())
                    host->AskYesNo("mess_release_soul",
                                   [dialog = Ref<CharInvDialog>(this)] { dialog->ConfirmReleaseSoul(); });
        }
        else if (engLayoutObject::SameText(name, "voduv_but"))
        {
            if (VoduvResource::Get(m_selectedItem))
                if (IHudHost* host = IHudHost::Get())
                    host->ShowItemDescription(m_selectedItem);
        }
        else if (engLayoutObject::SameText(name, "next_char"))
            StepDwarf(1, false);
        else if (engLayoutObject::SameText(name, "prev_char"))
            StepDwarf(-1, false);
        else if (engLayoutObject::SameText(name, "next_page"))
        {
            if (tab && tab->page + 1 < tab->pageCount)
            {
                ++tab->page;
                RefreshPage();
            }
        }
        else if (engLayoutObject::SameText(name, "prev_page"))
        {
            if (tab && tab->page > 0)
            {
                --tab->page;
                RefreshPage();
            }
        }
        else if (engLayoutObject::SameText(name, "eye"))
        {
            // Only a living dwarf can be looked at; for one whose soul awaits release the click
            // does nothing.
            if (dwarf && dwarf->GetSoulState() == kLifeAlive)
            {
                const vec2i cell = dwarf->GetCell();
                if (IHudHost* host = IHudHost::Get())
                    host->CenterCameraOnCell(CellPos{cell.x, cell.y});
                if (FastPanelDialog* hud = FastPanelDialog::Current())
                {
                    hud->SetSelectedWorker(dwarf);
                    hud->RememberSelectedWorker();
                }
            }
        }
        else if (engLayoutObject::SameText(name, "diary"))
        {
            if (IHudHost* host = IHudHost::Get())
                host->OpenDiary();
        }
        return 0;
    }
    bool on = false;
    // The boolean only has to be present. Its value is not used afterwards, so a button going off
    // is handled like one going on.
    if (request.id != engLayoutObject::kRequestCustom || !request.value.ToBool(on))
        return 0;
    if (engLayoutObject::SameText(name, "category"))
        RefreshCategories(false);
    else if (ParentNamed(sender, "pages"))
    {
        Tabs::Tab* tab = m_tabs->Current();
        // The template is the first child of the group, so the button at position 1 stands for
        // page 0. The template itself gives -1 and is refused by the range check below.
        const int32_t page = PositionIn(sender) - 1;
        if (tab && page >= 0 && page < tab->pageCount)
            tab->page = page;
        // Runs also when the page was refused, which sets the check marks of the page buttons back
        // to the page really shown.
        RefreshPage();
    }
    else
        SelectCell(const_cast<engLayoutObject*>(sender));
    return 0;
}

// Works through the window's parts in a fixed order: portrait, pending rebuild, warning, flying
// icon, action menu, hints, pending page refresh and finally the base dialog. An open warning ends
// the call early, so everything after it stands still until the warning is cancelled, while the
// portrait goes on moving.
uint32_t CharInvDialog::Update(float dt)
{
    // A portrait whose dwarf is no longer the one shown (or no longer in the colony) goes, with
    // its dresser, which reads the dwarf.
    if (m_portrait && GetCurrentDwarf() != m_portraitDwarf)
    {
        // The callback is detached before the reference is dropped, in case something else still
        // holds the portrait and would let it finish.
        m_portrait->SetCompletionListener(nullptr);
        m_portraitAttaches.reset();
        m_portrait = Ref<SpineAnimationEntity>();
        m_portraitDwarf = nullptr;
    }
    if (m_portrait)
    {
        // Kept while it runs: its end callback may take up the dwarf list.
        const Ref<SpineAnimationEntity> portrait = m_portrait;
        portrait->Update(dt, true);
        // The end callback may just have replaced the portrait or changed the current dwarf. The
        // dresser reads the dwarf, so it runs only if both are still the ones it was made for.
        if (m_portraitAttaches && portrait == m_portrait && GetCurrentDwarf() == m_portraitDwarf)
            m_portraitAttaches->Update(dt);
    }
    if (m_rebuildPending)
    {
        // Cleared before the refreshes, so that a request raised while they run is kept for the
        // next frame.
        m_rebuildPending = false;
        RefreshPage();
        RefreshPortrait();
    }
    if (m_warning)
    {
        // The base dialog reports the pressed button as the hash of its name; only cancel takes
        // the warning away.
        if (m_warning->Update(dt) == HashString("cancel").Hash())
            m_warning = Ref<Dialog>();
        return 0;
    }
    if (m_flyingIcon)
    {
        m_flyingIcon->Update(dt);
        if (m_flyingIcon->Count() == 0)
        {
            m_flyingIcon = Ref<Sprite>();
            RefreshPage();
        }
    }
    // Carrying out the order may have opened a warning or rebuilt the page through
    // CharInvActionMenu::Execute, so the rest of the window waits for the next frame.
    if (m_actionMenu && m_actionMenu->Update(dt))
    {
        m_actionMenu = Ref<ActionMenu>();
        return 0;
    }
    if (m_hint)
        m_hint->Update(dt);
    m_equipHint->Update(dt);
    // Stock changes since the last frame are gathered into one rebuild here; RefreshPage clears
    // the flag itself.
    if (m_refreshPending)
        RefreshPage();
    return Dialog::Update(dt);
}

// Offers the event in turn to the outside-press check, the hints, the action menu, the hover and
// double click handling of the cells, and last the base dialog. The action menu comes before the
// cells because it may lie over them.
bool CharInvDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const vec2i point(x, y);
    if (kind == engLayoutObject::kLeftDown && !IsPointOnElement(point, "hittest"))
    {
        FastPanelDialog* hud = FastPanelDialog::Current();
        // The HUD's training element lies outside the window but acts on the dwarf shown in it, so
        // a press there must not close the window.
        const bool onTraining = hud && hud->IsPointOnElement(point, "training");
        if (!onTraining)
        {
            Close();
            // A press on hit_p of the HUD panel is reported as not caught although it closed the
            // window.
            return !(hud && hud->IsPointOnElement(point, "hit_p"));
        }
    }
    // Hints get no input while something is being dragged.
    if (const DialogManager* dialogs = DialogManager::InstanceIfExists(); !(dialogs && dialogs->IsDragging()))
    {
        if (m_hint)
            m_hint->HandleInput(kind, x, y);
        m_equipHint->HandleInput(kind, x, y);
    }
    if (m_actionMenu && m_actionMenu->OnPointer(kind, x, y))
        return true;
    // Reached only when the menu did not catch the press, so a press anywhere beside the menu
    // dismisses it.
    if (kind == engLayoutObject::kLeftDown)
        m_actionMenu = Ref<ActionMenu>();
    if (kind == engLayoutObject::kMove)
    {
        engLayoutObject* group = StockGroup();
        for (int i = 0; group && i < group->GetChildCount(); ++i)
        {
            engLayoutObject* cell = group->GetChild(i);
            if (!cell || !cell->HitTest(point))
                continue;
            VoduvResource* item = VoduvResource::Get(m_tabs->ItemAt(i, -1));
            if (item && item->newMark)
            {
                // The mark has to be cleared before RefreshCategories counts the new items for its
                // badges. The page is kept as it is, to spare a full rebuild on a mouse move, and
                // so the cell's own mark is hidden by hand.
                NoticeItem(*item);
                RefreshCategories(true);
                if (engLayoutObject* mark = cell->FindByVar("first_time"))
                    mark->SetVisible(false);
            }
            // Only the first cell under the pointer counts, whether or not its item was new.
            break;
        }
    }
    if (kind == engLayoutObject::kLeftDouble)
    {
        const DragData data = GetDragData(point);
        // A double click on a stock cell is used up here even when the dwarf is not alive and
        // nothing gets equipped.
        if (data.valid && data.kind == "char_inv" && data.element)
        {
            Worker* dwarf = GetCurrentDwarf();
            if (dwarf && dwarf->GetSoulState() == kLifeAlive)
            {
                const vec2f at = data.element->GetWorldPosition();
                EquipChosen(m_tabs->ItemAt(PositionIn(data.element), -1),
                            vec2i(static_cast<int32_t>(std::lround(at.x)), static_cast<int32_t>(std::lround(at.y))));
            }
            return true;
        }
    }
    return Dialog::OnPointer(kind, x, y);
}

void CharInvDialog::Draw()
{
    // The layout is drawn first, so that the action menu lies over it and the flying icon over
    // both.
    Dialog::Draw();
    if (m_actionMenu)
        m_actionMenu->Draw();
    if (m_flyingIcon)
        m_flyingIcon->Draw(false);
}

void CharInvDialog::ShowWarning()
{
    // As long as m_warning is set, Update does not get past it: the menu, the hints and the base
    // dialog are not updated.
    m_warning = Ref<Dialog>(new Dialog(String("mess_warning"), true, false));
    m_warning->Show();
}

void CharInvDialog::OnShowUIMessage(const char* text)
{
    if (!text)
        return;
    // The message appears where the pointer is at this moment, not at the element that caused it.
    const vec2i pointer = engInput::Instance()->GetCursorPosition();
    Helper::Instance()->AddHint(String("Help"), this,
                                vec2f(static_cast<float>(pointer.x), static_cast<float>(pointer.y)), String(text),
                                kMessageSeconds, Helper::kScreenPoint, true, Helper::kStylePop);
}

void CharInvDialog::OnShowUIMessageWide(const std::u16string& text) { OnShowUIMessage(WideToUtf8String(text).c_str()); }

void CharInvDialog::OnGoTraining()
{
    if (Worker* dwarf = GetCurrentDwarf())
        if (IHudHost* host = IHudHost::Get())
            host->SendWorkerToTraining(dwarf->GetNetworkId());
}

void CharInvDialog::OnCancelTraining()
{
    // A dwarf striking a training device lets go of it and stops training.
    Worker* dwarf = GetCurrentDwarf();
    const IEnemyBase* target = dwarf ? dwarf->GetTarget() : nullptr;
    if (target && target->IsType(kTrainingDeviceType))
        dwarf->SetAttackTarget(nullptr);
}

// ---- The stock tabs, pages and cells ----

void CharInvDialog::NoticeItem(VoduvResource& item)
{
    item.newMark = 0;
    // A client tells the host that the player has seen the item.
    if (NetworkHelper::IsRemoteClient())
        item.SendStockState();
}

engLayoutObject* CharInvDialog::StockGroup()
{
    // The group is looked up once and then kept. A failed search leaves null, so the next call
    // tries again.
    if (!m_stockGroup)
        m_stockGroup = FindElement("inv_group");
    return m_stockGroup;
}

void CharInvDialog::ResetTabs()
{
    m_tabs->Clear();
    // The order of these keys has to match the order of the buttons in the category group:
    // FillTabs and RefreshCategories use the tab's index as the button's child index.
    for (TabEnum key : {TabEnum::Tools, TabEnum::Clothes, TabEnum::Other})
        m_tabs->AddTab(key);
    FillTabs();
    m_selectedItem = m_tabs->GetSelectedItem(-1);
}

// Sorts the stock into the tabs again from scratch. The tabs themselves stay and only their item
// lists are emptied, so the current tab is kept while items come and go.
void CharInvDialog::FillTabs()
{
    // ResetTabs adds the tabs and calls back into this method, which then finds them present and
    // goes on below; the recursion is one level deep.
    if (m_tabs->GetTabs().empty())
    {
        ResetTabs();
        return;
    }
    for (Tabs::Tab& tab : m_tabs->GetTabs())
        tab.items.clear();
    const AIManager* jobs = AIManager::Instance();
    // The loop stops at the first index for which Get returns null, so the item indices must have
    // no gaps.
    for (int32_t index = 0; VoduvResource* item = VoduvResource::Get(index); ++index)
    {
        if (!item->known)
            continue;
        // Also an item of which none is left while the dwarves have orders to make it.
        if (item->GetStockCount() == 0 && item->GetAvailableCount() == 0 && jobs->CountVoduvOrders(index) == 0)
            continue;
        if (item->HasProperty(Prop_no_char_inv) || item->application != VoduvResource::kAppEquip)
            continue;
        // Basic clothes, basic weapons and magic are equippable but are kept out of the stock
        // tabs.
        if (item->HasProperty(Prop_base_cloth) || item->HasProperty(Prop_base_weapon) || item->HasProperty(Prop_magic))
            continue;
        switch (item->itemClass)
        {
        case VoduvResource::kClassHelmet:
        case VoduvResource::kClassBoots:
        case VoduvResource::kClassArmor: m_tabs->Add(TabEnum::Clothes, index); break;
        case VoduvResource::kClassPick:
        case VoduvResource::kClassAxe:
        case VoduvResource::kClassWeapon: m_tabs->Add(TabEnum::Tools, index); break;
        default:
            if (item->HasProperty(Prop_elixir) || item->HasProperty(Prop_skill_scroll) ||
                item->HasProperty(Prop_magic_elexir) || item->itemClass == VoduvResource::kClassItem)
                m_tabs->Add(TabEnum::Other, index);
            break;
        }
    }
    // Has to follow the last Add, because the pages depend on how many items each tab holds.
    m_tabs->UpdatePages();
    engLayoutObject* category = FindElement("category");
    auto* button = category ? dynamic_cast<engLayoutButton*>(category->GetChild(m_tabs->GetCurrent())) : nullptr;
    if (button)
    {
        // Checking the button keeps the category group in step with the current tab, which
        // RefreshCategories reads back from that button.
        button->SetChecked(true);
        UncheckOtherButtons("inv_group", nullptr);
    }
}

// Brings the category buttons in line with the tabs: an empty or missing tab is disabled and
// greyed, and each badge shows the number of new items. The checked button decides which tab is
// current. With keepPage true the cells are left untouched, for callers that only changed a new
// mark.
void CharInvDialog::RefreshCategories(bool keepPage)
{
    engLayoutObject* category = FindElement("category");
    if (!category)
        return;
    int32_t checked = -1;
    for (int i = 0; i < category->GetChildCount(); ++i)
    {
        auto* button = dynamic_cast<engLayoutButton*>(category->GetChild(i));
        if (!button)
            continue;
        const bool filled = m_tabs->IsValidTab(i) && !m_tabs->GetTabs()[static_cast<size_t>(i)].items.empty();
        button->SetEnabled(filled);
        if (engLayoutObject* image = button->GetChild(0))
            filled ? image->SetColor(255, 255, 255, 255) : image->SetColor(150, 150, 150, 130);
        if (button->IsChecked())
            checked = i;
        // Counts only new items that are in stock here. An item listed merely because it is on
        // order, or because the host's stock has some, does not raise the badge.
        int32_t fresh = 0;
        if (m_tabs->IsValidTab(i))
            for (int32_t r : m_tabs->GetTabs()[static_cast<size_t>(i)].items)
                if (const VoduvResource* item = VoduvResource::Get(r))
                    fresh += item->GetStockCount() != 0 && item->newMark ? 1 : 0;
        if (engLayoutObject* badge = button->FindByVar("first_time"))
        {
            SetShownText(badge, Utf8ToWideString(std::to_string(fresh)));
            if (badge->GetParent())
                badge->GetParent()->SetVisible(fresh > 0);
        }
    }
    // With no button checked, the current tab and the selected item stay as they were.
    if (checked >= 0)
    {
        m_tabs->SetCurrent(checked);
        m_selectedItem = m_tabs->GetSelectedItem(-1);
    }
    if (!keepPage)
        RefreshPage();
}

// Rebuilds what the window shows from the current dwarf, tab, page and selection: slot cells,
// stock cells, selected item, arrows, name, disease mark, vitals and skills. It can be called at
// any time and copes with a missing dwarf and empty cells, so other methods change the state first
// and then call it.
void CharInvDialog::RefreshPage()
{
    m_refreshPending = false;
    // The dwarf shown may have left the colony; the window then falls back to the first one. That
    // one may be gone as well, so the pointer is checked for null from here on.
    if (!GetCurrentDwarf())
        m_current = 0;
    Worker* dwarf = GetCurrentDwarf();
    RefreshArmorAttack();
    std::u16string title;
    int32_t selected = -1;
    if (engLayoutObject* group = StockGroup())
    {
        m_selectedIcon = Ref<Sprite>();
        if (dwarf)
            RefreshSlotCells(*dwarf, title);
        // A chosen slot takes precedence over a stock cell: below, a stock cell is checked only
        // while m_selectedSlot is negative.
        if (m_selectedSlot >= 0 && dwarf)
            selected = dwarf->GetSlotItem(m_selectedSlot);
        AIManager* jobs = AIManager::Instance();
        // ItemDrawListener looks a record up by the position of its cell. Cells without an item
        // add no record, so items must fill the page from the first cell without gaps, or icons
        // would appear in the wrong cells.
        m_stockIcons.clear();
        for (int c = 0; c < group->GetChildCount(); ++c)
        {
            engLayoutObject* cell = group->GetChild(c);
            if (!cell)
                continue;
            const int32_t r = m_tabs->ItemAt(c, -1);
            const VoduvResource* item = VoduvResource::Get(r);
            const int32_t builds = item ? jobs->CountVoduvOrders(r) : 0;
            if (engLayoutObject* build = cell->FindByVar("build"))
            {
                build->SetVisible(builds >= 1);
                SetShownText(build->FindByVar("num"),
                             builds >= 1 ? Utf8ToWideString(std::to_string(builds)) : std::u16string());
            }
            // The job system keeps no dismount orders yet: the mark stays hidden.
            if (engLayoutObject* dismount = cell->FindByVar("dismount"))
                dismount->SetVisible(false);
            if (engLayoutObject* used = cell->FindByVar("u"))
            {
                const bool chosen = dwarf && item &&
                                    std::find(dwarf->GetChosenAmmunition().begin(), dwarf->GetChosenAmmunition().end(),
                                              r) != dwarf->GetChosenAmmunition().end();
                used->SetVisible(chosen);
            }
            auto* button = dynamic_cast<engLayoutButton*>(cell);
            std::u16string count;
            std::u16string master;
            const bool unlimited = item && item->IsUnlimited();
            // An empty cell gets -1, so it does not keep the hint of the item it held before.
            m_equipHint->SetObjectResource(cell, item ? r : -1);
            if (!item)
            {
                if (button)
                    button->SetChecked(false);
            }
            else
            {
                // The item's icon is drawn in place of the cell's own picture.
                if (engLayoutObject* icon = cell->FindByVar("inv_icon"))
                {
                    icon->SetVisible(false);
                    m_stockIcons.push_back(CellIconRecord{Ref<Sprite>(item->icon.Get()), ScreenPositionOf(*icon)});
                }
                // Library books and unlimited items show no number; unlimited ones get the
                // infinity sign further down instead.
                if (!item->HasProperty(Prop_library_book) && !unlimited)
                    count = Abbreviate(item->GetStockCount());
                // What the host's shared stock holds, on a client of a networked game.
                const int32_t hosted =
                    !unlimited && NetworkHelper::IsRemoteClient() ? std::max(item->GetAvailableCount(), 0) : 0;
                if (hosted >= 1 && !item->HasProperty(Prop_library_book) && !unlimited &&
                    !item->HasProperty(Prop_magic))
                    master = Abbreviate(hosted);
                // The selection goes by item and not by cell, so it follows the item when a refill
                // moves it to another position.
                const bool checked = r == m_selectedItem && m_selectedSlot < 0;
                if (button)
                    button->SetChecked(checked);
                if (checked)
                {
                    selected = r;
                    m_selectedIcon = Ref<Sprite>(item->icon.Get());
                    title = Utf8ToWideString(item->title.c_str());
                }
            }
            if (engLayoutObject* infinity = cell->FindByVar("inv_infinity"))
                infinity->SetVisible(unlimited);
            SetShownText(cell->FindByVar("inv_count"), count);
            if (engLayoutObject* masterCount = cell->FindByVar("master_count"))
            {
                masterCount->SetVisible(!master.empty());
                SetShownText(masterCount, master);
            }
            if (engLayoutObject* fresh = cell->FindByVar("first_time"))
                fresh->SetVisible(item && item->newMark);
        }
    }
    RefreshSelectedPanel(selected, title);
    Tabs::Tab* tab = m_tabs->Current();
    // With three pages, page 0 shows only the next arrow, page 1 both, and page 2 only the
    // previous one.
    SetVisibleOf("prev_page", tab && tab->pageCount > 0 && tab->page >= 1);
    SetVisibleOf("next_page", tab && tab->pageCount > 0 && tab->page < tab->pageCount - 1);
    // With no dwarves this is -1 while m_current is 0, so all four arrows are hidden.
    const int32_t last = static_cast<int32_t>(m_dwarves.size()) - 1;
    SetVisibleOf("_prev_char", m_current > 0);
    SetVisibleOf("prev_char", m_current > 0);
    SetVisibleOf("_next_char", m_current < last);
    SetVisibleOf("next_char", m_current < last);
    SetTextOf("char_name", dwarf ? dwarf->GetDisplayName() : std::u16string());
    // The werewolf mark of an infected dwarf, its hint naming the disease and how far it has gone.
    const ILycanthropy* disease = dwarf ? LycanthropyOf(*dwarf) : nullptr;
    if (engLayoutObject* werewolf = FindElement("werewolf_icon"))
    {
        if (disease)
        {
            // The share is cut to whole percent: an infection of 0.125 is shown as 12%.
            std::u16string hint = Localize("Lycanthropy");
            hint +=
                u" " + Utf8ToWideString(std::to_string(static_cast<int32_t>(disease->GetInfection() * 100.0f))) + u"%";
            if (m_hint)
                m_hint->SetText(werewolf, hint);
        }
        werewolf->SetVisible(disease && disease->IsInfected());
    }
    RefreshPageButtons();
    GetLayout()->Update(0.0f);
    RefreshVitals();
    RefreshSkills();
}

void CharInvDialog::RefreshSelectedPanel(int32_t item, const std::u16string& title)
{
    // An empty slot has no item but does have a title, the hint for that slot, so either of the
    // two is enough to show the panel.
    SetVisibleOf("sel_base", item >= 0 || !title.empty());
    SetTextOf("inv_selected_text", title);
    const VoduvResource* resource = VoduvResource::Get(item);
    // The description button appears only when there is something to read: a recipe, a skill
    // scroll or a description text.
    SetVisibleOf("voduv_but", resource && (resource->recipeIndex != -1 || resource->HasProperty(Prop_skill_scroll) ||
                                           !resource->description.empty()));
}

void CharInvDialog::RefreshPageButtons()
{
    engLayoutObject* pages = FindElement("pages");
    engLayoutObject* templ = pages ? pages->FindByVar("template") : nullptr;
    if (!templ)
        return;
    templ->SetVisible(false);
    const int32_t count = m_tabs->GetPageCount();
    // A single page needs no buttons. With three pages, buttons 1 to 3 are shown and the others
    // hidden; the button at position i stands for page i - 1.
    const int32_t wanted = count == 1 ? 0 : count;
    // The buttons after the template, shown up to the wanted number.
    for (int i = 1; i < pages->GetChildCount(); ++i)
        if (engLayoutObject* button = pages->GetChild(i))
        {
            button->SetVisible(i <= wanted);
            if (auto* check = dynamic_cast<engLayoutButton*>(button))
                check->SetChecked(i == m_tabs->GetPage() + 1);
        }
}

// Makes the clicked stock cell or equipment slot the selection and returns its item, or -1. The
// two groups exclude each other: choosing in one unchecks the other. An element of neither group
// still clears the selected item and the panel, while a missing element or dwarf changes nothing.
int32_t CharInvDialog::SelectCell(engLayoutObject* element)
{
    Worker* dwarf = GetCurrentDwarf();
    if (!element || !dwarf)
        return -1;
    int32_t result = -1;
    std::u16string title;
    auto* button = dynamic_cast<engLayoutButton*>(element);
    m_selectedIcon = Ref<Sprite>();
    if (ParentNamed(element, "inv_group"))
    {
        // Read before selectedCell changes, so that a second click on the same item can be
        // recognised below.
        const int32_t previous = m_tabs->GetSelectedItem(-1);
        if (button)
            CheckRadioButton(button);
        UncheckOtherButtons("cells", nullptr);
        m_selectedSlot = -1;
        if (Tabs::Tab* tab = m_tabs->Current())
            tab->selectedCell = PositionIn(element);
        const int32_t r = m_tabs->GetSelectedItem(-1);
        VoduvResource* item = VoduvResource::Get(r);
        if (item)
        {
            // Clicking the item that was already selected switches it on or off as the dwarf's
            // ammunition; the page is rebuilt only when the dwarf accepts the switch, to update
            // the mark on the cell.
            if (r == previous && dwarf->ToggleAmmunition(r))
                RefreshPage();
            title = Utf8ToWideString(item->title.c_str());
            m_selectedIcon = Ref<Sprite>(item->icon.Get());
            // A button that the click left unchecked counts as deselected, so the result stays -1
            // although the title is still shown.
            if (!button || button->IsChecked())
                result = r;
            const bool usable = item->HasProperty(Prop_elixir) || item->HasProperty(Prop_skill_scroll);
            if (item->GetStockCount() > 0 && usable)
            {
                const int32_t life = dwarf->GetSoulState();
                // A living dwarf may use any elixir or scroll. One that is not alive may use only
                // a revival item, and not in life states 3 and 4.
                bool may = life == kLifeAlive || (item->HasProperty(Prop_revival) && life != 3 && life != 4);
                // Heroes cannot use items that make a dwarf forget.
                if (HeroKindOf(*dwarf) != -1 && item->HasProperty(Prop_forget))
                    may = false;
                // One forbidden property on the item is enough to refuse it, and a later property
                // cannot allow it again.
                if (const LimitationBehaviour* limits = LimitationBehaviour::Find(dwarf))
                    for (int32_t property : limits->forbiddenProperties)
                        may = may && !item->HasProperty(property);
                if (may)
                {
                    const vec2f at = element->GetWorldPosition();
                    // The menu opens at the cell's position on the screen and offers the single
                    // order kUse. It stores no item: Execute asks the window for its selected item
                    // when the order is clicked.
                    m_actionMenu = Ref<ActionMenu>(new CharInvActionMenu(
                        vec2i(static_cast<int32_t>(std::lround(at.x)), static_cast<int32_t>(std::lround(at.y))), this));
                    m_actionMenu->AddItem(ActionMenu::kUse, std::string(), true, std::string(), SimpleVariant());
                }
            }
            if (item->newMark)
            {
                NoticeItem(*item);
                RefreshCategories(true);
                if (engLayoutObject* fresh = element->FindByVar("first_time"))
                    fresh->SetVisible(false);
            }
        }
    }
    else if (ParentNamed(element, "cells"))
    {
        const int32_t slot = PositionIn(element);
        // A child beyond the known slots is treated as no slot, so m_selectedSlot is either -1 or
        // a valid index.
        m_selectedSlot = slot >= 0 && slot < kSlotCount ? slot : -1;
        if (m_selectedSlot >= 0)
        {
            if (button)
                CheckRadioButton(button);
            UncheckOtherButtons("inv_group", nullptr);
            const int32_t r = dwarf->GetSlotItem(m_selectedSlot);
            if (const VoduvResource* item = VoduvResource::Get(r))
            {
                title = Utf8ToWideString(item->title.c_str());
                m_selectedIcon = Ref<Sprite>(item->icon.Get());
                if (!button || button->IsChecked())
                    result = r;
            }
            else
                title = EmptySlotHint(m_selectedSlot);
        }
    }
    RefreshSelectedPanel(result, title);
    GetLayout()->Update(0.0f);
    GetLayout()->Update(0.0f);
    // Set last, from the final result, so that the description button and
    // CharInvActionMenu::Execute work on what the panel shows.
    m_selectedItem = result;
    return result;
}

// Only raises the flag, so a burst of changes within a frame costs one rebuild. Items that are not
// on the page shown are ignored.
void CharInvDialog::OnRefreshResourceCount(int resource)
{
    for (int c = 0; c < kPageSize; ++c)
        if (m_tabs->ItemAt(c, -1) == resource)
            m_refreshPending = true;
}

// ---- The use choice of a stock item ----

CharInvActionMenu::CharInvActionMenu(const vec2i& point, CharInvDialog* dialog)
    : ActionMenu(point, kTargetScreen), m_dialog(dialog)
{
}

int32_t& CharInvActionMenu::BooksLearned()
{
    // Being a function static, the count is shared by all menus and outlives each of them, but it
    // starts from 0 whenever the program starts.
    static int32_t count = 0;
    return count;
}

// Uses the selected stock item on the current dwarf, the only order this menu carries out. Both
// are fetched now and not when the menu opened, so a dwarf or item that has gone since then ends
// the call without effect.
void CharInvActionMenu::Execute(const Item& item)
{
    Worker* dwarf = m_dialog ? m_dialog->GetCurrentDwarf() : nullptr;
    if (item.kind != kUse || !dwarf)
        return;
    const int32_t r = m_dialog->GetSelectedItem();
    VoduvResource* resource = VoduvResource::Get(r);
    if (!resource)
        return;
    if (resource->HasProperty(Prop_elixir))
    {
        // A changed dwarf's werewolf drinks through its logic behaviour.
        IDrinkable* mob = IDrinkable::Of(dwarf->FindAttachedMob());
        (mob ? mob : static_cast<IDrinkable*>(dwarf))->Drink(r, true, true);
    }
    else if (resource->HasProperty(Prop_skill_scroll))
    {
        const LimitationBehaviour* limits = LimitationBehaviour::Find(dwarf);
        // Heroes and dwarves with locked skills learn nothing from scrolls; they get the warning
        // and the scroll is not used up.
        if (HeroKindOf(*dwarf) != -1 || (limits && limits->skillsLocked))
            m_dialog->ShowWarning();
        else
        {
            bool learned = false;
            for (PropertyEnum skill : resource->properties.FindValue(Prop_skill).props)
            {
                // A skill the dwarf does not take up costs nothing and is not counted.
                if (!dwarf->GetSkills().AddOrImproveByFlag(static_cast<int32_t>(skill), 10.0f))
                    continue;
                learned = true;
                // The test for exactly 100 sets the achievement once, at the hundredth skill
                // learned, and not again for later ones.
                if (++BooksLearned() == 100)
                    StoreAchievements::SetAchievement("ACH_BIBLIOPHILE");
                if (Sounds* sounds = Sounds::InstanceIfExists())
                    sounds->Play(String("use_skill"), vec2f(0, 0), vec2f(0, 0));
                resource->ChangeStock(-1, true);
            }
            if (!learned)
                m_dialog->ShowWarning();
        }
    }
    else
        return;
    // Reached by elixirs and scrolls, also after a warning; other items have returned above.
    if (resource->HasProperty(Prop_revival))
        m_dialog->PlayRevivalAnimation();
    else
        m_dialog->RefreshPage();
}

// ---- The item drawing listener ----

void CharInvDialog::ItemDrawListener::DrawIconAt(Sprite& icon, const engLayoutObject& element)
{
    constexpr float kSide = 65.0f;
    const vec2i size = icon.GetSize();
    // Icons are only made smaller: one of 130 x 40 is scaled to fit 65, while one of 40 x 40 keeps
    // its own size. The sprite belongs to the item and may be drawn in both a stock cell and the
    // selected panel, so scale and position are set again before every draw.
    if (static_cast<float>(std::max(size.x, size.y)) > kSide)
        icon.ScaleToFit(kSide, false);
    else
        icon.SetZoomedScale(1.0f, false);
    icon.SetPosition(ScreenPositionOf(element));
    if (const Color4i* colour = element.GetColor())
        icon.SetColor(*colour);
    icon.Draw(false);
}

// Called for an element before and after it is drawn. The icons and the portrait are painted in
// the later call, so they lie on top of the element's own picture. The result is the element's
// visibility in both calls.
bool CharInvDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!object)
        return false;
    if (before || !m_dialog)
        return object->IsVisible();
    // By the element's variable: the layout makes the names of repeated elements unique.
    const std::string& name = object->GetVar();
    auto recordOf = [object](const std::vector<CellIconRecord>& records) -> Sprite* {
        // The element sits inside its cell, so it is the parent's position in the group that gives
        // the record's index. A cell beyond the recorded ones gives null and nothing is painted.
        const int32_t at = PositionIn(object->GetParent());
        return at >= 0 && at < static_cast<int32_t>(records.size()) ? records[static_cast<size_t>(at)].icon.Get()
                                                                    : nullptr;
    };
    Sprite* icon = nullptr;
    if (name == "inv_icon")
        icon = recordOf(m_dialog->m_stockIcons);
    else if (name == "ico")
        icon = recordOf(m_dialog->m_slotIcons);
    else if (name == "inv_selected_icon")
        icon = m_dialog->m_selectedIcon.Get();
    if (icon)
        DrawIconAt(*icon, *object);
    else if (name.find("char_target") != std::string::npos)
        m_dialog->DrawPortraitAt(*object);
    return object->IsVisible();
}

void CharInvDialog::ItemDrawListener::OnHoverEnter(engLayoutObject* object)
{
    if (!object || !m_dialog)
        return;
    if (std::string_view(object->GetName()) == "cc")
    {
        // The values are worked out only now, before the panel appears, so they are up to date
        // each time it is opened.
        m_dialog->RefreshStatistics();
        m_dialog->SetVisibleOf("dwarfStats", true);
    }
    else if (m_dialog->AwaitsRelease() && std::string_view(object->GetName()) == "release_soul")
        m_dialog->PlayPortraitAnimation("inventory_onover", true);
}

// Undoes what OnHoverEnter did: it hides the statistics, or returns the portrait of a soul
// awaiting release from its hover animation to the waiting one.
void CharInvDialog::ItemDrawListener::OnHoverLeave(engLayoutObject* object)
{
    if (!object || !m_dialog)
        return;
    if (std::string_view(object->GetName()) == "cc")
        m_dialog->SetVisibleOf("dwarfStats", false);
    else if (m_dialog->AwaitsRelease() && std::string_view(object->GetName()) == "release_soul")
        m_dialog->PlayPortraitAnimation("inventory_spirit", true);
}
