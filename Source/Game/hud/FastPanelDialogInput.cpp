// The heads-up display's requests and pointer input: what its buttons ask of the game, the
// dwarves and the windows, the steps through the dwarves and the marks, and which pointer events
// it keeps from the world.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/dwarves/IDwarfControlable.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/LayoutHintInGameObj.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/hud/TaskPriorityPanel.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
// In a biome game the colony holds at most this many dwarves with the ones on their way.
constexpr int32_t kBiomeDwarfLimit = 6;
// Only the ceiling of the clamp in CallDwarf. The clamped result is tested against 1 and nothing
// else, so the lower bound of 0 and this cap never decide how many dwarves come.
constexpr int32_t kLobbyPlayerCap = 999;
// The state a dwarf takes when its direct control ends by the HUD's toggle: the one its path takes
// when it breaks off.
constexpr int32_t kStateReleased = Activities::kStatePathBroken;
// Cell flag of a cell still hidden to the player.
constexpr uint16_t kCellHiddenFlag = 0x2;
// Craft job types (the crafting panel cancels them with their reservations).
constexpr uint32_t kCraftJob = 256;
constexpr uint32_t kCraftStartedJob = 0x8000;

bool SameName(std::string_view a, std::string_view b) { return engLayoutObject::SameText(a, b); }

// The dwarves of the job manager that are alive, in its order.
void HudLivingWorkers(std::vector<Worker*>& out)
{
    // Emptied first, so without a job manager the callers see an empty list and leave the
    // selection as it is.
    out.clear();
    if (const AIManager* jobs = AIManager::InstanceIfExists())
        for (Worker* worker : jobs->GetWorkers())
            if (const IDwarf* dwarf = IDwarf::Of(worker); dwarf && dwarf->IsAlive())
                out.push_back(worker);
}

// A 64-bit id held by a layout value: a bool or integer, a float rounded, a decimal text, or a
// list of one such value.
bool ReadMarkerId(const engRequestParam& value, uint64_t& id)
{
    // The return value decides, not id: a text such as "12a" can leave 12 in id and still give
    // false.
    switch (value.GetKind())
    {
    case engRequestParam::kBool:
    case engRequestParam::kInt: id = static_cast<uint64_t>(static_cast<int64_t>(value.GetInt())); return true;
    case engRequestParam::kFloat:
    {
        // Rounds to the nearest whole number, so 41.6 gives 42; -0.4 becomes negative zero, passes
        // the test below and gives 0.
        const double rounded = std::round(static_cast<double>(value.GetFloat()));
        // The limit lies just under 2^64 (about 1.845e19). Converting a NaN, an infinity or a
        // value out of range to an unsigned integer is undefined, so these must be turned away
        // before the cast.
        if (!std::isfinite(rounded) || rounded < 0.0 || rounded > 1.8e19)
            return false;
        id = static_cast<uint64_t>(rounded);
        return true;
    }
    case engRequestParam::kText:
    {
        std::string text;
        if (!value.ToString(text) || text.empty())
            return false;
        // The whole text has to be digits: a leading blank or plus sign, trailing characters or a
        // number too large for 64 bits all fail.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 10);
        return error == std::errc() && end == text.data() + text.size();
    }
    case engRequestParam::kList: return value.GetChildCount() == 1 && ReadMarkerId(value.GetChild(0), id);
    default: return false;
    }
}

// The job a layout value names, when it is one of the job manager's jobs: the value is only
// compared, never followed, until the job is found in the list.
CharTask* ReadMarkerJob(const engRequestParam& value)
{
    const void* pointer = nullptr;
    if (value.GetKind() == engRequestParam::kPointer)
        pointer = value.GetPointer();
    else if (value.GetKind() == engRequestParam::kList && value.GetChildCount() == 1 &&
             value.GetChild(0).GetKind() == engRequestParam::kPointer)
        pointer = value.GetChild(0).GetPointer();
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (!pointer || !jobs)
        return nullptr;
    // Compares addresses only, so a value left over from a job that has since ended gives null
    // instead of being read. The result is a bare pointer taken from the manager's own reference;
    // use it before anything can remove the job.
    for (const Ref<CharTask>& job : jobs->GetTasks())
        if (job.Get() == pointer)
            return job.Get();
    return nullptr;
}

// The value of the element's grandparent (the marker a cancel button sits in).
const engRequestParam* MarkerValue(const engLayoutObject* sender)
{
    // Two levels up from the button, with null at any missing level. The returned pointer refers
    // to the value inside the marker itself, so it must not outlive the marker.
    const engLayoutObject* parent = sender ? sender->GetParent() : nullptr;
    const engLayoutObject* marker = parent ? parent->GetParent() : nullptr;
    return marker ? &marker->GetValues().value : nullptr;
}
} // namespace

void FastPanelDialog::PlaySpine(const char* key, const char* animation, bool loop)
{
    // Both the button and its animation are looked up by the hash of their names. A missing
    // registry or an unregistered button is skipped, so callers need not check that a button
    // exists.
    if (SpineLayoutManager* registry = SpineLayoutManager::InstanceIfExists())
        if (SpineButton* button = registry->Find(HashString(key)))
            button->Play(HashString(animation), loop ? 1 : 0, 0.0f);
}

uint32_t FastPanelDialog::OnRequest(const engRequest& request)
{
    // The task panel is asked first, and a request it accepts goes no further. The result is 0 on
    // every path, whether or not anything acted.
    if (m_taskPanel && m_taskPanel->OnRequest(request))
        return 0;
    // Without a sender the name stays empty and no branch below acts, since each needs a matching
    // name or the sender itself. OnRelease and OnToggle rely on this and use the sender without a
    // null test.
    const std::string_view name = request.sender ? std::string_view(request.sender->GetVar()) : std::string_view();
    if (request.id == engLayoutObject::kRequestEvent)
    {
        std::string event;
        if (!request.value.ToString(event))
            return 0;
        if (SameName(event, "animevent") && SameName(name, "black_screen"))
            ThrowVisible("black_screen", false);
        else if (SameName(event, "click") && request.sender)
            OnClick(request, name);
        // A release counts only over the element it was pressed on.
        else if (SameName(event, "unclick") && request.sender && request.sender->IsHovered())
        {
            OnRelease(request, name);
            // The event column's entries are named after their kinds; the log takes them.
            if (s_eventLogHandler)
                s_eventLogHandler(request);
        }
        return 0;
    }
    bool checked = false;
    // The kind is tested before the conversion, so a number or text that could be read as a bool
    // is not taken for a toggle.
    if (request.id == engLayoutObject::kRequestCustom && request.sender &&
        request.value.GetKind() == engRequestParam::kBool && request.value.ToBool(checked))
        OnToggle(request, name, checked);
    return 0;
}

// Runs on the press. Calling a dwarf and changing the speed take effect here; the other buttons
// only play their push animation and do their work in OnRelease. A press that slides off such a
// button therefore animates it but opens nothing.
void FastPanelDialog::OnClick(const engRequest& request, std::string_view name)
{
    (void)request;
    if (SameName(name, "call_dwarf"))
    {
        if (GameSession::IsBiome())
            CallDwarf();
        return;
    }
    if (SameName(name, "change_sp"))
    {
        CycleSpeed();
        return;
    }
    if (SameName(name, "minimap_but"))
        PlaySpine("minimap_but", "push");
    else if (SameName(name, "inventory"))
        PlaySpine("inv", "push");
    else if (SameName(name, "characters") || SameName(name, "characters1"))
    {
        // Either name animates both registered buttons; PlaySpine skips one that is not there.
        PlaySpine("equip1", "push");
        PlaySpine("equip", "push");
    }
    else if (SameName(name, "voduv_tree"))
        PlaySpine("tech_tree", "push");
    else if (SameName(name, "marks"))
        PlaySpine("marks", "push");
    else if (SameName(name, "diary"))
        PlaySpine("diary", "push");
}

// Asks for one more dwarf when every limit allows it. With 4 living, 1 on the way that was not
// called, and 2 lobby players, the total is 5 (under 6), the room is 2 - 1 = 1 and the request
// goes out. With 5 living and 1 on the way the total is 6 and it is refused.
void FastPanelDialog::CallDwarf()
{
    AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return;
    const int32_t living = jobs->CountLivingWorkers();
    int32_t onTheWay = 0;
    for (size_t i = 0; i < AIManager::kOnTheWayCounts; ++i)
        onTheWay += jobs->GetWorkersOnTheWay(i);
    const IHudHost* host = IHudHost::Get();
    // Without a host the player count is 0, which leaves no room, so nothing is called.
    const int32_t players = host ? host->GetLobbyPlayerCount() : 0;
    const int32_t room = std::clamp(players - onTheWay, 0, kLobbyPlayerCap);
    const int32_t called = jobs->GetWorkersOnTheWay(AIManager::kCalledDwarvesOnTheWay);
    // A called dwarf still on the way blocks the next call, and a colony with no living dwarf
    // cannot call one.
    if (living + onTheWay >= kBiomeDwarfLimit || room < 1 || living < 1 || called != 0)
        return;
    DwarfSpawner::RequestDwarf();
    const Config* config = Config::InstanceIfExists();
    // The countdown restarts with each granted call; without a configuration it is set to 0.
    jobs->SetCallCountdown(config ? config->respawnworkertimefreq : 0.0f);
    UpdatePopulation();
}

void FastPanelDialog::CycleSpeed()
{
    IHudHost* host = IHudHost::Get();
    if (!host)
        return;
    const float speed = host->GetChosenSpeed();
    float next = speed;
    // The host of a network game runs at most at 1.5; a joined player follows the host.
    if (NetworkHelper::IsHost())
        next = speed == 1.0f ? 1.5f : speed == 1.5f ? 1.0f : speed;
    else if (NetworkHelper::IsHlkGameRunning())
        next = speed;
    else
        next = speed == 1.0f ? 1.5f : speed == 1.5f ? 2.0f : speed == 2.0f ? 1.0f : speed;
    if (next != speed)
        host->SetChosenSpeed(next);
    UpdateSpeedIndicator();
}

// Goes through the names in order and returns at the first match. Branches above the test of the
// selected dwarf work without a selection; those below it need one. A new button has to go on the
// right side of that test.
void FastPanelDialog::OnRelease(const engRequest& request, std::string_view name)
{
    IHudHost* host = IHudHost::Get();
    IDwarf* selected = IDwarf::OfObject(m_selected.Get());
    if (SameName(name, "levelup_button") || SameName(name, "money_b"))
        return;
    if (SameName(name, "siege_mode"))
    {
        // Without a host the mode counts as 0, so the animation plays but no mode is set. Mode 1
        // plays "2" and goes to 0, mode 0 plays "1" and goes to 1, and other modes ignore the
        // button.
        const int32_t mode = host ? host->GetSiegeMode() : 0;
        if (mode == 1 || mode == 0)
        {
            PlaySpine("siege", mode == 1 ? "2" : "1");
            if (host)
                host->SetSiegeMode(mode == 1 ? 0 : 1);
        }
        return;
    }
    // Cancels a job only while no fast-panel slot is chosen; OnToggle sets m_chosenSlot back to -1
    // when a slot button is unchecked.
    if (SameName(name, "build_cancel") && m_chosenSlot < 0)
    {
        const engRequestParam* value = MarkerValue(request.sender);
        if (CharTask* job = value ? ReadMarkerJob(*value) : nullptr)
        {
            // Needs no null test: ReadMarkerJob returns a job only after finding it in this
            // manager's list. The job pointer is not used after the calls below, as they may end
            // the job.
            AIManager* jobs = AIManager::InstanceIfExists();
            if (job->GetType() == kCraftJob || job->GetType() == kCraftStartedJob)
                jobs->CancelVoduvJob(job, true);
            else
                jobs->RemoveTask(job);
            UpdateCharacterPanel();
        }
        return;
    }
    if (SameName(name, "training_cancel"))
    {
        const engRequestParam* value = MarkerValue(request.sender);
        uint64_t id = 0;
        // The marker holds the worker's identifier, not a pointer, so a worker who has left the
        // list simply finds no match. The search stops at the first match.
        if (value && ReadMarkerId(*value, id))
            if (const AIManager* jobs = AIManager::InstanceIfExists())
                for (Worker* worker : jobs->GetWorkers())
                    if (const BaseIdentifierItem* identity = worker->GetIdentity();
                        identity && identity->GetIdentifier() == id)
                    {
                        IDwarf::Of(worker)->AbortTask();
                        break;
                    }
        return;
    }
    if (SameName(name, "close_minimap"))
    {
        // The three steps belong together: the button that opens the map comes back, the map
        // disappears, and the setting records it as closed.
        ThrowVisible("minimap_but", true);
        MiniMap::Instance()->SetVisible(false);
        GameSettings::SetMinimapOpen(false);
        return;
    }
    if (SameName(name, "inventory"))
    {
        CoreServices::Log(CoreServices::kInfo, "Showing inventory.");
        if (host)
            host->OpenInventory();
        return;
    }
    if (SameName(name, "characters") || SameName(name, "characters1"))
    {
        CoreServices::Log(CoreServices::kInfo, "Showing equip.");
        if (host)
            host->ToggleCharacterWindow();
        return;
    }
    if (SameName(name, "voduv_tree"))
    {
        CoreServices::Log(CoreServices::kInfo, "Showing craft tree.");
        if (host)
            host->OpenTechTree();
        return;
    }
    if (SameName(name, "diary"))
    {
        if (host)
            host->OpenDiary();
        return;
    }
    if (SameName(name, "marks"))
    {
        // The page goes back to the first on opening as well as closing, so the list does not
        // reopen on a page that may no longer exist.
        m_marksPage = 0;
        m_marksOpen = !m_marksOpen;
        UpdateMarksList();
        return;
    }
    // The marks' own buttons are named by number; their group's name is matched exactly.
    if (const engLayoutObject* parent = request.sender->GetParent(); parent && parent->GetVar() == "mark_buttons")
    {
        // The whole name must be a number: "3" jumps, "3x" does nothing. JumpToMark checks the
        // range.
        int32_t number = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number, 10);
        if (error == std::errc() && end == name.data() + name.size())
            JumpToMark(number);
        return;
    }
    if (SameName(name, "prevm"))
    {
        if (m_marksPage > 0)
        {
            --m_marksPage;
            UpdateMarksList();
        }
        return;
    }
    if (SameName(name, "nextm"))
    {
        // Keeps the page between 0 and the page count less one. With a count of 0 the test is 0 <
        // -1, so the page stays at 0.
        if (m_marksPage < m_marksPageCount - 1)
        {
            ++m_marksPage;
            UpdateMarksList();
        }
        return;
    }
    if (SameName(name, "menu") || SameName(name, "menu_hlk"))
    {
        SetShown(false);
        if (host)
            host->OpenGameMenu();
        return;
    }
    if (SameName(name, "population"))
    {
        SelectNearestWorker();
        return;
    }
    if (SameName(name, "free"))
    {
        SelectNextFreeWorker();
        return;
    }
    if (SameName(name, "leave"))
    {
        Sounds::Instance()->Play(String("release"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        if (host)
            host->SetControlledWorker(nullptr);
        UpdateCharacterPanel();
        return;
    }
    // Also ends here when the selected object is not a dwarf.
    if (!selected)
        return;
    if (SameName(name, "showme"))
    {
        const AI& creature = selected->Creature();
        const PathContainer* path = creature.GetPath();
        // Moves the camera to the cell the dwarf is heading for, not to where it stands. The
        // path's target counts only while the dwarf is moving or waiting for a path.
        if (path &&
            (AI::IsActiveMovementState(creature.GetState()) ||
             creature.GetState() == Activities::kStateWaitingForPath) &&
            host)
        {
            const vec2i goal = path->GetTargetCell();
            host->CenterCameraOnCell(CellPos{goal.x, goal.y});
        }
    }
    else if (SameName(name, "close"))
    {
        SelectCharacter(nullptr);
        UpdateCharacterPanel();
    }
    else if (SameName(name, "next"))
    {
        SelectNextWorker();
        UpdateDwarfActivity();
    }
    else if (SameName(name, "prev"))
    {
        SelectPreviousWorker();
        UpdateDwarfActivity();
    }
}

// Handles buttons that stay checked. Training and sign placing need no selection, the dwarf
// commands act on the selected object, and whatever remains is tried as a slot button.
void FastPanelDialog::OnToggle(const engRequest& request, std::string_view name, bool checked)
{
    if (SameName(name, "training"))
    {
        // The HUD only announces the wish through a global event; the name of the event tells
        // starting from cancelling.
        SendGlobalEvent(checked ? EventName("GoTrainingCurrentWorker") : EventName("CancelTrainingCurrentWorker"));
        return;
    }
    if (SameName(name, "new_sign"))
    {
        m_placingSign = checked;
        return;
    }
    IHudHost* host = IHudHost::Get();
    if (GameObject* object = m_selected.Get())
    {
        IDwarfControlable* control = IDwarfControlable::Of(object);
        if (SameName(name, "take_control"))
        {
            IDwarf* dwarf = IDwarf::OfObject(object);
            if (checked && dwarf)
            {
                PlaySpine("control", "push");
                const char* sound = dwarf->Self().GetGender() == 1 ? "take_control_fem" : "take_control";
                Sounds::Instance()->Play(String(sound), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
                if (host)
                    host->SetControlledWorker(&dwarf->Self());
                // The dwarf is handed to direct control first and then deselected; dwarf comes
                // from the selection, so it is not used after this.
                SelectCharacter(nullptr);
                UpdateCharacterPanel();
            }
            else if (!checked && dwarf)
            {
                // The activity is cleared and the state replaced before control is given up, so
                // the dwarf is not left in the state it had under control.
                dwarf->Creature().SetActivity(0);
                dwarf->Creature().SetState(kStateReleased);
                if (host)
                    host->SetControlledWorker(nullptr);
            }
            return;
        }
        if (checked && control)
        {
            if (SameName(name, "go_home"))
                control->CommandWarehouse(true);
            else if (SameName(name, "go_rest"))
                control->CommandSleep(true);
            else if (SameName(name, "go_eat"))
                control->CommandEat(true);
        }
        // Unchecking one of these buttons, or pressing it for an object that takes no commands,
        // sends no command but still stops here, so it cannot be taken for a slot button.
        if (SameName(name, "go_home") || SameName(name, "go_rest") || SameName(name, "go_eat"))
            return;
    }
    // A fast-panel slot button, with or without a selected dwarf.
    engLayoutObject* parent = request.sender->GetParent();
    // Only direct children of the button row are slots; their position in the row gives the slot.
    if (!parent || !m_buttons || parent != m_buttons)
        return;
    auto* button = dynamic_cast<engLayoutButton*>(request.sender);
    UncheckOtherButtons(m_buttons, button);
    int32_t index = -1;
    for (int i = 0; i < m_buttons->GetChildCount(); ++i)
        if (m_buttons->GetChild(i) == request.sender)
            index = i;
    // The row repeats on every page, so the page is added in: the third button on page 1 is slot
    // kPageSlots + 2. A sender not found in the row gives -1.
    const int32_t slot = index >= 0 && index < kSlotCount ? m_page * kPageSlots + index : -1;
    // Unchecking the button, or a slot past the last one, leaves -1, which means no slot is
    // chosen.
    m_chosenSlot = checked && slot >= 0 && slot < kSlotCount ? slot : -1;
}

void FastPanelDialog::JumpToMark(int32_t number)
{
    // Buttons count from 1, the list from 0: button 1 on page 0 is index 0, and button 2 on page 1
    // is kMarksPerPage + 1. The sum is made in 64 bits, so a large number in a button's name
    // cannot overflow before the range test.
    const int64_t index = static_cast<int64_t>(number) + int64_t{kMarksPerPage} * m_marksPage - 1;
    if (index < 0 || index >= static_cast<int64_t>(m_marks.size()))
        return;
    SignEntity* mark = m_marks[static_cast<size_t>(index)]->Get();
    if (!mark)
        return;
    mark->SetUseCount(mark->GetUseCount() + 1);
    // Each jump ages the other marks. One at kMarkForgetJumps - 1 reaches the limit with this
    // jump, and its use count and idle count both start again from 0.
    for (const auto& entry : m_marks)
    {
        SignEntity* other = entry->Get();
        if (!other || other == mark)
            continue;
        other->SetIdleCount(other->GetIdleCount() + 1);
        if (other->GetIdleCount() >= kMarkForgetJumps)
        {
            other->SetUseCount(0);
            other->SetIdleCount(0);
        }
    }
    if (IHudHost* host = IHudHost::Get())
    {
        const vec2i cell = mark->GetCellPos();
        host->CenterCameraOnCell(CellPos{cell.x, cell.y});
    }
    m_marksOpen = false;
    // Sorting comes after the counts have changed and before the list is redrawn. It may move
    // entries, so the index found above no longer holds from here on.
    SortMarks();
    UpdateMarksList();
}

void FastPanelDialog::SelectNextWorker()
{
    std::vector<Worker*> living;
    HudLivingWorkers(living);
    if (living.empty())
        return;
    Worker* current = GetSubPanel();
    // With no current worker the step starts from the first living one, so of A, B and C it picks
    // B. A current worker who is not among the living stops the step.
    const auto at = current ? std::find(living.begin(), living.end(), current) : living.begin();
    if (at == living.end())
        return;
    // Direct control ends before the selection moves on, so the player does not go on steering one
    // dwarf while looking at another.
    if (IHudHost* host = IHudHost::Get())
        host->SetControlledWorker(nullptr);
    // Wraps round at the end: from C in A, B, C it goes to A, and a lone dwarf is selected again.
    const auto next = std::next(at) == living.end() ? living.begin() : std::next(at);
    SetSelectedWorker(*next);
    if (IHudHost* host = IHudHost::Get())
    {
        const vec2i cell = IDwarf::Of(*next)->Creature().GetCell();
        host->CenterCameraOnCell(CellPos{cell.x, cell.y});
    }
    UpdateCharacterPanel();
}

void FastPanelDialog::SelectPreviousWorker()
{
    std::vector<Worker*> living;
    HudLivingWorkers(living);
    // Unlike SelectNextWorker, this does nothing when there is no current worker, as null is not
    // in the list.
    const auto at = std::find(living.begin(), living.end(), GetSubPanel());
    if (at == living.end())
        return;
    if (IHudHost* host = IHudHost::Get())
        host->SetControlledWorker(nullptr);
    // Wraps the other way: from A in A, B, C it goes to C.
    Worker* previous = at == living.begin() ? living.back() : *std::prev(at);
    SetSelectedWorker(previous);
    if (IHudHost* host = IHudHost::Get())
    {
        const vec2i cell = IDwarf::Of(previous)->Creature().GetCell();
        host->CenterCameraOnCell(CellPos{cell.x, cell.y});
    }
    UpdateCharacterPanel();
}

void FastPanelDialog::SelectNearestWorker()
{
    IHudHost* host = IHudHost::Get();
    const CellPos centre = host ? host->GetViewCentreCell() : CellPos{0, 0};
    std::vector<Worker*> living;
    HudLivingWorkers(living);
    Worker* nearest = nullptr;
    // Distances are squared, so this limits the reach to about 316 cells: 316 squared is 99856 and
    // passes, 317 squared is 100489 and does not. With everyone farther away, nobody is selected.
    int64_t best = 99999;
    for (Worker* worker : living)
    {
        const vec2i cell = IDwarf::Of(worker)->Creature().GetCell();
        const int64_t dx = cell.x - centre.x, dy = cell.y - centre.y;
        const int64_t distance = dx * dx + dy * dy;
        // Strictly less, so of two equally near dwarves the earlier in the manager's order wins.
        // An offset of 3 and 4 cells compares as 25; no root is needed to rank them.
        if (distance < best)
        {
            best = distance;
            nearest = worker;
        }
    }
    if (!nearest)
        return;
    SetSelectedWorker(nearest);
    if (host)
    {
        const vec2i cell = IDwarf::Of(nearest)->Creature().GetCell();
        host->CenterCameraOnCell(CellPos{cell.x, cell.y});
    }
    UpdateCharacterPanel();
}

void FastPanelDialog::UpdateIdleDwarfs()
{
    Count("UpdateIdleDwarfs");
    // Rebuilds the list that SelectNextFreeWorker walks. It holds bare pointers that stay until
    // the next update, so a worker may be gone by the time an entry is used.
    m_freeWorkers.clear();
    int32_t asleep = 0;
    if (const AIManager* jobs = AIManager::InstanceIfExists())
        for (Worker* worker : jobs->GetWorkers())
            if (const IDwarf* dwarf = IDwarf::Of(worker); dwarf && dwarf->IsAlive())
            {
                const int32_t state = dwarf->Creature().GetState();
                // Only a standing dwarf counts as free; sleepers are counted for the display but
                // not listed.
                if (state == Activities::kStateStanding)
                    m_freeWorkers.push_back(worker);
                asleep += state == Activities::kStateSleeping ? 1 : 0;
            }
    WriteIdleCounts(static_cast<int32_t>(m_freeWorkers.size()), asleep);
}

void FastPanelDialog::SelectNextFreeWorker()
{
    if (m_freeWorkers.empty())
        return;
    // The list can shrink between presses, and the index also runs past its end after the last
    // entry; either way the walk starts again at the first.
    if (m_freeIndex < 0 || m_freeIndex >= static_cast<int32_t>(m_freeWorkers.size()))
        m_freeIndex = 0;
    Worker* worker = m_freeWorkers[static_cast<size_t>(m_freeIndex)];
    // Advanced before the check below, so an entry that is gone is passed over and the next press
    // tries the one after it.
    ++m_freeIndex;
    // An entry the job manager no longer lists is gone: it is never followed.
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs || std::find(jobs->GetWorkers().begin(), jobs->GetWorkers().end(), worker) == jobs->GetWorkers().end())
        return;
    SetSelectedWorker(worker);
    if (IHudHost* host = IHudHost::Get())
    {
        const vec2i cell = IDwarf::Of(worker)->Creature().GetCell();
        host->CenterCameraOnCell(CellPos{cell.x, cell.y});
    }
    UpdateCharacterPanel();
}

// Returns true for an event the HUD keeps from the world. The order matters: the hints and the
// task panel see events first without stopping them, then come the HUD's own elements, the minimap
// and finally the base dialog.
bool FastPanelDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const DialogManager* manager = DialogManager::InstanceIfExists();
    const bool dragging = manager && manager->IsDragging();
    const IHudHost* host = IHudHost::Get();
    // Without a host the game counts as in play, so the hints still work.
    const bool inPlay = !host || host->GetDialogMode() == 0;
    if (!dragging && inPlay && m_layoutHint)
        m_layoutHint->HandleInput(kind, x, y);
    if (m_taskPanel)
        m_taskPanel->OnPointer(kind, x, y);
    const vec2i point(x, y);
    // Applies only while nothing is selected; with a selection, events over the HUD go on to the
    // later steps.
    if (!m_selected.Get() && HitTest(point))
    {
        engLayout* layout = GetLayout();
        if (kind == engLayoutObject::kLeftUp)
        {
            // Slot buttons toggle on the release, so a press that turns into a drag never
            // toggles them.
            if (dragging)
                return layout->FindObjectAt(layout, point) != nullptr;
            // The layout gets the release as a left press, and this is what toggles the button.
            // The real press is kept from the world below but not passed to the layout, so the
            // button is not toggled twice.
            return layout->HandleInput(engLayoutObject::kLeftDown, point);
        }
        if (kind != engLayoutObject::kMove)
            return layout->FindObjectAt(layout, point) != nullptr;
    }
    if (inPlay && m_objectHint)
        if (const IGameWorld* world = IGameWorld::Of(CurrentWorld))
        {
            // The pointer goes from screen to world to cell; over a hidden cell the hint gets no
            // event, so it does not give away what lies there.
            const CellPos cell = world->PointToCell(world->ScreenToWorld(static_cast<float>(x), static_cast<float>(y)));
            if (!world->TestCellFlags(cell.x, cell.y, kCellHiddenFlag))
                m_objectHint->HandleInput(kind, x, y);
        }
    // The minimap gets the event only when its close button exists, the pointer is not on that
    // button and no dwarf is under direct control. Without the second test the map could take the
    // event before it reached the button.
    if (FindElement("close_minimap") && !IsPointOnElement(point, "close_minimap") &&
        !(host && host->GetControlledWorker()))
        if (MiniMap::Instance()->OnPointer(kind, x, y))
            return true;
    return Dialog::OnPointer(kind, x, y);
}
