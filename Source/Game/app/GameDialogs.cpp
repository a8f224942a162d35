// The game's modal windows: the openers (pause, keep the dialog in its slot, show it, store the
// current state in it, switch to the window's state) and the result handlers of the game menu,
// the quit and new-world questions, the message windows, the options and the campaign questions.
// Closing a window gives back the state it was opened over, so windows stack on the game state.
#include "Source/Game/app/Game.h"

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/HashString.h"

namespace
{
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();
const uint32_t kYes = HashString("yes").Hash();
const uint32_t kNo = HashString("no").Hash();
const uint32_t kNew = HashString("new").Hash();
const uint32_t kQuit = HashString("quit").Hash();
const uint32_t kOptions = HashString("options").Hash();

bool IsCancel(uint32_t result) { return result == kNo || result == kCancel; }

// The older lobby, while it exists and is not shut down: left and marked as shut down.
void LeaveOlderLobby()
{
    Lobby* lobby = Lobby::Instance();
    if (lobby && !lobby->IsDismissed())
    {
        lobby->SetDismissed(true);
        Lobby::RequestRelease();
    }
}
} // namespace

// ---- Slots ----

void Game::OpenDialog(DialogSlot slot, Dialog* dialog, int32_t state, bool pause)
{
    if (pause)
        m_paused = 1;
    m_dialogs[static_cast<size_t>(slot)] = dialog;
    dialog->SetShown(true);
    dialog->SetStateTag(m_screenState);
    m_screenState = state;
}

void Game::DismissDialog(DialogSlot slot)
{
    Ref<Dialog>& dialog = m_dialogs[static_cast<size_t>(slot)];
    if (dialog)
        dialog->Close();
    dialog.Reset();
}

void Game::CloseDialog(DialogSlot slot)
{
    DismissDialog(slot);
    if (m_screenState == kScreenPlay)
        m_paused = 0;
}

// ---- Openers ----

void Game::ShowGameMenu()
{
    // The inventory or the character window goes first; the menu then returns to free play.
    if (m_screenState == kScreenInventory && m_dialogs[kSlotInventory])
    {
        DismissDialog(kSlotInventory);
        m_screenState = kScreenPlay;
    }
    else if (m_screenState == kScreenCharacter && m_characterDialog)
    {
        m_characterDialog->Close();
        m_characterDialog.Reset();
        m_screenState = kScreenPlay;
    }
    OpenDialog(kSlotGameMenu, new Dialog(String("menu_game")), kScreenGameMenu, true);
}

void Game::ShowOptions()
{
    if (m_screenState == kScreenOptions)
        return;
    OpenDialog(kSlotOptions, new Dialog(String("options")), kScreenOptions, true);
}

void Game::ShowMessage(const String& name) { OpenDialog(kSlotQuestion, new Dialog(name), kScreenYesNo, false); }

void Game::ShowSaveCorrupt() { ShowMessage(String("mess_save_corrupt")); }

void Game::ShowLeaveWorld()
{
    if (m_screenState == kScreenLeaveWorld)
        return;
    OpenDialog(kSlotQuestion, new Dialog(String("mess_restart_world")), kScreenLeaveWorld, true);
}

void Game::ShowRestart()
{
    if (m_screenState == kScreenRestart)
        return;
    OpenDialog(kSlotQuestion, new Dialog(String("mess_restart")), kScreenRestart, true);
}

void Game::ShowPortalExit()
{
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    if (m_screenState == kScreenPortalExit || (header && header->customWorld == 1))
        return;
    static constexpr const char* kFinished[] = {"ACH_FINISH_FIRST_LEVEL", "ACH_FINISH_SECOND_LEVEL",
                                                "ACH_FINISH_THIRD_LEVEL", "ACH_DUNGEON_KEEPER"};
    if (header && header->levelNumber >= 1 && header->levelNumber <= 4)
        StoreAchievements::SetAchievement(kFinished[header->levelNumber - 1]);
    OpenDialog(kSlotQuestion, new Dialog(String("mess_portal_exit")), kScreenPortalExit, true);
}

// ---- Result handlers ----

bool Game::UpdateDialogState(float raw)
{
    switch (m_screenState)
    {
    case kScreenGameMenu: UpdateGameMenu(raw); return true;
    case kScreenYesNo:
    {
        Dialog* message = GetDialog(kSlotQuestion);
        if (!message)
        {
            m_screenState = kScreenPlay;
            return true;
        }
        const uint32_t result = message->Update(raw);
        if (result == kOk || result == kYes || IsCancel(result))
            CloseDialog(kSlotQuestion);
        return true;
    }
    default: return false;
    }
}

void Game::UpdateGameMenu(float raw)
{
    Dialog* menu = GetDialog(kSlotGameMenu);
    if (!menu)
    {
        m_screenState = kScreenPlay;
        return;
    }
    const uint32_t result = menu->Update(raw);
    if (result == kOk || result == kCancel)
        CloseDialog(kSlotGameMenu);
    else if (result == kNew && !IsBiome())
        OpenDialog(kSlotQuestion, new Dialog(String("mess_restart")), kScreenRestartQuestion, true);
    else if (result == kQuit)
        OpenDialog(kSlotQuestion, new Dialog(String("mess_quit")), kScreenQuit, true);
    else if (result == kOptions)
        ShowOptions();
}

bool Game::UpdateQuestionState(float raw)
{
    Dialog* dialog = nullptr;
    switch (m_screenState)
    {
    case kScreenQuit:
    case kScreenRestartQuestion:
    case kScreenLeaveWorld:
    case kScreenRestart:
    case kScreenPortalExit: dialog = GetDialog(kSlotQuestion); break;
    case kScreenOptions: dialog = GetDialog(kSlotOptions); break;
    default: return false;
    }
    if (!dialog)
        return true;
    const uint32_t result = dialog->Update(raw);
    if (result == 0)
        return true;
    switch (m_screenState)
    {
    case kScreenQuit:
        if (result == kOk)
            QuitToStartMenu();
        else if (IsCancel(result))
            CloseDialog(kSlotQuestion);
        break;
    case kScreenRestartQuestion:
        if (result == kOk || IsCancel(result))
        {
            m_screenState = kScreenPlay;
            m_dialogs[kSlotQuestion].Reset();
            m_dialogs[kSlotGameMenu].Reset();
            m_paused = 0;
        }
        if (result == kOk)
        {
            LeaveOlderLobby();
            const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
            if (header && header->customWorld == 1)
            {
                // The custom-game window is opened over free play.
                OpenDialog(kSlotCustomGame, new Dialog(String("custom_game")), kScreenCustomGame, true);
                GetDialog(kSlotCustomGame)->SetStateTag(kScreenPlay);
            }
            else
            {
                StartLevel(false, false);
            }
        }
        break;
    case kScreenLeaveWorld:
        // The level choice that resets a stored world comes with the campaign windows.
        if (result == kOk || IsCancel(result))
            DismissDialog(kSlotQuestion);
        break;
    case kScreenRestart:
        if (result == kOk)
        {
            m_screenState = kScreenPlay;
            m_paused = 0;
            StartLevel(false, false);
            m_dialogs[kSlotQuestion].Reset();
            m_dialogs[kSlotSlots].Reset();
            m_startDialog.Reset();
            if (m_hud)
                m_hud->SetShown(true);
        }
        else if (IsCancel(result))
        {
            DismissDialog(kSlotQuestion);
        }
        break;
    case kScreenPortalExit:
        if (result == kOk)
        {
            DismissDialog(kSlotQuestion);
            SaveGame();
            // Stand-in: the portal passing window comes with the campaign windows.
            RequestWindow("portal passing");
        }
        else if (IsCancel(result))
        {
            CloseDialog(kSlotQuestion);
        }
        break;
    case kScreenOptions:
        if (result == kOk || result == kCancel)
            DismissDialog(kSlotOptions);
        if (result == kOk)
            GameSettings::Write();
        break;
    default: break;
    }
    return true;
}

void Game::QuitToStartMenu()
{
    SaveGame();
    DismissDialog(kSlotQuestion);
    m_dialogs[kSlotGameMenu].Reset();
    CloseDialogsAboveBottom();
    LeaveOlderLobby();
    HLK_Client::RequestRelease();
    m_networkMode = kNetworkAlone;
    NetworkResultCode = kNetworkResultLeft;
    ShowStartMenu();
}
