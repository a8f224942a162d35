// The character window: its dwarves and life cycle, the stock tabs and pages, the equipment slots
// with equipping and drag and drop, and the dwarf's vitals, armour, attack and skills.
#include "Source/Game/hud/CharInvDialog.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

CharInvDialog* CharInvDialog::s_current = nullptr;

namespace
{
constexpr int32_t kSpaceKey = 32;
// The quest event of an equipped item.
constexpr int32_t kQuestEquip = 5;
constexpr int32_t kLifeAlive = 0;
constexpr int32_t kLifeAwaitingRelease = 2;
// The hands of a hero hold only these classes.
constexpr int32_t kHeroClasses[] = {VoduvResource::kClassPick, VoduvResource::kClassAxe};

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsClick(const engRequest& request)
{
    std::string text;
    return request.id == engLayoutObject::kRequestEvent && request.value.ToString(text) && SameName(text, "click");
}

bool DeathMarked(const Worker& dwarf) { return dwarf.GetState() == Activities::kStateDead || dwarf.IsDead(); }

// Stand-in: the hero kinds come with the hero behaviours; until then every dwarf is ordinary.
int32_t HeroKindOf(const Worker& dwarf)
{
    (void)dwarf;
    return -1;
}

bool Locks(const LimitationBehaviour* limits, int32_t slot)
{
    return limits &&
           std::find(limits->lockedSlots.begin(), limits->lockedSlots.end(), slot) != limits->lockedSlots.end();
}

int32_t ClassOf(int32_t resource)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    return item ? item->itemClass : VoduvResource::kClassNone;
}

bool Has(int32_t resource, int32_t property) { return VoduvResource::HasProperty(resource, property); }

// A count as an item button shows it: 999, 1.5k, 2k.
std::u16string Abbreviate(int32_t count)
{
    if (count < 1000)
        return Utf8ToWideString(std::to_string(count));
    const int32_t thousands = count / 1000;
    const int32_t hundreds = count % 1000 / 100;
    std::string text = std::to_string(thousands);
    if (hundreds != 0)
        text += "." + std::to_string(hundreds);
    return Utf8ToWideString(text + "k");
}

void PutLE32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

int32_t PositionIn(const engLayoutObject* child)
{
    const engLayoutObject* parent = child ? child->GetParent() : nullptr;
    if (!parent)
        return -1;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == child)
            return i;
    return -1;
}

bool ParentNamed(const engLayoutObject* element, std::string_view name)
{
    return element && element->GetParent() && element->GetParent()->GetName() == name;
}

std::string SlotCellName(int32_t slot) { return "cell_" + std::to_string(slot + 1); }

vec2f ScreenPositionOf(const engLayoutObject& element) { return element.GetWorldPosition(); }
} // namespace

CharInvDialog::CharInvDialog() : Dialog(String(kLayoutName), true, true), m_tabs(new Tabs(kPageSize))
{
    SetPreloadOnShow(false);
    GetLayout()->SetListener(new ItemDrawListener(this));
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
    RemoveGlobalEventListeners(this);
    // The layout may stay in the manager's cache: its listener goes with this window.
    GetLayout()->SetListener(nullptr);
    if (s_current == this)
        s_current = nullptr;
}

Worker* CharInvDialog::GetCurrentDwarf() const
{
    if (m_current < 0 || m_current >= static_cast<int32_t>(m_dwarves.size()))
        return nullptr;
    // A dwarf the job system has let go since the list was made is gone: never reached again.
    Worker* dwarf = m_dwarves[static_cast<size_t>(m_current)];
    const std::vector<Worker*>& listed = AIManager::Instance()->GetWorkers();
    return std::find(listed.begin(), listed.end(), dwarf) != listed.end() ? dwarf : nullptr;
}

void CharInvDialog::SetTextOf(const char* name, const std::u16string& text)
{
    if (auto* element = dynamic_cast<engLayoutText*>(FindElement(name)))
        element->SetText(text);
}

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
        ++arrival;
        if (!dwarf || (DeathMarked(*dwarf) && dwarf->GetSoulState() != kLifeAwaitingRelease))
            continue;
        listed.emplace_back(dwarf, arrival);
    }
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
    if (m_dwarves.empty())
    {
        Close();
        return;
    }
    const FastPanelDialog* hud = FastPanelDialog::Current();
    const GameObject* selected = hud ? hud->GetSelectedCharacter() : nullptr;
    const IHudHost* host = IHudHost::Get();
    const Worker* controlled = host ? host->GetControlledWorker() : nullptr;
    m_current = static_cast<int32_t>(m_dwarves.size()) - 1;
    for (size_t i = 0; i < m_dwarves.size(); ++i)
    {
        Worker* dwarf = m_dwarves[i];
        const GameObject* mob = dwarf->FindAttachedMob();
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
    m_current = 0;
    CollectDwarves();
    ResetTabs();
    RefreshPage();
    RefreshCategories(false);
    RefreshPortrait();
    GetLayout()->Update(0.0f);
}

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
    return Dialog::OnKey(key, pressed);
}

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
        if (SameName(name, "release_soul"))
        {
            if (dwarf && dwarf->GetSoulState() == kLifeAwaitingRelease)
                ConfirmReleaseSoul();
        }
        else if (SameName(name, "next_char"))
            StepDwarf(1, false);
        else if (SameName(name, "prev_char"))
            StepDwarf(-1, false);
        else if (SameName(name, "next_page"))
        {
            if (tab && tab->page + 1 < tab->pageCount)
            {
                ++tab->page;
                RefreshPage();
            }
        }
        else if (SameName(name, "prev_page"))
        {
            if (tab && tab->page > 0)
            {
                --tab->page;
                RefreshPage();
            }
        }
        else if (SameName(name, "eye"))
        {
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
        else if (SameName(name, "diary"))
        {
            if (IHudHost* host = IHudHost::Get())
                host->OpenDiary();
        }
        return 0;
    }
    bool on = false;
    if (request.id != engLayoutObject::kRequestCustom || !request.value.ToBool(on))
        return 0;
    if (SameName(name, "category"))
        RefreshCategories(false);
    else if (ParentNamed(sender, "pages"))
    {
        Tabs::Tab* tab = m_tabs->Current();
        const int32_t page = PositionIn(sender) - 1;
        if (tab && page >= 0 && page < tab->pageCount)
            tab->page = page;
        RefreshPage();
    }
    else
        SelectCell(const_cast<engLayoutObject*>(sender));
    return 0;
}

uint32_t CharInvDialog::Update(float dt)
{
    if (m_rebuildPending)
    {
        m_rebuildPending = false;
        RefreshPage();
        RefreshPortrait();
    }
    if (m_warning)
    {
        if (m_warning->Update(dt) == HashString("cancel").Hash())
            m_warning = Ref<Dialog>();
        return 0;
    }
    if (m_flyTime > 0.0f)
    {
        m_flyTime -= dt;
        if (m_flyTime <= 0.0f)
        {
            m_flyTime = 0.0f;
            RefreshPage();
        }
    }
    if (m_actionMenu && m_actionMenu->Update(dt))
    {
        m_actionMenu = Ref<ActionMenu>();
        return 0;
    }
    if (m_refreshPending)
        RefreshPage();
    return Dialog::Update(dt);
}

bool CharInvDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const vec2i point(x, y);
    if (kind == engLayoutObject::kLeftDown && !IsPointOnElement(point, "hittest"))
    {
        FastPanelDialog* hud = FastPanelDialog::Current();
        const bool onTraining = hud && hud->IsPointOnElement(point, "training");
        if (!onTraining)
        {
            Close();
            return !(hud && hud->IsPointOnElement(point, "hit_p"));
        }
    }
    if (m_actionMenu && m_actionMenu->OnPointer(kind, x, y))
        return true;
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
                item->newMark = 0;
                RefreshCategories(true);
                if (engLayoutObject* mark = cell->FindByVar("first_time"))
                    mark->SetVisible(false);
            }
            break;
        }
    }
    if (kind == engLayoutObject::kLeftDouble)
    {
        const DragData data = GetDragData(point);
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
    Dialog::Draw();
    if (m_actionMenu)
        m_actionMenu->Draw();
}

void CharInvDialog::ShowWarning()
{
    m_warning = Ref<Dialog>(new Dialog(String("mess_warning"), true, false));
    m_warning->Show();
}

void CharInvDialog::OnShowUIMessage(const char* text)
{
    if (text)
        SetTextOf("HelpHint", Utf8ToWideString(text));
}

void CharInvDialog::OnGoTraining()
{
    if (Worker* dwarf = GetCurrentDwarf())
        if (IHudHost* host = IHudHost::Get())
            host->SendWorkerToTraining(dwarf->GetNetworkId());
}

void CharInvDialog::OnCancelTraining()
{
    // Stand-in: the training devices come with the training buildings; no dwarf trains yet.
}

// ---- The stock tabs, pages and cells ----

engLayoutObject* CharInvDialog::StockGroup()
{
    if (!m_stockGroup)
        m_stockGroup = FindElement("inv_group");
    return m_stockGroup;
}

void CharInvDialog::ResetTabs()
{
    m_tabs->Clear();
    for (TabEnum key : {TabEnum::Tools, TabEnum::Clothes, TabEnum::Other})
        m_tabs->AddTab(key);
    FillTabs();
    m_selectedItem = m_tabs->GetSelectedItem(-1);
}

void CharInvDialog::FillTabs()
{
    if (m_tabs->GetTabs().empty())
    {
        ResetTabs();
        return;
    }
    for (Tabs::Tab& tab : m_tabs->GetTabs())
        tab.items.clear();
    for (int32_t index = 0; VoduvResource* item = VoduvResource::Get(index); ++index)
    {
        if (!item->known)
            continue;
        if (item->GetStockCount() == 0 && item->GetAvailableCount() == 0)
            continue;
        if (item->HasProperty(Prop_no_char_inv) || item->application != VoduvResource::kAppEquip)
            continue;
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
    m_tabs->UpdatePages();
    engLayoutObject* category = FindElement("category");
    auto* button = category ? dynamic_cast<engLayoutButton*>(category->GetChild(m_tabs->GetCurrent())) : nullptr;
    if (button)
    {
        button->SetChecked(true);
        UncheckOtherButtons("inv_group", nullptr);
    }
}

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
        int32_t fresh = 0;
        if (m_tabs->IsValidTab(i))
            for (int32_t r : m_tabs->GetTabs()[static_cast<size_t>(i)].items)
                if (const VoduvResource* item = VoduvResource::Get(r))
                    fresh += item->GetStockCount() != 0 && item->newMark ? 1 : 0;
        if (engLayoutObject* badge = button->FindByVar("first_time"))
        {
            if (auto* text = dynamic_cast<engLayoutText*>(badge))
                text->SetText(Utf8ToWideString(std::to_string(fresh)));
            if (badge->GetParent())
                badge->GetParent()->SetVisible(fresh > 0);
        }
    }
    if (checked >= 0)
    {
        m_tabs->SetCurrent(checked);
        m_selectedItem = m_tabs->GetSelectedItem(-1);
    }
    if (!keepPage)
        RefreshPage();
}

void CharInvDialog::RefreshPage()
{
    m_refreshPending = false;
    if (!GetCurrentDwarf())
        m_current = 0;
    Worker* dwarf = GetCurrentDwarf();
    RefreshArmorAttack();
    std::u16string title;
    int32_t selected = -1;
    if (engLayoutObject* group = StockGroup())
    {
        if (dwarf)
            RefreshSlotCells(*dwarf);
        if (m_selectedSlot >= 0 && dwarf)
            selected = dwarf->GetSlotItem(m_selectedSlot);
        AIManager* jobs = AIManager::Instance();
        m_selectedIcon = Ref<Sprite>();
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
                build->SetVisible(builds >= 1);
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
                if (!item->HasProperty(Prop_library_book) && !unlimited)
                    count = Abbreviate(item->GetStockCount());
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
            if (auto* text = dynamic_cast<engLayoutText*>(cell->FindByVar("inv_count")))
                text->SetText(count);
            if (engLayoutObject* masterCount = cell->FindByVar("master_count"))
                masterCount->SetVisible(!master.empty());
            if (engLayoutObject* fresh = cell->FindByVar("first_time"))
                fresh->SetVisible(item && item->newMark);
        }
    }
    RefreshSelectedPanel(selected, title);
    Tabs::Tab* tab = m_tabs->Current();
    SetVisibleOf("prev_page", tab && tab->pageCount > 0 && tab->page >= 1);
    SetVisibleOf("next_page", tab && tab->pageCount > 0 && tab->page < tab->pageCount - 1);
    const int32_t last = static_cast<int32_t>(m_dwarves.size()) - 1;
    SetVisibleOf("_prev_char", m_current > 0);
    SetVisibleOf("prev_char", m_current > 0);
    SetVisibleOf("_next_char", m_current < last);
    SetVisibleOf("next_char", m_current < last);
    SetTextOf("char_name", dwarf ? dwarf->GetDisplayName() : std::u16string());
    SetVisibleOf("werewolf_icon", false);
    RefreshPageButtons();
    GetLayout()->Update(0.0f);
    RefreshVitals();
    RefreshSkills();
}

void CharInvDialog::RefreshSelectedPanel(int32_t item, const std::u16string& title)
{
    SetVisibleOf("sel_base", item >= 0 || !title.empty());
    SetTextOf("inv_selected_text", title);
    const VoduvResource* resource = VoduvResource::Get(item);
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
            if (r == previous && dwarf->ToggleAmmunition(r))
                RefreshPage();
            title = Utf8ToWideString(item->title.c_str());
            m_selectedIcon = Ref<Sprite>(item->icon.Get());
            if (!button || button->IsChecked())
                result = r;
            const bool usable = item->HasProperty(Prop_elixir) || item->HasProperty(Prop_skill_scroll);
            if (item->GetStockCount() > 0 && usable)
            {
                const int32_t life = dwarf->GetSoulState();
                bool may = life == kLifeAlive || (item->HasProperty(Prop_revival) && life != 3 && life != 4);
                if (HeroKindOf(*dwarf) != -1 && item->HasProperty(Prop_forget))
                    may = false;
                if (const LimitationBehaviour* limits = LimitationBehaviour::Find(dwarf))
                    for (int32_t property : limits->forbiddenProperties)
                        may = may && !item->HasProperty(property);
                if (may)
                {
                    const vec2f at = element->GetWorldPosition();
                    m_actionMenu = Ref<ActionMenu>(new CharInvActionMenu(
                        vec2i(static_cast<int32_t>(std::lround(at.x)), static_cast<int32_t>(std::lround(at.y))), this));
                    m_actionMenu->AddItem(ActionMenu::kUse, std::string(), true, std::string(), SimpleVariant());
                }
            }
            if (item->newMark)
            {
                item->newMark = 0;
                RefreshCategories(true);
                if (engLayoutObject* fresh = element->FindByVar("first_time"))
                    fresh->SetVisible(false);
            }
        }
    }
    else if (ParentNamed(element, "cells"))
    {
        const int32_t slot = PositionIn(element);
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
                if (!button || button->IsChecked())
                    result = r;
            }
        }
    }
    RefreshSelectedPanel(result, title);
    GetLayout()->Update(0.0f);
    GetLayout()->Update(0.0f);
    m_selectedItem = result;
    return result;
}

void CharInvDialog::OnRefreshResourceCount(int resource)
{
    for (int c = 0; c < kPageSize; ++c)
        if (m_tabs->ItemAt(c, -1) == resource)
            m_refreshPending = true;
}

// ---- Equipment ----

bool CharInvDialog::MayEquip(const Worker& dwarf, int32_t resource)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    if (!item || (item->GetStockCount() < 1 && item->GetAvailableCount() < 1))
        return false;
    const int32_t cls = item->itemClass;
    if (HeroKindOf(dwarf) != -1 &&
        std::find(std::begin(kHeroClasses), std::end(kHeroClasses), cls) == std::end(kHeroClasses))
        return false;
    return !Locks(LimitationBehaviour::Find(&dwarf), cls);
}

int32_t CharInvDialog::ChooseSlot(const Worker& dwarf, int32_t resource)
{
    const int32_t cls = ClassOf(resource);
    if (cls != VoduvResource::kClassItem)
        return cls;
    const int32_t a6 = dwarf.GetSlotItem(6);
    const int32_t a7 = dwarf.GetSlotItem(7);
    auto both = [resource](int32_t other, int32_t property) {
        return other >= 0 && Has(other, property) && Has(resource, property);
    };
    if (both(a6, Prop_capacity) || both(a6, Prop_armor))
        return 6;
    if ((a6 >= 0 && a7 < 0) || both(a7, Prop_capacity) || both(a7, Prop_armor))
        return 7;
    return 6;
}

std::array<uint8_t, CharInvDialog::kEquipMessageSize> CharInvDialog::EquipRequestMessage(uint64_t dwarfId,
                                                                                         int32_t resource, int32_t slot)
{
    std::array<uint8_t, kEquipMessageSize> bytes{};
    bytes[0] = kEquipMessage;
    PutLE32(&bytes[1], static_cast<uint32_t>(dwarfId));
    PutLE32(&bytes[5], static_cast<uint32_t>(dwarfId >> 32));
    PutLE32(&bytes[9], static_cast<uint32_t>(resource));
    PutLE32(&bytes[13], static_cast<uint32_t>(slot));
    return bytes;
}

void CharInvDialog::EquipCurrent(int32_t resource, int32_t slot)
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    dwarf->Equip(resource, slot);
    RefreshPortrait();
}

void CharInvDialog::EquipAndRefresh(int32_t resource, int32_t slot)
{
    EquipCurrent(resource, slot);
    FillTabs();
    RefreshPage();
    IHouseHost::QuestEvent(kQuestEquip, {resource});
}

void CharInvDialog::SendEquipRequest(int32_t resource, int32_t slot)
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf || !NetworkHelper::IsRemoteClient() || !NetworkHelper::HlkClientExists())
        return;
    const auto bytes = EquipRequestMessage(dwarf->GetNetworkId(), resource, slot);
    NetworkHelper::SendMessage(bytes.data(), bytes.size(), false);
}

void CharInvDialog::OnEquipWorker(uint64_t dwarfId, int resource, int slot)
{
    if (slot < 0 || slot >= kSlotCount || (resource != -1 && !VoduvResource::Get(resource)))
        return;
    EnemyManager* registry = EnemyManager::InstanceIfExists();
    auto* dwarf = dynamic_cast<Worker*>(registry ? registry->FindById(dwarfId) : nullptr);
    if (!dwarf)
        return;
    dwarf->Equip(resource, slot);
    RefreshPortrait();
    FillTabs();
    RefreshPage();
    IHouseHost::QuestEvent(kQuestEquip, {resource});
}

engLayoutObject* CharInvDialog::GetSlotCell(int32_t slot) const { return FindElement(SlotCellName(slot)); }

engLayoutObject* CharInvDialog::FindSlotCellAt(const vec2i& point) const
{
    if (!FindElement("cells"))
        return nullptr;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (engLayoutObject* cell = GetSlotCell(slot); cell && cell->HitTest(point))
            return cell;
    return nullptr;
}

void CharInvDialog::RefreshSlotCells(Worker& dwarf)
{
    engLayoutObject* cells = FindElement("cells");
    if (!cells)
        return;
    const bool awaiting = DeathMarked(dwarf) && dwarf.GetSoulState() == kLifeAwaitingRelease;
    cells->SetVisible(!awaiting);
    SetVisibleOf("eye", !awaiting);
    const LimitationBehaviour* limits = LimitationBehaviour::Find(&dwarf);
    m_slotIcons.clear();
    for (int i = 0; i < cells->GetChildCount(); ++i)
    {
        auto* cell = dynamic_cast<engLayoutButton*>(cells->GetChild(i));
        const VoduvResource* item = VoduvResource::Get(i < kSlotCount ? dwarf.GetSlotItem(i) : -1);
        const engLayoutObject* ico = cell ? cell->FindByVar("ico") : nullptr;
        m_slotIcons.push_back(CellIconRecord{item ? Ref<Sprite>(item->icon.Get()) : Ref<Sprite>(),
                                             ico ? ScreenPositionOf(*ico) : vec2f(0, 0)});
        if (!cell)
            continue;
        cell->SetVisible((HeroKindOf(dwarf) == -1 || i == 3 || i == 4) && !Locks(limits, i));
        cell->SetChecked(i == m_selectedSlot);
    }
}

bool CharInvDialog::HitTest(const vec2i& point)
{
    engLayoutObject* group = StockGroup();
    engLayoutObject* cells = FindElement("cells");
    return (group && group->HitTest(point)) || (cells && cells->HitTest(point));
}

DragData CharInvDialog::GetDragData(const vec2i& point)
{
    DragData data;
    engLayoutObject* group = StockGroup();
    if (group && group->HitTest(point) && group->GetChildCount() > 0)
    {
        for (int c = 0; c < group->GetChildCount(); ++c)
        {
            engLayoutObject* cell = group->GetChild(c);
            if (!cell || !cell->HitTest(point))
                continue;
            const int32_t r = m_tabs->ItemAt(c, -1);
            const VoduvResource* item = VoduvResource::Get(r);
            const bool held = item && (item->GetStockCount() > 0 ||
                                       (NetworkHelper::IsRemoteClient() && item->GetAvailableCount() > 0));
            if (held && !item->HasProperty(Prop_disable_drag))
            {
                data.valid = true;
                data.kind = "char_inv";
                data.element = cell;
                data.icon = item->icon ? Ref<Sprite>(Sprite::Create(item->icon.Get())) : Ref<Sprite>();
            }
            data.source = this;
            data.x = point.x;
            data.y = point.y;
            return data;
        }
    }
    engLayoutObject* cells = FindElement("cells");
    if (cells && cells->HitTest(point))
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            engLayoutObject* cell = GetSlotCell(slot);
            if (!cell || !cell->HitTest(point))
                continue;
            Worker* dwarf = GetCurrentDwarf();
            const int32_t r = dwarf ? dwarf->GetSlotItem(slot) : -1;
            if (VoduvResource::Get(r) && !Has(r, Prop_base_cloth) && !Has(r, Prop_base_weapon))
            {
                data.valid = true;
                data.kind = "equip";
                data.element = cell;
            }
            data.source = this;
            data.x = point.x;
            data.y = point.y;
            return data;
        }
    return data;
}

bool CharInvDialog::EquipChosen(int32_t resource, const vec2i& from)
{
    (void)from;
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf || !MayEquip(*dwarf, resource))
        return false;
    const int32_t slot = ChooseSlot(*dwarf, resource);
    if (GetSlotCell(slot))
    {
        const VoduvResource* item = VoduvResource::Get(resource);
        if (NetworkHelper::IsRemoteClient() && item->GetStockCount() < 1 && item->GetAvailableCount() > 0)
            SendEquipRequest(resource, slot);
        else
        {
            EquipCurrent(resource, slot);
            FillTabs();
        }
        // The icon's fly-in into the slot; the page is rebuilt when it lands.
        m_flyTime = 0.3f;
    }
    IHouseHost::QuestEvent(kQuestEquip, {resource});
    return true;
}

bool CharInvDialog::OnDrop(const DragData& data, const vec2i& point)
{
    Worker* dwarf = GetCurrentDwarf();
    if (!data.valid || !dwarf || !data.element)
        return false;
    engLayoutObject* cells = FindElement("cells");
    engLayoutObject* group = StockGroup();
    if (data.kind == "char_inv" && cells && cells->HitTest(point))
    {
        const int32_t r = m_tabs->ItemAt(PositionIn(data.element), -1);
        if (!MayEquip(*dwarf, r))
            return false;
        const int32_t cls = ClassOf(r);
        const int32_t target = PositionIn(FindSlotCellAt(point));
        if (target >= 0 && (target == cls || (cls == VoduvResource::kClassItem && target == 7)))
        {
            const VoduvResource* item = VoduvResource::Get(r);
            if (NetworkHelper::IsRemoteClient() && item->GetStockCount() < 1 && item->GetAvailableCount() > 0)
                SendEquipRequest(r, target);
            else
                EquipAndRefresh(r, target);
            return true;
        }
        if (dwarf->GetSoulState() == kLifeAlive)
            EquipChosen(r, point);
        return true;
    }
    if (data.kind == "equip" && group && group->HitTest(point))
    {
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            if (data.element->GetName() != SlotCellName(slot))
                continue;
            if (Locks(LimitationBehaviour::Find(dwarf), slot))
                return false;
            EquipCurrent(-1, slot);
            FillTabs();
            RefreshCategories(false);
            RefreshPage();
            return true;
        }
    }
    return false;
}

// ---- The dwarf's values ----

int32_t CharInvDialog::ArmorOf(const Worker& dwarf)
{
    int32_t armor = 0;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const VoduvResource* item = VoduvResource::Get(dwarf.GetSlotItem(slot));
        if (item && item->HasProperty(Prop_armor))
            armor += static_cast<int32_t>(std::floor(item->properties.GetFloat(Prop_armor, 1.0f, 0.0f) * 20.0f + 0.5f));
    }
    return armor;
}

int32_t CharInvDialog::AttackOf(const Worker& dwarf)
{
    auto strength = [&dwarf](const VoduvResource& item) {
        const float a = item.properties.GetFloat(Prop_attack, 1.0f, 0.0f);
        int32_t skill = Prop_swordsman;
        if (item.HasProperty(Prop_missile))
            skill = item.HasProperty(Prop_magic_staff) ? Prop_mage : Prop_archer;
        const float e = dwarf.GetSkillEfficiency(skill);
        return static_cast<int32_t>((e * a + a) * 10.0f);
    };
    if (const VoduvResource* weapon = VoduvResource::Get(dwarf.GetSlotItem(Worker::kWeaponSlot)))
        return strength(*weapon);
    int32_t best = 0;
    for (int32_t slot : {3, 4})
        if (const VoduvResource* tool = VoduvResource::Get(dwarf.GetSlotItem(slot));
            tool && tool->HasProperty(Prop_attack))
            best = std::max(best, strength(*tool));
    return best;
}

std::array<float, 3> CharInvDialog::PipScales(float value, float maximum, float fullScale)
{
    std::array<float, 3> scales{};
    const float third = maximum / 3.0f;
    if (!(third > 0.0f))
        return scales;
    const float f = value / third;
    const int32_t n = static_cast<int32_t>(std::floor(f));
    const float r = f - static_cast<float>(n);
    for (int32_t t = 0; t < 3; ++t)
    {
        if (n > t)
            scales[static_cast<size_t>(t)] = fullScale;
        if (n == t && r > 0.1f)
            scales[static_cast<size_t>(t)] = fullScale * r;
    }
    return scales;
}

void CharInvDialog::RefreshArmorAttack()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    SetTextOf("armor", Utf8ToWideString(std::to_string(ArmorOf(*dwarf))));
    SetTextOf("attack", Utf8ToWideString(std::to_string(AttackOf(*dwarf))));
}

void CharInvDialog::RefreshVitals()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf || !FindElement("PC"))
        return;
    auto pips = [this](char prefix, const std::array<float, 3>* scales) {
        for (int k = 1; k <= 3; ++k)
        {
            const std::string name = std::string(1, prefix) + std::to_string(k);
            engLayoutObject* pip = FindElement(name);
            if (!pip)
                continue;
            const float scale = scales ? (*scales)[static_cast<size_t>(k - 1)] : 0.0f;
            pip->SetVisible(scale > 0.0f);
            if (scale > 0.0f)
                pip->SetScale(vec2f(scale, scale));
        }
    };
    if (dwarf->GetSoulState() != kLifeAlive)
    {
        for (char prefix : {'h', 'f', 'e'})
            pips(prefix, nullptr);
        return;
    }
    const auto health = PipScales(dwarf->GetHealth(), dwarf->GetMaxHealth(), m_healthPipScale);
    const auto food = PipScales(dwarf->GetSatietyReserve(), static_cast<float>(dwarf->GetSatiety()), m_foodPipScale);
    pips('h', &health);
    pips('f', &food);
    GetLayout()->Update(0.0f);
}

void CharInvDialog::RefreshSkills()
{
    Worker* dwarf = GetCurrentDwarf();
    engLayoutObject* rows = FindElement("skills");
    if (!dwarf || !rows)
        return;
    const auto& entries = dwarf->GetSkills().GetEntries();
    const LimitationBehaviour* limits = LimitationBehaviour::Find(dwarf);
    for (int l = 0; l < rows->GetChildCount(); ++l)
    {
        engLayoutObject* row = rows->GetChild(l);
        if (!row)
            continue;
        auto* text = dynamic_cast<engLayoutText*>(row->FindByVar("name"));
        engLayoutObject* val = row->FindByVar("val");
        engLayoutObject* bar = row->FindByVar("bar");
        if (l < static_cast<int>(entries.size()))
        {
            const SkillEntry& entry = entries[static_cast<size_t>(l)];
            row->SetVisible(true);
            row->SetColor(255, 255, 255, 255);
            if (text && entry.definition)
                text->SetText(entry.definition->title);
            const float e = entry.definition ? dwarf->GetSkillValue(entry.definition->id) : entry.value.Get();
            if (auto* value = dynamic_cast<engLayoutText*>(val))
                value->SetText(Utf8ToWideString(std::to_string(static_cast<int32_t>(e))));
            if (val)
                val->SetVisible(true);
            if (bar)
                bar->SetVisible(true);
            continue;
        }
        const bool hidden = HeroKindOf(*dwarf) != -1 || (limits && limits->skillsLocked);
        row->SetVisible(!hidden);
        row->SetColor(170, 170, 170, 170);
        if (text)
            text->SetText(Localize("Empty"));
        if (val)
            val->SetVisible(false);
        if (bar)
            bar->SetVisible(false);
    }
    GetLayout()->Update(0.0f);
}

void CharInvDialog::RefreshStatistics()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    static constexpr const char* kCounters[] = {"DSE_MONSTER_KILL_COUNT", "DSE_BLOCKS_DIG_COUNT",
                                                "DSE_ITEMS_CTAFT_COUNT",  "DSE_BLOCK_STEPS_COUNT",
                                                "DSE_BEER_DRINK_COUNT",   "DSE_RESURECTION_COUNT"};
    const auto& counters = dwarf->GetStatistics();
    for (size_t i = 0; i < std::size(kCounters); ++i)
        SetTextOf(kCounters[i], Utf8ToWideString(std::to_string(counters[i])));
}

void CharInvDialog::RefreshPortrait()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    SetVisibleOf("release_soul", dwarf->GetSoulState() == kLifeAwaitingRelease);
    if (DeathMarked(*dwarf) && dwarf->GetSoulState() == kLifeAwaitingRelease)
    {
        m_portraitPose = "inventory_spirit";
        return;
    }
    const int32_t weapon = dwarf->GetSlotItem(Worker::kWeaponSlot);
    if (Has(weapon, Prop_pistol))
        m_portraitPose = "inventory_pistol";
    else if (Has(weapon, Prop_rifle))
        m_portraitPose = "inventory_rifle";
    else if (!Has(weapon, Prop_missile) &&
             (Has(dwarf->GetSlotItem(6), Prop_armor) || Has(dwarf->GetSlotItem(7), Prop_armor)))
        m_portraitPose = "inventory_shield";
    else
        m_portraitPose = "inventory";
}

void CharInvDialog::PlayRevivalAnimation()
{
    // Without the skeletal portrait the animation ends at once.
    m_portraitPose = "inventory_resurrection";
    OnRevivalAnimationEnd();
}

void CharInvDialog::ConfirmReleaseSoul()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf || dwarf->GetSoulState() != kLifeAwaitingRelease)
        return;
    // The soul goes: the dwarf dies for good through the creature's death.
    dwarf->SetSoulState(kLifeAlive, 0.0f);
    dwarf->AI::Die();
    m_portraitPose = "inventory_exile";
    // Without the skeletal portrait the exile animation ends at once.
    OnRevivalAnimationEnd();
}

void CharInvDialog::OnRevivalAnimationEnd()
{
    m_rebuildPending = true;
    CollectDwarves();
}

// ---- The use choice of a stock item ----

CharInvActionMenu::CharInvActionMenu(const vec2i& point, CharInvDialog* dialog)
    : ActionMenu(point, kTargetScreen), m_dialog(dialog)
{
}

int32_t& CharInvActionMenu::BooksLearned()
{
    static int32_t count = 0;
    return count;
}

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
        auto* mob = dynamic_cast<IDrinkable*>(dwarf->FindAttachedMob());
        (mob ? mob : static_cast<IDrinkable*>(dwarf))->Drink(r, true, true);
    }
    else if (resource->HasProperty(Prop_skill_scroll))
    {
        const LimitationBehaviour* limits = LimitationBehaviour::Find(dwarf);
        if (HeroKindOf(*dwarf) != -1 || (limits && limits->skillsLocked))
            m_dialog->ShowWarning();
        else
        {
            bool learned = false;
            for (PropertyEnum skill : resource->properties.FindValue(Prop_skill).props)
            {
                if (!dwarf->GetSkills().AddOrImproveByFlag(static_cast<int32_t>(skill), 10.0f))
                    continue;
                learned = true;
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
    if (static_cast<float>(std::max(size.x, size.y)) > kSide)
        icon.ScaleToFit(kSide, false);
    else
        icon.SetZoomedScale(1.0f, false);
    icon.SetPosition(ScreenPositionOf(element));
    if (const Color4i* colour = element.GetColor())
        icon.SetColor(*colour);
    icon.Draw(false);
}

bool CharInvDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!object)
        return false;
    if (before || !m_dialog)
        return object->IsVisible();
    // By the element's variable: the layout makes the names of repeated elements unique.
    const std::string& name = object->GetVar();
    auto recordOf = [object](const std::vector<CellIconRecord>& records) -> Sprite* {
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
    return object->IsVisible();
}

void CharInvDialog::ItemDrawListener::OnHoverEnter(engLayoutObject* object)
{
    if (!object || !m_dialog)
        return;
    if (std::string_view(object->GetName()) == "cc")
    {
        m_dialog->RefreshStatistics();
        m_dialog->SetVisibleOf("dwarfStats", true);
    }
}

void CharInvDialog::ItemDrawListener::OnHoverLeave(engLayoutObject* object)
{
    if (object && m_dialog && std::string_view(object->GetName()) == "cc")
        m_dialog->SetVisibleOf("dwarfStats", false);
}
