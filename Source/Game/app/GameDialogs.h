// The running game's screens and dialog slots: the screen state, the pause the modal windows set,
// the window kept in each slot, the openers that stack a window on the current state, and the
// windows asked for before they exist. The game holds one and forwards its window methods to it;
// the handlers of the windows' results stay with the game (GameDialogsStates.cpp).
#pragma once

#include "Source/Game/app/GameScreens.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BaseString.h"
#include "core/ReferenceCount.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AnimationContainer;
class DelegateYesNoDialog;
class Dialog;
struct HLK_EndStatisticsData;
class FastPanelDialog;
class QuestInstance;
class Recipe;
class SignEntity;
class TutorialDialog;
struct TutorialInfo;
class World;

class GameDialogs
{
public:
    using DialogSlot = GameScreens::DialogSlot;

    // What the openers reach of the running game.
    class IHost
    {
    public:
        virtual ~IHost() = default;
        virtual World* GetWorld() const = 0;
        virtual FastPanelDialog* GetHud() const = 0;
        // The camera's glide to the level portal.
        virtual AnimationContainer& GetEffectsAnimation() = 0;
        // The HUD back after the character window or the inventory.
        virtual void RestoreHud() = 0;
        // Hands the inventory's picked items to the level's exit portal; true when any went.
        virtual bool SendSelectionToPortal() = 0;
        // Queues the notification of the tasks after the delay in seconds.
        virtual void PostTaskComplete(std::vector<Ref<QuestInstance>> tasks, float delay) = 0;
    };

    GameDialogs();
    ~GameDialogs();
    GameDialogs(const GameDialogs&) = delete;
    GameDialogs& operator=(const GameDialogs&) = delete;

    // Also gives the tutorials the game's side: their window, the HUD's lower panel, the
    // profile's switches and the "first_tool" check.
    void SetHost(IHost* host);

    int32_t GetScreenState() const { return m_screenState; }
    void SetScreenState(int32_t state) { m_screenState = state; }
    // The pause byte: 1 while a modal window (or the player) holds the world.
    uint8_t GetPaused() const { return m_paused; }
    void SetPaused(uint8_t paused) { m_paused = paused; }
    Ref<Dialog>& Slot(DialogSlot slot) { return m_slots[static_cast<size_t>(slot)]; }
    Dialog* GetDialog(DialogSlot slot) const { return m_slots[static_cast<size_t>(slot)].Get(); }
    // Lets every slot's window go, last slot first.
    void ReleaseAll();

    // A window not built yet: recorded (and logged) instead of shown.
    void RequestWindow(const char* name);
    const std::vector<std::string>& GetWindowRequests() const { return m_windowRequests; }

    // The modal windows: keep and show, hide and release (dismiss), and dismiss then clear the
    // pause in free play (close).
    void OpenDialog(DialogSlot slot, Dialog* dialog, int32_t state, bool pause);
    void DismissDialog(DialogSlot slot);
    void CloseDialog(DialogSlot slot);
    // Closes an open inventory, character window or diary before another window opens; the game
    // takes back the stored state.
    void CloseSideWindow(DialogSlot slot);
    // The player's key opened the window of the slot over previousState: a window whose screen is
    // not built yet would draw nothing and take no input, so it is closed at once (the log names
    // it), the game state and pause go back and the HUD returns. True when it was closed.
    bool CloseScreenNotBuilt(DialogSlot slot, int32_t state, int32_t previousState, uint8_t previousPause);

    // The openers; each is described at the game's forward of the same name (Game.h).
    void ShowGameMenu();
    void ShowOptions();
    void ShowMessage(const String& name);
    void ShowSaveCorrupt();
    void ShowLeaveWorld();
    void ShowRestart();
    void ShowPortalExit();
    void ShowMessageDialog(Dialog* dialog);
    void ShowMessageWithCallback(Dialog* dialog, std::function<void(Dialog*, uint32_t)> callback);
    DelegateYesNoDialog* ShowYesNo(const String& name);
    void ShowBiomeEnter();
    void ShowReturnHome();
    void ShowMultiplayerSettings();
    void ShowMultiplayerSetup(int32_t value);
    void ShowMultiplayerEndStatistics();
    // A hosted game's end: every player's statistics ranked with medals; a second end while one
    // is open changes nothing.
    void ShowHostedEndStatistics(const HLK_EndStatisticsData& data);
    void ShowNetworkGameEndWindow();
    // The description of the resource at the index (its recipe's, or a spell's) over the game.
    void ShowRecipeDialog(int32_t resource);
    void ShowMagicDescription(int32_t resource);
    void ShowSkillDescription(int32_t resource);
    void ShowShop();
    void ShowRecruit();
    void ShowDiary(int32_t tab);
    void ShowInventory(bool open);
    void ToggleCharacterInfo();
    void ShowTechTree(bool reset, bool show);
    void ShowChooseLevel(bool unlock, int32_t value);
    void ShowCustomGame(int32_t slotNumber);
    void ShowSelectSlot();
    void ShowPortalPassing();
    void ShowLevelUp();
    void ShowSignDialog(SignEntity* sign);
    void MarkSignsAtCell(const CellPos& cell);
    void ShowTaskComplete(const std::vector<Ref<QuestInstance>>& tasks);
    // Starts the named tutorial; its window, or null when none starts.
    Dialog* ShowTutorial(const String& entry);
    // Creates, keeps and shows the tutorial window for its first tutorial.
    TutorialDialog* ShowTutorialDialog(const TutorialInfo& info);

private:
    World* HostWorld() const;
    FastPanelDialog* HostHud() const;
    void RestoreHud();

    IHost* m_host = nullptr;
    int32_t m_screenState = GameScreens::kScreenInitial;
    uint8_t m_paused = 0;
    std::array<Ref<Dialog>, GameScreens::kDialogSlotCount> m_slots;
    std::vector<std::string> m_windowRequests;
};
