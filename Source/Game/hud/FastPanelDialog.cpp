// The heads-up display: its life cycle, the selected-dwarf panel and the fast-panel buttons.
#include "Source/Game/hud/FastPanelDialog.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/LayoutHintInGameObj.h"
#include "Source/Game/hud/LayoutTexts.h"
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/hud/TaskPriorityPanel.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/races/WeredwarfLogic.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/saves/GameSettings.h"
#include "core/Color4i.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "core/TextFormat.h"
#include "core/Utf8.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engLocal.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <cmath>

namespace
{
// Runs the in-game HUD on one layout, from finding its elements to drawing slots, hearts and
// skeleton buttons. The constructor binds the layout and the global listeners, Show loads the
// layout, remembers the resting geometry of its elements and registers the skeleton buttons, and
// Hide and the destructor take them out of the shared registry. The selection decides the picture:
// a dwarf gets the character panel, anything else the current page of slots. UpdateCharacterPanel
// is the full refresh; smaller events redraw one slot or set a flag such as m_stateChanged or
// m_itemBadgesDirty. Element pointers go stale with their layout, so SetLayout finds them again or
// clears them.
constexpr float kHintDelay = 0.3f;
// The vitals move the hearts only by more than this.
constexpr float kHeartStep = 0.1f;
// A partly filled heart shows from this share on.
constexpr float kHeartPart = 0.1f;
// The gap between the buttons of a side column, in screen pixels.
constexpr float kColumnGap = 15.0f;
// The equaliser's height when the layout does not give it.
constexpr float kEqualizerHeight = 280.0f;
// A slot's icon is fitted into this many pixels.
constexpr float kIconBox = 50.0f;
constexpr int32_t kTextEffectOutline = 4;

const char* const kHealthHearts[3] = {"char_h1", "char_h2", "char_h3"};
const char* const kFoodHearts[3] = {"char_f1", "char_f2", "char_f3"};

// Each row gives the registry key, the host element, the skeleton and the first animation. The
// siege row has to stay at index 0, because CreateSpineButtons gives that index its own animation
// listener and resets the siege mode there.
const std::array<FastPanelDialog::SpineButtonSpec, FastPanelDialog::kSpineButtonCount> kSpineButtons = {{
    {"siege", "spine_siege", "siege_mode_button", "2_idle"},
    {"minimap_but", "spine_minimap", "map_button", "idle"},
    {"tech_tree", "spine_ctree", "ctree_button", "idle"},
    {"marks", "spine_marks", "marks_button", "idle"},
    {"diary", "spine_diary", "diary_button", "idle"},
    {"rest", "spine_rest", "rest_button", "off"},
    {"eat", "spine_eat", "eat_button", "off"},
    {"equip", "spine_equip", "equip_button", "idle"},
    {"control", "spine_control", "control_button", "idle"},
    {"equip1", "spine_equip1", "equip1_button", "idle"},
    {"inv", "spine_inv", "inv_button", "idle"},
    {"training", "spine_training", "ui_train_button", "idle"},
}};

// The hosts are hidden in this order, so that only their skeletons are drawn in their place.
const char* const kSpineHosts[FastPanelDialog::kSpineButtonCount] = {
    "spine_siege",   "spine_marks",  "spine_ctree", "spine_diary", "spine_rest",    "spine_eat",
    "spine_control", "spine_equip1", "spine_inv",   "spine_equip", "spine_minimap", "spine_training"};

// Stacks the visible children of the group in a column: each keeps its x and sits below the one
// before with a gap of 15 screen pixels.
void StackColumn(engLayoutObject* group)
{
    if (!group)
        return;
    const engMatrix& world = group->GetWorldMatrix();
    // The length of the world matrix's x axis gives the scale even when the group is rotated. At a
    // world scale of 0.5 the gap becomes 15 / 0.5 = 30 layout units, which is 15 pixels on screen;
    // a scale of 0 falls back to the plain 15 to avoid dividing by zero.
    const float worldScale = std::hypot(world.At(0, 0), world.At(1, 0));
    const float gap = worldScale != 0.0f ? kColumnGap / worldScale : kColumnGap;
    float offset = 0.0f;
    bool first = true;
    for (int i = 0; i < group->GetChildCount(); ++i)
    {
        engLayoutObject* child = group->GetChild(i);
        if (!child->IsVisible())
            continue;
        // Positions are centres, so half a child's height is added before it is placed and half
        // after. With a gap of 15 and heights of 40 and 60, the first child sits at 0 and the
        // second at 20 + 15 + 30 = 65, leaving 15 between the edges at 20 and 35. Hidden children
        // take no room.
        const float half = child->GetSize().y * child->GetScale().y * 0.5f;
        if (!first)
            offset += half;
        first = false;
        child->SetPosition(vec2f(child->GetPosition().x, offset));
        offset += gap + half;
    }
}

// UTF-8 text as the layout's wide text.
std::u16string Wide(std::string_view text) { return std::u16string(Utf8ToWide(text).c_str()); }

// The dwarf of the selected object, or null.
IDwarf* DwarfOf(GameObject* object) { return IDwarf::OfObject(object); }

// Units of the item free for building: the job manager's count, the stock without one.
int32_t Available(const VoduvResource& type)
{
    const AIManager* jobs = AIManager::InstanceIfExists();
    return jobs ? jobs->AvailableAmount(type.index) : std::max(type.GetStockCount(), 0);
}

// Queued crafting orders of the resource: placing ones (removal flag clear) or removing ones.
int32_t CountOrders(int32_t resource, bool removal)
{
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return 0;
    // A resource can have orders of both kinds at once, so each call counts one kind and
    // DrawSlotButton asks twice.
    int32_t count = 0;
    for (const AIManager::VoduvOrder& order : jobs->GetVoduvOrders())
        if (order.resource == resource && (order.value != 0) == removal)
            ++count;
    return count;
}

// The were-dwarf logic shows its name while its werewolf is the selected character.
GameObject* SelectedCharacterForWeredwarf()
{
    const FastPanelDialog* panel = FastPanelDialog::Current();
    return panel ? panel->GetSelectedCharacter() : nullptr;
}
// The comma expression registers the source during static initialisation and yields true; the
// constant exists for that side effect.
[[maybe_unused]] const bool kWeredwarfSelectionInstalled =
    (WeredwarfLogic::SetSelectedSource(&SelectedCharacterForWeredwarf), true);
} // namespace

// Draws the skeleton-drawn buttons after their host elements, in the draw colour reset to white.
class FastPanelDialog::ItemDrawListener final : public engLayout::Listener
{
public:
    explicit ItemDrawListener(FastPanelDialog& hud) : m_hud(hud) {}
    bool OnDrawObject(engLayoutObject* object, bool before) override
    {
        if (before)
        {
            // The minimap is laid out right before its own drawing. m_minimap is null until Show
            // has run and again after SetLayout, so the test of object keeps a null object from
            // matching it.
            if (object && object == m_hud.m_minimap)
                m_hud.LayoutMinimap();
            return object && object->IsVisible();
        }
        // The host just drawn may have left its own tint in the draw colour, which would otherwise
        // colour the skeleton.
        engDraw::Instance()->SetColor(Color4i(255, 255, 255, 255));
        if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists())
            buttons->Draw(object);
        return true;
    }

private:
    FastPanelDialog& m_hud;
};

namespace
{
// A yes/no question shown over the HUD whose answer goes to a function: true for "yes" (or "ok"),
// false for "no" (or "cancel"); either closes it.
class AnswerDialog : public Dialog
{
public:
    AnswerDialog(const String& layout, TaskPriorityPanel::Answer answer) : Dialog(layout), m_answer(std::move(answer))
    {
    }
    uint32_t OnRequest(const engRequest& request) override
    {
        std::string event;
        // The release counts only while the pointer is over the sender, so pressing a button and
        // sliding off it gives no answer. Once the answer has been given m_answer is empty, and
        // later requests end here.
        if (!m_answer || request.id != engLayoutObject::kRequestEvent || !request.sender ||
            !request.sender->IsHovered() || !request.value.ToString(event) ||
            !engLayoutObject::SameText(event, "unclick"))
            return 0;
        const std::string& name = request.sender->GetVar();
        const bool yes = engLayoutObject::SameText(name, "yes") || engLayoutObject::SameText(name, "ok");
        if (!yes && !engLayoutObject::SameText(name, "no") && !engLayoutObject::SameText(name, "cancel"))
            return 0;
        // The function is moved to a local and the member emptied before the call, so a request
        // arriving while the answer runs cannot give it a second time, and the function outlives
        // any change to the dialog during the call.
        TaskPriorityPanel::Answer answer = std::move(m_answer);
        m_answer = nullptr;
        answer(yes);
        Close();
        return 0;
    }

private:
    TaskPriorityPanel::Answer m_answer;
};
} // namespace

const std::array<FastPanelDialog::SpineButtonSpec, FastPanelDialog::kSpineButtonCount>& FastPanelDialog::SpineButtons()
{
    return kSpineButtons;
}

FastPanelDialog::FastPanelDialog() : Dialog(String("ui_game"), true, false)
{
    // A slot of -1 is empty. The flags start on, so an item put into a slot shows its icon and
    // count without further setting.
    m_slots.fill(-1);
    m_slotFlags.fill(true);
    m_taskPanel = std::make_unique<TaskPriorityPanel>(GetLayout());
    ThrowVisible("buttons", true);
    ThrowVisible("char_info", false);
    m_layoutHint = std::make_shared<engLayoutHint>(GetLayout(), std::string(), kHintDelay, 1, 1, 0);
    m_objectHint = Ref<LayoutHintInGameObj>(new LayoutHintInGameObj(GetLayout(), std::string(), kHintDelay, 1, 1, 0));
    m_layoutHint->RegisterAll();
    FindElements();
    GetLayout()->SetListener(new ItemDrawListener(*this));
    m_firefly.reset(engParticleManager::Instance()->GetEmitter("ui_firefly"));
    if (m_firefly)
        m_firefly->Start();
    m_selected.Set(nullptr);
    m_chosenSlot = -1;
    Realign();
    // Both listeners are registered with this as their owner, the key by which the destructor
    // removes them together.
    AddGlobalEventListener(
        HashString("RefreshResourceCount"),
        GlobalEventListener{new Container<FastPanelDialog, void(int)>(this, &FastPanelDialog::OnResourceCountChanged),
                            this});
    AddGlobalEventListener(
        HashString("DwarfsInfoChange"),
        GlobalEventListener{new Container<FastPanelDialog, void()>(this, &FastPanelDialog::OnDwarfsInfoChange), this});
    // Set last, so that Current() does not hand out a HUD whose members are still being built.
    s_current = this;
}

void FastPanelDialog::RemoveObjectHints()
{
    Count("RemoveObjectHints");
    if (m_objectHint)
        m_objectHint->Clear();
}

FastPanelDialog::~FastPanelDialog()
{
    // A newer HUD may already have made itself current before this one is destroyed; its pointer
    // must then stay.
    if (s_current == this)
        s_current = nullptr;
    // What was on its way lands: a kill the zombie meter was to count is counted.
    LandFlyingIcons();
    // The task panel works on this layout and holds callbacks that capture this, so it is let go
    // while both still exist.
    m_taskPanel.reset();
    RemoveGlobalEventListeners(this);
    // The indicators' timers call back into this HUD: none of them fires after it.
    for (const char* timer : {"stop", "stop1", "stop2", "speed_blink"})
        engTimerManager::Instance()->Remove(HashString(timer));
    // The buttons still registered point into this layout: they go with it, the zombie banner too.
    if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists())
    {
        // Keys are shared between HUDs, so a button is removed only when the registry still holds
        // this HUD's own pointer under the key. A newer HUD that registered the same key keeps its
        // button. After Hide the one pointer left to handle here is that of "training".
        for (size_t i = 0; i < kSpineButtonCount; ++i)
            if (m_spineButtons[i] && buttons->Find(HashString(kSpineButtons[i].key)) == m_spineButtons[i])
                buttons->Remove(HashString(kSpineButtons[i].key));
        if (m_zombieMeterShown)
            buttons->Remove(HashString("zombie_score"));
    }
    m_previous.Set(nullptr);
    m_objectHint.Reset();
    m_selected.Set(nullptr);
    m_layoutHint.reset();
}

// Finds the elements that are wanted from construction on, so both the constructor and SetLayout
// call it. An element the layout lacks leaves its pointer null.
void FastPanelDialog::FindElements()
{
    m_takeControl = FindElement("take_control");
    m_goEat = FindElement("go_eat");
    m_goRest = FindElement("go_rest");
    m_goHome = FindElement("go_home");
    m_training = FindElement("training");
    m_buttons = FindElement("buttons");
    m_siegeButton = FindElement("siege_mode");
    m_waveBarElement = FindElement("wave_bar");
    m_waveTimer = FindElement("wave_timer");
    m_waveBarEffect = FindElement("wave_bar_eff");
}

void FastPanelDialog::SetLayout(std::shared_ptr<engLayout> layout)
{
    // The layout is replaced first, because FindElements and the task panel have to work with the
    // new one.
    ReplaceLayout(std::move(layout));
    FindElements();
    if (m_taskPanel)
        m_taskPanel->SetLayout(GetLayout());
    // The old layout took its markers with it; the zombie banner placed on it goes too (the game
    // shows the meter again on the new layout).
    m_craftingMarkers.clear();
    m_trainingMarkers.clear();
    if (m_zombieMeterShown)
    {
        m_zombieMeterShown = false;
        if (SpineLayoutManager* buttons = SpineLayoutManager::InstanceIfExists())
            buttons->Remove(HashString("zombie_score"));
    }
    // These pointers led into the old layout. FindElements does not look them up, so they stay
    // null until Show runs on the new layout.
    m_buildGroup = m_trainingGroup = m_newSignCursor = nullptr;
    m_minimap = m_minimapBorder = m_closeMinimap = m_dwarfsInfo = m_leave = nullptr;
    m_diary = m_events = nullptr;
}

// A name the layout does not have is skipped, so callers can address optional elements without
// testing for them first.
void FastPanelDialog::ThrowVisible(std::string_view name, bool on)
{
    if (FindElement(name))
        GetLayout()->ThrowRequest(engLayoutObject::kRequestVisible, name, engRequestParam(on));
}

void FastPanelDialog::SetText(std::string_view name, const std::u16string& text)
{
    SetShownText(FindElement(name), text);
}

// The order matters: the layout is loaded before elements are looked up, the resting scales and
// positions are read before anything is moved or resized from them, and the skeleton buttons and
// panels follow once their elements are known.
void FastPanelDialog::Show()
{
    engLayout* layout = GetLayout();
    layout->LoadAll();
    layout->ClearRequests();
    SetShown(true);
    // The first heart's scale stands for its whole row. UpdateHearts shrinks hearts as a share of
    // it, so it has to be read before they are first drawn.
    if (engLayoutObject* heart = FindElement("char_h1"))
        m_heartScales[0] = heart->GetScale().x;
    if (engLayoutObject* heart = FindElement("char_f1"))
        m_heartScales[1] = heart->GetScale().x;
    ThrowVisible("build_group", false);
    // The columns are stacked before the resting positions below are read, so an element moved by
    // the stacking is remembered where it ended up.
    StackColumn(FindElement("right_buttons"));
    StackColumn(FindElement("left_buttons"));

    m_buildGroup = FindElement("build_group");
    m_trainingGroup = FindElement("training_group");
    m_newSignCursor = FindElement("new_sign_cursor");
    m_minimap = FindElement("minimap");
    m_minimapBorder = FindElement("minimap_border");
    m_closeMinimap = FindElement("close_minimap");
    m_dwarfsInfo = FindElement("dwarfs_info");
    m_leave = FindElement("leave");
    if (m_minimap && m_minimapBorder && m_closeMinimap)
    {
        const vec2f position = m_minimap->GetPosition(), size = m_minimap->GetSize();
        const vec2f border = m_minimapBorder->GetSize(), close = m_closeMinimap->GetPosition();
        // Holds, in this order, the minimap's position and size, the border's size and the close
        // button's position. It is recorded only when all three elements exist, since the values
        // belong together.
        m_minimapGeometry = {position.x, position.y, size.x, size.y, border.x, border.y, close.x, close.y};
        if (m_dwarfsInfo)
            m_dwarfsInfoPosition = m_dwarfsInfo->GetPosition();
    }
    m_diary = FindElement("diary");
    m_events = FindElement("events");
    if (m_diary && m_events)
    {
        m_diaryPosition = m_diary->GetPosition();
        m_eventsPosition = m_events->GetPosition();
    }
    // The minimap kept open by the player's setting shows at once; otherwise its button does.
    ThrowVisible("minimap_but", !GameSettings::IsMinimapOpen());
    MiniMap::Instance()->SetVisible(GameSettings::IsMinimapOpen());

    for (const char* host : kSpineHosts)
        ThrowVisible(host, false);
    CreateSpineButtons();

    for (const char* name : {"mana_timer", "char_timer", "dwarfs_info"})
        if (auto* text = dynamic_cast<engLayoutText*>(FindElement(name)))
            text->SetEffectType(kTextEffectOutline);

    UpdateCharacterPanel();
    UpdateSpeedIndicator();

    const engLayoutObject* equalizer = FindElement("eq_equalizer");
    // The height is copied into the open callback below, so the shift stays the same even if the
    // equaliser is resized later.
    const float height = equalizer ? equalizer->GetSize().y : kEqualizerHeight;
    m_taskPanel->Init();
    m_taskPanel->SetQuestion([this](TaskPriorityPanel::Answer answer) {
        AddChild(new AnswerDialog(String(TaskPriorityPanel::kQuestionLayout), std::move(answer)));
    });
    // The shift is added to the remembered resting position, not to the current one, so repeated
    // calls do not add up. With a diary at y 100 and a height of 280, opening puts it at 380,
    // opening again leaves it there and closing returns it to 100.
    m_taskPanel->SetOpenCallback([this, height](bool open) {
        const vec2f shift(0.0f, open ? height : 0.0f);
        if (m_diary)
            m_diary->SetPosition(m_diaryPosition + shift);
        if (m_events)
            m_events->SetPosition(m_eventsPosition + shift);
    });
}

void FastPanelDialog::CreateSpineButtons()
{
    SpineLayoutManager* registry = SpineLayoutManager::Instance();
    for (size_t i = 0; i < kSpineButtonCount; ++i)
    {
        const SpineButtonSpec& spec = kSpineButtons[i];
        auto* button = new SpineButton(FindElement(spec.host), HashString(spec.skeleton), String());
        if (i == 0)
            button->SetFinishedListener(new Container<FastPanelDialog, void(const HashString&, const HashString&)>(
                this, &FastPanelDialog::OnSiegeAnimationEnd));
        else
            button->SetFinishedListener(new Container<FastPanelDialog, void(const HashString&, const HashString&)>(
                this, &FastPanelDialog::OnSpineAnimationEnd));
        button->Play(HashString(spec.firstAnimation), 0, 0.0f);
        // The pointer the registry returns is kept, since the destructor later compares it with
        // what the registry finds under the same key.
        m_spineButtons[i] = registry->Add(HashString(spec.key), button);
        // A new HUD starts in the normal mode.
        if (i == 0)
            if (IHudHost* host = IHudHost::Get())
                host->SetSiegeMode(0);
    }
}

// Takes every skeleton button but "training" out of the registry and forgets its pointer. The
// training button stays registered with its pointer kept, and the destructor removes it.
int32_t FastPanelDialog::Hide()
{
    if (SpineLayoutManager* registry = SpineLayoutManager::InstanceIfExists())
        for (size_t i = 0; i < kSpineButtonCount; ++i)
            if (std::string_view(kSpineButtons[i].key) != "training")
            {
                registry->Remove(HashString(kSpineButtons[i].key));
                m_spineButtons[i] = nullptr;
            }
    return Dialog::Hide();
}

void FastPanelDialog::RefreshLayout()
{
    Dialog::RefreshLayout();
    UpdateCharacterPanel();
}

// Empties the slots and the selection without redrawing; the picture changes with the next refresh
// of the panel.
void FastPanelDialog::Reset()
{
    m_slots.fill(-1);
    m_slotFlags.fill(true);
    m_selected.Set(nullptr);
    m_chosenSlot = -1;
}

void FastPanelDialog::SelectCharacter(GameObject* character)
{
    // Selecting the same object again skips the full refresh, which redraws the panel or a whole
    // page of slots.
    if (character == m_selected.Get())
        return;
    m_selected.Set(character);
    UpdateCharacterPanel();
}

// The selection can be an object that is not a dwarf, such as a were-dwarf's werewolf; the result
// is null then, as it is with nothing selected.
Worker* FastPanelDialog::GetSubPanel() const
{
    IDwarf* dwarf = DwarfOf(m_selected.Get());
    return dwarf ? &dwarf->Self() : nullptr;
}

void FastPanelDialog::SetSelectedWorker(Worker* worker)
{
    IDwarf* dwarf = IDwarf::Of(worker);
    // A null worker, or one that is not a dwarf, clears the selection.
    SelectCharacter(dwarf ? &dwarf->Creature() : nullptr);
}

// Selects the remembered object once: it is forgotten afterwards, so a second call returns false
// and leaves the selection alone.
bool FastPanelDialog::RestoreRememberedWorker()
{
    GameObject* remembered = m_previous.Get();
    if (!remembered)
        return false;
    SelectCharacter(remembered);
    m_previous.Set(nullptr);
    return true;
}

bool FastPanelDialog::GetSlotFlag(int32_t index) const
{
    // An index outside the slots reads as off, and SetSlotFlag ignores it, so neither reaches past
    // the array.
    return index >= 0 && index < kSlotCount && m_slotFlags[static_cast<size_t>(index)];
}

void FastPanelDialog::SetSlotFlag(int32_t index, bool on)
{
    if (index >= 0 && index < kSlotCount)
        m_slotFlags[static_cast<size_t>(index)] = on;
}

bool FastPanelDialog::IsDragging() const
{
    const DialogManager* manager = DialogManager::InstanceIfExists();
    return manager && manager->IsDragging();
}

void FastPanelDialog::OnGameDialogOpened()
{
    // The flag is set before the refresh because DrawSlotButton reads it to disable the buttons;
    // OnGameDialogClosed clears it first for the same reason.
    m_gameDialogOpen = true;
    UpdateCharacterPanel();
    m_chosenSlot = -1;
}

void FastPanelDialog::OnGameDialogClosed()
{
    m_gameDialogOpen = false;
    UpdateCharacterPanel();
}

void FastPanelDialog::ShowFastPanel(bool shown)
{
    Count(shown ? "ShowFastPanel" : "HideFastPanel");
    ThrowVisible("fpanel", shown);
}

void FastPanelDialog::ShowDownPanel(bool shown) { ThrowVisible("downpanel", shown); }

void FastPanelDialog::SetUiVisible(bool shown) { ThrowVisible("ui", shown); }

void FastPanelDialog::OnWorkerStateChanged(Worker* worker)
{
    // Without a selected dwarf GetSubPanel is null, so the test of worker keeps a null worker from
    // matching it. The change is only flagged here; UpdateDwarfActivity clears the flag when it
    // redraws.
    if (worker && worker == GetSubPanel())
        m_stateChanged = true;
}

void FastPanelDialog::OnResourceCountChanged(int resource)
{
    const VoduvResource* type = VoduvResource::Get(resource);
    // A resource with its new mark set and units in stock asks for a badge refresh and leaves the
    // slots alone.
    if (type && type->newMark && type->GetStockCount() > 0)
    {
        m_itemBadgesDirty = true;
        return;
    }
    // The search ends at the first slot holding the resource, which is enough as long as a
    // resource sits in one slot. UpdateSlotOfItem works the same way.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (m_slots[static_cast<size_t>(slot)] == resource)
        {
            UpdateSlotButton(slot);
            return;
        }
}

bool FastPanelDialog::HasControlledDwarf()
{
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return false;
    // All workers are searched, not just the selected one, because the "leave" button depends on
    // any dwarf being controlled, whoever is selected.
    for (Worker* worker : jobs->GetWorkers())
        if (IDwarf* dwarf = IDwarf::Of(worker); dwarf && dwarf->Creature().IsPlayerControlled())
            return true;
    return false;
}

void FastPanelDialog::DropQueuedRequests(int count)
{
    engLayout* layout = GetLayout();
    // Requests are removed from the end, so the older ones keep their places. With 7 queued and a
    // count of 3, those at 6, 5, 4 and 3 go and 0 to 2 stay.
    for (int queued = layout->GetRequestCount(); queued > count && queued > 0; --queued)
        layout->RemoveRequest(queued - 1);
}

void FastPanelDialog::UpdateCharacterPanel()
{
    Count("UpdateCharacterPanel");
    engLayout* layout = GetLayout();
    // The number of requests queued before the refresh marks where its own begin. Cutting back to
    // it keeps what was waiting, such as the player's clicks, and drops what the refresh itself
    // throws.
    const int queued = layout->GetRequestCount();
    m_pageShown = m_page;
    UpdateMoney();
    m_manaRefresh = true;
    // Every technology mode has its tree until the sandbox's comes.
    ThrowVisible("voduv_tree", true);
    IDwarf* dwarf = DwarfOf(m_selected.Get());
    if (dwarf)
    {
        m_stateChanged = true;
        if (NetworkHelper::IsHlkGameRunning())
            ThrowVisible("target", true);
        ThrowVisible("char_info", true);
        ThrowVisible("panel", false);
        if (FindElement("dwarf_info"))
            SetText("char_name", dwarf->DisplayName());
        // No real vital is near -1, so the next UpdateHearts sees a step above 0.1 and redraws
        // both rows, even for a new dwarf whose values equal the last one's. A health of 0 still
        // differs by 1.
        m_shownVitals = {-1.0f, -1.0f};
        const BaseIdentifierItem* identity = dwarf->Creature().GetIdentity();
        ThrowVisible("take_control", !identity || identity->GetFlag() == 0);
        ThrowVisible("leave", HasControlledDwarf());
    }
    else
    {
        // This branch also serves a selected character that is not a dwarf: it gets the slots, not
        // the character panel.
        UpdateIdleDwarfs();
        ThrowVisible("char_info", false);
        ThrowVisible("target", false);
        ThrowVisible("panel", true);
        ThrowVisible("leave", HasControlledDwarf());
        for (int32_t button = 0; button < kPageSlots; ++button)
            DrawSlotButton(button, button + kPageSlots * m_page, false);
    }
    UpdatePopulation();
    UpdateQuestCount();
    m_itemBadgesDirty = true;
    DropQueuedRequests(queued);
    // The zero-time update lets the changes take effect in this frame; what the elements report
    // of them (a text's new size) is the HUD's own doing too.
    layout->Update(0.0f);
    DropQueuedRequests(queued);
}

// A button is found by its place among the children of "buttons", so their order in the layout is
// the order of the slots. A child that is not a button gives null.
engLayoutButton* FastPanelDialog::GetSlotButtonElement(int32_t index) const
{
    if (!m_buttons || index < 0 || index >= m_buttons->GetChildCount())
        return nullptr;
    return dynamic_cast<engLayoutButton*>(m_buttons->GetChild(index));
}

void FastPanelDialog::UpdateSlotButton(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    const int32_t item = m_slots[static_cast<size_t>(slot)];
    // The choice is dropped before the page test, so a chosen item that has run out is let go even
    // when its slot is on a page not shown, and before the drawing, so the button is drawn with
    // the new choice.
    if (const VoduvResource* type = VoduvResource::Get(item); type && item == GetSelectedItem() && Available(*type) < 1)
        m_chosenSlot = -1;
    if (slot / kPageSlots != m_page)
        return;
    // Slot kPageSlots + 3 lies on page 1 and is drawn by button 3.
    DrawSlotButton(slot % kPageSlots, slot, true);
}

void FastPanelDialog::UpdateSlotOfItem(int32_t item)
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (m_slots[static_cast<size_t>(slot)] == item)
        {
            UpdateSlotButton(slot);
            return;
        }
}

// Gathers what the slot shows first and touches the button afterwards. With single set, one slot
// is refreshed in place: the infinity mark and the icon's scale stay as the page drawing left
// them, and the order badges show even when the slot's flag is off.
void FastPanelDialog::DrawSlotButton(int32_t button, int32_t slot, bool single)
{
    const int32_t item = m_slots[static_cast<size_t>(slot)];
    const bool flag = m_slotFlags[static_cast<size_t>(slot)];
    const VoduvResource* type = VoduvResource::Get(item);
    std::u16string count;
    std::u16string master;
    std::string icon;
    float iconScale = 1.0f;
    bool spell = false;
    bool infinity = false;
    int32_t manaCost = 0;
    // An empty slot or one with its flag off keeps the blank values above, which clears the icon
    // and the count left by the button's former item.
    if (type && flag)
    {
        icon = type->imagePath.c_str();
        if (const engImage* picture = type->GetImage(0))
        {
            const vec2i size = picture->GetSize();
            const float largest = static_cast<float>(std::max(size.x, size.y));
            // Larger pictures shrink by their longer side and smaller ones keep their size: 100 by
            // 60 gives 50 / 100 = 0.5, while 40 by 40 stays at 1.
            if (largest > kIconBox)
                iconScale = kIconBox / largest;
        }
        // Spells are cast from the slot, never counted in the stock.
        spell = type->HasProperty(Prop_magic);
        infinity = !spell && type->IsUnlimited();
        // Unlimited items, spells and library books show no count; of these only spells fill in a
        // number, their mana cost.
        if (infinity || spell || type->HasProperty(Prop_library_book))
        {
            if (spell)
                manaCost = static_cast<int32_t>(type->GetSpellBaseCost());
        }
        else
        {
            count = Wide(FormatThousands(Available(*type)).c_str());
        }
    }
    engLayoutButton* element = GetSlotButtonElement(button);
    if (!element)
        return;
    const int32_t builds = type ? CountOrders(item, false) : 0;
    const int32_t removals = type ? CountOrders(item, true) : 0;
    const bool shownFlag = single || flag;
    if (engLayoutObject* build = element->FindByVar("build"))
    {
        build->SetVisible(builds > 0 && shownFlag);
        SetShownText(build->FindByVar("num"), Wide(std::to_string(builds).c_str()));
    }
    if (engLayoutObject* dismount = element->FindByVar("dismount"))
    {
        // Placing orders take precedence: with 2 to place and 1 to remove only the build badge
        // shows, with a 2, and the removal badge appears once no placing order is left.
        dismount->SetVisible(removals >= 1 && shownFlag && builds == 0);
        SetShownText(dismount->FindByVar("num"), Wide(std::to_string(removals).c_str()));
    }
    if (!single)
        if (engLayoutObject* mark = element->FindByVar("infinity"))
            mark->SetVisible(infinity);
    if (engLayoutObject* mark = element->FindByVar("m"))
    {
        mark->SetVisible(spell);
        if (spell)
            SetShownText(mark->FindByVar("c"), Wide(std::to_string(manaCost).c_str()));
    }
    if (engLayoutObject* picture = element->FindByVar("ico1"))
    {
        if (!icon.empty() && !single)
            picture->SetScale(vec2f(iconScale, iconScale));
        picture->ApplyCustomRequest(engRequestParam::FromText(icon), 0);
    }
    SetShownText(element->FindByVar("tex1"), count);
    if (engLayoutObject* masterCount = element->FindByVar("master_count"))
    {
        masterCount->SetVisible(!master.empty());
        SetShownText(masterCount, master);
    }
    const bool valid = type != nullptr;
    // The test of valid keeps an empty slot, whose item is -1, from being marked as the selected
    // one.
    element->ApplyCustomRequest(engRequestParam(valid && item == GetSelectedItem()), 0);
    element->SetEnabled(valid && !m_gameDialogOpen);
}

// Gives the localisation key of the line telling what the dwarf does. A listed activity wins over
// the state, which is looked at only when no case matches. A timed idle then reads
// "WaitingElevator" with elevator 3, "Lifting" with 5 and "Waiting" otherwise; training matters
// only in a fight.
const char* FastPanelDialog::ActivityKey(int32_t activity, int32_t state, int32_t elevator, bool training)
{
    switch (activity)
    {
    case Activities::kActivityDig: return "Digs";
    case Activities::kActivityBuild: return "DoBuild";
    case Activities::kActivityGoToWarehouse: return "GoHome";
    case Activities::kActivityUnload: return "GoStore";
    case Activities::kActivitySleep: return "GoSleep";
    case Activities::kActivityFetchForBuild: return "GoResources";
    case Activities::kActivityFleeing: return "DoEscape";
    case Activities::kActivityCollect: return "CollectResources";
    case Activities::kActivityFight: return training ? "Training" : "AttackEnemy";
    case Activities::kActivityWalkToJob: return "CalculatePath";
    case Activities::kActivityFish: return "Fishing";
    case 43: return "DoWorking";
    default: break;
    }
    if (state == Activities::kStateSleeping)
        return "Sleep";
    if (state == Activities::kStateTimedIdle)
        return elevator == 3 ? "WaitingElevator" : elevator == 5 ? "Lifting" : "Waiting";
    return "DoNothing";
}

void FastPanelDialog::UpdateDwarfActivity()
{
    IDwarf* dwarf = DwarfOf(m_selected.Get());
    if (!dwarf)
        return;
    // The flag is cleared only once a dwarf is known to be selected; without one the method
    // returns early and the request stays pending.
    m_stateChanged = false;
    m_stateChangeTime = m_clock;
    const AI& creature = dwarf->Creature();
    const auto* fighter = dynamic_cast<const IEnemyBase*>(&creature);
    const IEnemyBase* target = fighter ? fighter->GetTarget() : nullptr;
    // A dwarf hitting a training device has the same activity as one in a real fight, so the
    // target's type tells them apart. No target counts as no training.
    const bool training = target && target->IsType(WorkerTypes::kTypeTrainingDevice);
    const char* key = ActivityKey(creature.GetActivity(), creature.GetState(), dwarf->MoveMode(), training);
    if (FindElement("dwarf_info"))
        if (auto* text = dynamic_cast<engLayoutText*>(FindElement("char_work")))
            text->SetText(engLocal::Instance()->Localize(key));
    m_shownActivity = creature.GetActivity();
    ThrowVisible("dwarf_info", true);
    UpdateHealthHearts();
    UpdateFoodHearts();
}

void FastPanelDialog::UpdateHealthHearts()
{
    if (const IDwarf* dwarf = DwarfOf(m_selected.Get()))
        UpdateHearts(0, dwarf->GetHealth(), dwarf->GetMaxHealth());
}

void FastPanelDialog::UpdateFoodHearts()
{
    // The food row fills by the satiety reserve, measured against the satiety as its maximum.
    if (const IDwarf* dwarf = DwarfOf(m_selected.Get()))
        UpdateHearts(1, dwarf->Creature().GetSatietyReserve(), static_cast<float>(dwarf->Creature().GetSatiety()));
}

void FastPanelDialog::UpdateHearts(int which, float value, float maximum)
{
    float& shown = m_shownVitals[static_cast<size_t>(which)];
    // The comparison is with the value last drawn, not with that of the last call, so slow changes
    // add up: at 0.04 a call the third, at 0.12, redraws the row.
    if (std::fabs(shown - value) <= kHeartStep)
        return;
    shown = value;
    if (!FindElement("dwarf_info"))
        return;
    const char* const* names = which == 0 ? kHealthHearts : kFoodHearts;
    const float full = m_heartScales[static_cast<size_t>(which)];
    // A maximum of 0 has no hearts to fill.
    const float q = maximum > 0.0f ? value / (maximum / 3.0f) : 0.0f;
    const float whole = std::floor(q);
    const float part = q - whole;
    for (int k = 0; k < 3; ++k)
    {
        engLayoutObject* heart = FindElement(names[k]);
        if (!heart)
            continue;
        const float index = static_cast<float>(k);
        // A remainder of 0.1 or less hides the heart instead of drawing it as a speck: at q 1.05
        // only the first heart shows.
        const bool partial = index == whole && part > kHeartPart;
        if (index < whole || partial)
        {
            heart->SetVisible(true);
            const float scale = partial ? full * part : full;
            heart->SetScale(vec2f(scale, scale));
        }
        else
            heart->SetVisible(false);
    }
}

void FastPanelDialog::Count(const char* name)
{
    auto it = m_refreshes.find(std::string_view(name));
    if (it == m_refreshes.end())
        m_refreshes.emplace(name, 1);
    else
        ++it->second;
}

// A name that was not counted yet gives 0, and asking for it adds no entry.
int FastPanelDialog::GetRefreshCount(const std::string& name) const
{
    auto it = m_refreshes.find(name);
    return it == m_refreshes.end() ? 0 : it->second;
}
