// The running game's key commands: the modifier keys' bookkeeping, the dialogs' turn at a key, the
// windows, the dwarves' orders, the game speed and the quick slots.
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/dwarves/IDwarfControlable.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/menus/ChatDialog.h"
#include "Source/Game/objects/DebugMode.h"
#include "Source/Game/render/Scale.h"
#include "framework/engInput.h"

namespace
{
// A dwarf whose health is below this share of its maximum eats or sleeps at the colony orders.
constexpr float kLowHealthShare = 0.7f;

// Compares with the capital letter's character code, so callers pass capitals whatever the state
// of Shift.
bool IsLetter(int32_t key, char letter) { return key == letter; }

// The limit itself does not count as low: with a maximum of 50 it lies at 35, and a dwarf at 34
// qualifies.
bool IsLowOnHealth(const IDwarf& dwarf) { return dwarf.GetHealth() < kLowHealthShare * dwarf.GetMaxHealth(); }

// The living dwarves of the job manager (a copy: orders may change the list).
std::vector<IDwarf*> LivingWorkers()
{
    // Without a job manager the list stays empty, and the colony orders do nothing.
    std::vector<IDwarf*> living;
    if (AIManager* manager = AIManager::InstanceIfExists())
        for (Worker* worker : manager->GetWorkers())
            if (IDwarf* dwarf = IDwarf::Of(worker); dwarf->IsAlive())
                living.push_back(dwarf);
    return living;
}
} // namespace

// May be null, so the key commands test the result before giving an order.
IDwarfControlable* Game::FindControlledDwarf() const
{
    return m_hud ? IDwarfControlable::Of(m_hud->GetSelectedCharacter()) : nullptr;
}

// Runs for presses and releases alike. The modifiers come first, then the dialogs, then the two
// window keys, and what is left of a press in play goes to HandlePlayKey.
void Game::OnKey(int32_t key, bool pressed)
{
    // Done before the loading test, so that the modifier bytes stay current while the game loads.
    UpdateModifierKeys();
    if (m_start.IsLoading())
        return;
    for (DialogSlot slot : {kSlotChat, kSlotNetworkSetup})
        if (Dialog* dialog = m_screens.Slot(slot).Get(); dialog && dialog->IsShown())
            dialog->OnTextKey(key, pressed);
    // Nothing is returned from the dialogs, so a key they have used still runs through the
    // commands below.
    DialogManager::Instance()->OnKey(key, pressed);

    const bool ctrl = engInput::Instance()->IsCtrlDown() != 0;
    if (pressed && (m_screens.GetScreenState() == kScreenPlay || m_screens.GetScreenState() == kScreenCharacter ||
                    m_screens.GetScreenState() == kScreenInventory))
    {
        // Screen state and pause are read before the window opens, because opening may change them
        // and CloseScreenNotBuilt needs the earlier values. The other window commands read the
        // pause first for the same reason.
        const int32_t state = m_screens.GetScreenState();
        const uint8_t paused = m_screens.GetPaused();
        // Ctrl+E is let through to HandlePlayKey, where it is the colony's order to eat.
        if (IsLetter(key, 'E') && !ctrl)
        {
            ShowCharacterDialog();
            CloseScreenNotBuilt(kSlotCharacter, kScreenCharacter, state, paused);
            return;
        }
        if (IsLetter(key, 'I'))
        {
            ShowInventory();
            CloseScreenNotBuilt(kSlotInventory, kScreenInventory, state, paused);
            return;
        }
    }
    IDwarfControlable* controlled = FindControlledDwarf();
    if (m_screens.GetScreenState() != kScreenPlay)
    {
        // A scroll key held while a window opens would otherwise leave its flag set and move the
        // camera after the return to play. Key releases reach this too.
        m_input.GetState().controlBytes.fill(0);
        return;
    }
    if (!pressed)
        return;
    HandlePlayKey(key, controlled);
}

// Expects a press in the play screen, as OnKey ensures. In the chain the Ctrl form of a letter
// stands before its plain form, which does not test Ctrl and would otherwise take both.
void Game::HandlePlayKey(int32_t key, IDwarfControlable* controlled)
{
    const bool ctrl = engInput::Instance()->IsCtrlDown() != 0;
    // The debug cheat "storm rain" (debug mode only): a shower starts at once as a storm and
    // never stops.
    if (ctrl && DebugMode::IsOn() && IsLetter(key, 'W'))
    {
        WeatherStormRain = !WeatherStormRain;
        Messager::AddMessage(
            String(std::string("Cheat 'storm rain' ") + (WeatherStormRain ? "enabled" : "disabled") + "."), -1);
        return;
    }
    // The debug keys of the day clock (debug mode only): Ctrl+N brings the dusk, Ctrl+D the dawn.
    if (ctrl && DebugMode::IsOn() && (IsLetter(key, 'N') || IsLetter(key, 'D')))
    {
        // The key is used up even without a world, so it does not fall through to the commands
        // below.
        if (m_world)
        {
            if (IsLetter(key, 'N'))
                m_world->JumpToDusk();
            else
                m_world->JumpToDawn();
        }
        return;
    }
    if (key == kKeyEnter)
        OpenChat();
    else if (key == kKeyEscape)
    {
        // Each press of Escape undoes one step: first the selected worker, then the HUD's selected
        // character, and with neither the game menu opens.
        if (GetSelectedWorker())
            SelectWorker(nullptr);
        else if (m_hud && m_hud->GetSelectedCharacter())
            m_hud->SelectCharacter(nullptr);
        else
        {
            const uint8_t paused = m_screens.GetPaused();
            ShowGameMenu();
            CloseScreenNotBuilt(kSlotGameMenu, kScreenGameMenu, kScreenPlay, paused);
        }
    }
    else if (key == kKeySpace)
    {
        // Skipped while a worker is selected, so Space does not move the HUD's selection away from
        // it.
        if (!GetSelectedWorker() && m_hud)
        {
            m_hud->SelectNextWorker();
            m_hud->UpdateWorkerStatus();
        }
    }
    else if (key >= '0' && key <= '9')
    {
        // 1 is the first slot button and 0 the tenth, which the panel of nine does not have.
        if (m_hud)
            m_hud->ToggleSlotButton(key == '0' ? 9 : key - '1');
    }
    else if (IsLetter(key, 'C'))
    {
        const uint8_t paused = m_screens.GetPaused();
        ShowTechTree();
        CloseScreenNotBuilt(kSlotTechTree, kScreenTechTree, kScreenPlay, paused);
    }
    else if (IsLetter(key, 'E') && ctrl)
    {
        // Only dwarves low on health are sent to eat; the others keep their work.
        for (IDwarf* dwarf : LivingWorkers())
            if (IsLowOnHealth(*dwarf))
                if (IDwarfControlable* control = IDwarfControlable::Of(&dwarf->Creature()))
                    control->CommandEat(true);
    }
    else if (IsLetter(key, 'E') || IsLetter(key, 'F'))
    {
        if (controlled)
            controlled->CommandEat(true);
    }
    else if (IsLetter(key, 'H'))
    {
        if (m_world)
        {
            const CellPos home = m_world->GetStartCell();
            m_world->CenterCameraOnCell(home.x, home.y);
        }
        // The jump replaces whatever the drag had moved, so the offset starts again from zero,
        // even without a world.
        m_input.GetState().dragOffset = vec2i(0, 0);
    }
    else if (IsLetter(key, 'O'))
    {
        if (m_hud)
        {
            IDwarf* dwarf = IDwarf::OfObject(m_hud->GetSelectedCharacter());
            // When the HUD's character yields no dwarf, this passes null and so drops the current
            // selection.
            SelectWorker(dwarf ? &dwarf->Self() : nullptr);
        }
    }
    else if (IsLetter(key, 'P'))
        m_screens.SetPaused(m_screens.GetPaused() ? 0 : 1);
    else if (IsLetter(key, 'R') && ctrl)
    {
        for (IDwarf* dwarf : LivingWorkers())
        {
            const AI& creature = dwarf->Creature();
            // Dwarves already asleep by state or by activity are passed over, so the order does
            // not reach them twice.
            if (creature.GetState() == Activities::kStateSleeping ||
                creature.GetActivity() == Activities::kActivitySleep)
                continue;
            // Every remaining dwarf gets this call; the stronger command follows just for those
            // that both need sleep and are low on health.
            dwarf->GoSleep(false);
            if (dwarf->NeedsSleep() && IsLowOnHealth(*dwarf))
                if (IDwarfControlable* control = IDwarfControlable::Of(&dwarf->Creature()))
                    control->CommandSleep(true);
        }
    }
    else if (IsLetter(key, 'R'))
    {
        if (controlled)
            controlled->CommandSleep(true);
    }
    else if (IsLetter(key, 'T') && ctrl)
    {
        // Unlike the orders to eat and sleep, this one has no health test and reaches every living
        // dwarf.
        for (IDwarf* dwarf : LivingWorkers())
            dwarf->GoTrain(true, nullptr);
    }
    else if (IsLetter(key, 'T'))
    {
        const uint8_t paused = m_screens.GetPaused();
        ShowDiary(0);
        CloseScreenNotBuilt(kSlotDiary, kScreenDiary, kScreenPlay, paused);
    }
    else if (IsLetter(key, 'Z'))
        Scale::Instance()->SetForceDetail(true);
    else if (key >= kKeyF1 && key <= kKeyF3)
    {
        // Indexed by the distance from F1, which the range test above keeps within 0 to 2: F2
        // gives 1 and so 1.5.
        static constexpr float kSpeeds[] = {1.0f, 1.5f, 2.0f};
        m_requestedSpeed = kSpeeds[key - kKeyF1];
        if (m_hud)
            m_hud->UpdateSpeedIndicator();
    }
}

void Game::OpenChat()
{
    m_screens.SetPaused(1);
    Ref<Dialog> chat(new ChatDialog());
    // The slot's reference keeps the dialog alive after this method ends, and it is where OnKey
    // looks for the chat to pass it text keys.
    m_screens.Slot(kSlotChat) = chat;
    chat->Show();
    // The tag must be taken before the state changes to kScreenChat, or it would hold the chat's
    // own state instead of the screen it was opened from.
    chat->SetStateTag(m_screens.GetScreenState());
    m_screens.SetScreenState(kScreenChat);
}
