// The game's modal windows: the openers (pause, keep the dialog in its slot, show it, store the
// current state in it, switch to the window's state). Closing a window gives back the state it
// was opened over, so windows stack on the game state; the handlers of their results are in
// GameDialogsStates.cpp.
#include "Source/Game/app/Game.h"

#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/menus/CustomGameDialog.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/MultiplayerSettingsDialog.h"
#include "Source/Game/menus/PortalPassingDialog.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/menus/SignDialog.h"
#include "Source/Game/menus/TaskCompleteDialog.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/quests/Notify.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"
#include "framework/engTimerManager.h"

#include <utility>

namespace
{
// Item properties the openers look for.
constexpr int32_t kPropertyLevelPortal = 140;
constexpr int32_t kPropertyGoblinHorn = 320;
// Seconds of the camera's glide to the level portal.
constexpr float kPortalGlideTime = 3.0f;
// Levels below this one unlock the next from the level choice.
constexpr int32_t kLastCampaignLevel = 4;
// Seconds between the announcements of completed tasks.
constexpr float kTaskRepeatDelay = 1.0f;
// Marked available recipes from which the task window offers its close button.
constexpr int32_t kMarkedRecipesShown = 5;

// The first live item entity of the world with the property; null when none.
ItemEntity* FindLiveEntity(const World* world, int32_t property)
{
    if (!world)
        return nullptr;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsRemoved() && entity->HasProperty(property))
            return entity.Get();
    return nullptr;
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

void Game::CloseSideWindow(DialogSlot slot)
{
    DismissDialog(slot);
    m_screenState = kScreenPlay;
}

bool Game::CloseScreenNotBuilt(DialogSlot slot, int32_t state, int32_t previousState, uint8_t previousPause)
{
    if (m_screenState != state)
        return false;
    const Ref<Dialog> dialog = m_dialogs[static_cast<size_t>(slot)];
    if (dialog && dialog->CanBeShown())
        return false;
    // The technology tree opens without a window outside the technology modes.
    const std::string screen = dialog ? std::string(dialog->GetLayoutName().c_str()) : std::string("tech_tree");
    // At info level: the running game's log keeps info lines but not warnings.
    CoreServices::Log(CoreServices::kInfo,
                      "The window \"" + screen + "\" cannot be shown yet (its screen is not built); it closed at once");
    const int32_t back = dialog ? dialog->GetStateTag() : previousState;
    if (dialog)
        dialog->SetShown(false);
    m_dialogs[static_cast<size_t>(slot)].Reset();
    m_screenState = back;
    // A window that closed another one first (the inventory before the game menu) returns to free
    // play, which runs again.
    m_paused = back == previousState ? previousPause : 0;
    if (m_hud && m_screenState == kScreenPlay)
    {
        if (slot == kSlotCharacter || slot == kSlotInventory)
            RestoreHud();
        else
            m_hud->SetShown(true);
    }
    return true;
}

// ---- Openers ----

void Game::ShowGameMenu()
{
    // The inventory or the character window goes first; the menu then returns to free play.
    if (m_screenState == kScreenInventory && m_dialogs[kSlotInventory])
        CloseSideWindow(kSlotInventory);
    else if (m_screenState == kScreenCharacter && m_dialogs[kSlotCharacter])
        CloseSideWindow(kSlotCharacter);
    OpenDialog(kSlotGameMenu, new Dialog(String("menu_game")), kScreenGameMenu, true);
}

void Game::ShowOptions()
{
    if (m_screenState == kScreenOptions)
        return;
    OpenDialog(kSlotOptions, new Dialog(String("options")), kScreenOptions, true);
}

void Game::ShowMessage(const String& name) { ShowMessageDialog(new Dialog(name)); }

void Game::ShowMessageDialog(Dialog* dialog) { OpenDialog(kSlotQuestion, dialog, kScreenYesNo, false); }

void Game::ShowMessageWithCallback(Dialog* dialog, std::function<void(Dialog*, uint32_t)> callback)
{
    dialog->SetResultListener(std::move(callback));
    ShowMessageDialog(dialog);
}

DelegateYesNoDialog* Game::ShowYesNo(const String& name)
{
    auto* question = new DelegateYesNoDialog(name);
    ShowMessageDialog(question);
    return question;
}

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
                                                "ACH_FINISH_THIRD_LEVEL", "ACH_FINISH_FOURTH_LEVEL"};
    if (header && header->levelNumber >= 1 && header->levelNumber <= 4)
        StoreAchievements::SetAchievement(kFinished[header->levelNumber - 1]);
    OpenDialog(kSlotQuestion, new Dialog(String("mess_portal_exit")), kScreenPortalExit, true);
}

void Game::ShowBiomeEnter()
{
    if (m_screenState != kScreenPlay)
        return;
    OpenDialog(kSlotQuestion, new Dialog(String("mess_biome_enter")), kScreenBiomeEnter, true);
}

void Game::ShowReturnHome()
{
    if (m_screenState != kScreenPlay)
        return;
    OpenDialog(kSlotQuestion, new Dialog(String("mess_return_home")), kScreenReturnHome, true);
}

void Game::ShowMultiplayerSettings()
{
    if (m_screenState != kScreenPlay)
        return;
    OpenDialog(kSlotMultiplayerSettings, new MultiplayerSettingsDialog(), kScreenMultiplayerSettings, true);
}

void Game::ShowMultiplayerSetup(int32_t value)
{
    // Stand-in: the set-up window uses its value once the menus grow it.
    (void)value;
    OpenDialog(kSlotNetworkSetup, new Dialog(String("hlk_setup")), kScreenNetworkSetup, true);
}

void Game::ShowMultiplayerEndStatistics()
{
    if (m_screenState == kScreenNetworkEndStatistics && m_dialogs[kSlotNetworkEndStatistics])
        return;
    OpenDialog(kSlotNetworkEndStatistics, new Dialog(String("hlk_end_statistic")), kScreenNetworkEndStatistics, true);
}

void Game::ShowNetworkGameEndWindow()
{
    if (m_screenState == kScreenMatchStatistics)
        return;
    OpenDialog(kSlotMatchStatistics, new Dialog(String("end_net_game")), kScreenMatchStatistics, true);
}

void Game::ShowRecipeDialog(const Recipe* recipe)
{
    // Stand-in: the description windows show their recipe or skill once the menus grow them.
    (void)recipe;
    if (m_screenState == kScreenDescription)
        return;
    OpenDialog(kSlotDescription, new Dialog(String("mess_recipe_new")), kScreenDescription, true);
}

void Game::ShowMagicDescription(const Recipe* recipe)
{
    (void)recipe;
    if (m_screenState == kScreenDescription)
        return;
    OpenDialog(kSlotDescription, new Dialog(String("magic_desc")), kScreenDescription, true);
}

void Game::ShowSkillDescription(int32_t skill)
{
    (void)skill;
    if (m_screenState == kScreenDescription)
        return;
    OpenDialog(kSlotDescription, new Dialog(String("skill_desc")), kScreenDescription, true);
}

void Game::ShowShop()
{
    if (m_screenState == kScreenShop)
        return;
    // Stand-in: the window grows from the shop's place on the screen once the menus animate it.
    OpenDialog(kSlotShop, new ShopDialog(), kScreenShop, true);
}

void Game::ShowRecruit()
{
    if (m_screenState == kScreenRecruit || !FindLiveEntity(m_world.Get(), kPropertyGoblinHorn))
        return;
    OpenDialog(kSlotRecruit, new Dialog(String("recruit")), kScreenRecruit, true);
}

void Game::ShowDiary(std::vector<String>* pages)
{
    if (m_screenState == kScreenDiary)
        return;
    if (m_screenState == kScreenInventory && m_dialogs[kSlotInventory])
        CloseSideWindow(kSlotInventory);
    else if (m_screenState == kScreenCharacter && m_dialogs[kSlotCharacter])
        CloseSideWindow(kSlotCharacter);
    // Stand-in until the menus build the diary: it does not open on the first page; the list is
    // emptied as asked.
    if (pages)
        pages->clear();
    OpenDialog(kSlotDiary, new Dialog(String("diary")), kScreenDiary, true);
    if (m_hud)
    {
        m_hud->SetShown(false);
        m_hud->SetChosenSlot(-1);
        m_hud->UpdateCharacterPanel();
    }
}

void Game::ShowInventory(bool open)
{
    if (m_screenState == kScreenInventory && m_dialogs[kSlotInventory])
    {
        if (open)
        {
            CloseDialog(kSlotInventory);
            RestoreHud();
        }
        return;
    }
    if (m_screenState == kScreenCharacter && m_dialogs[kSlotCharacter])
        CloseSideWindow(kSlotCharacter);
    else if (m_screenState == kScreenDiary && m_dialogs[kSlotDiary])
        CloseSideWindow(kSlotDiary);
    OpenDialog(kSlotInventory, new InventoryDialog(), kScreenInventory, true);
    if (m_hud)
    {
        m_hud->SetShown(false);
        m_hud->SetChosenSlot(-1);
        m_hud->UpdateCharacterPanel();
        m_hud->SetPanelsVisible(false, true);
    }
}

void Game::ToggleCharacterInfo()
{
    if (m_screenState == kScreenCharacter && m_dialogs[kSlotCharacter])
    {
        CloseDialog(kSlotCharacter);
        RestoreHud();
        return;
    }
    if (m_screenState == kScreenInventory && m_dialogs[kSlotInventory])
    {
        // The items picked in the inventory go to the level's exit portal first; when any went,
        // the game returns to free play instead of opening the character window.
        const bool handed = SendSelectionToPortal();
        CloseSideWindow(kSlotInventory);
        if (handed)
        {
            m_paused = 0;
            RestoreHud();
            return;
        }
    }
    else if (m_screenState == kScreenDiary && m_dialogs[kSlotDiary])
        CloseSideWindow(kSlotDiary);
    OpenDialog(kSlotCharacter, new Dialog(String("char_inv")), kScreenCharacter, true);
    if (m_hud)
    {
        m_hud->SetShown(false);
        m_hud->SetChosenSlot(-1);
        m_hud->SetPanelsVisible(true, false);
        m_hud->SetPreviousCharacter(m_hud->GetSelectedCharacter());
        m_hud->SelectCharacter(nullptr);
    }
}

void Game::ShowTechTree(bool reset, bool show)
{
    LevelConfig* config = LevelConfig::InstanceIfExists();
    if (!config || m_screenState == kScreenTechTree)
        return;
    if (config->IsSessionMode2or3())
    {
        // Stand-in until the menus grow the recipe book: the window records the reset request.
        Dialog* tree = new TechTreeDialog(reset);
        m_dialogs[kSlotTechTree] = tree;
        tree->SetShown(show);
        tree->SetStateTag(m_screenState);
    }
    m_paused = 1;
    if (m_hud)
        m_hud->SetShown(false);
    m_screenState = kScreenTechTree;
}

void Game::ShowChooseLevel(bool unlock, int32_t value)
{
    if (m_screenState == kScreenLevelChoice)
        return;
    auto* choice = new ChooseLevelDialog(value);
    OpenDialog(kSlotLevelChoice, choice, kScreenLevelChoice, false);
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    if (unlock && header && header->levelNumber < kLastCampaignLevel)
        choice->UnlockNextLevel();
}

void Game::ShowCustomGame(int32_t slotNumber)
{
    OpenDialog(kSlotCustomGame, new CustomGameDialog(slotNumber), kScreenCustomGame, true);
}

void Game::ShowSelectSlot() { OpenDialog(kSlotSlots, new Dialog(String("select_slot")), kScreenSlots, true); }

void Game::ShowPortalPassing()
{
    OpenDialog(kSlotPortalPassing, new PortalPassingDialog(), kScreenPortalPassing, false);
    m_paused = 0;
    if (m_hud)
        m_hud->SetShown(false);
    if (const ItemEntity* portal = FindLiveEntity(m_world.Get(), kPropertyLevelPortal))
    {
        m_world->UpdateView();
        m_effectsAnimation.AddAnimation(new AniSineOutMove(m_world->GetScreenCenterWorld(),
                                                           portal->GetTransform()->GetPosition(), kPortalGlideTime));
    }
}

void Game::ShowLevelUp()
{
    if (m_screenState != kScreenPlay || LevelConfig::Instance()->Has("params/isBiome"))
        return;
    OpenDialog(kSlotLevelUp, new Dialog(String("level_up")), kScreenLevelUp, true);
    engTimerManager::Instance()->Remove(HashString("levelUp_d"));
}

void Game::ShowSignDialog(SignEntity* sign)
{
    auto* window = new SignDialog();
    window->SetSign(sign);
    OpenDialog(kSlotSign, window, kScreenSign, true);
}

void Game::MarkSignsAtCell(const CellPos& cell)
{
    if (!m_world)
        return;
    const vec2i at(cell.x, cell.y);
    for (const Ref<ItemEntity>& entity : m_world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsRemoved() && entity->HasProperty(Prop_sign) &&
            entity->GetCellPos() == at)
            if (auto* sign = dynamic_cast<SignEntity*>(entity.Get()))
                sign->SetNewTextMark(true);
}

void Game::PostTaskComplete(std::vector<Ref<QuestTask>> tasks, float delay)
{
    NotifyManager::Instance()->Add(
        Ref<INotify>(new NotifyData<Game, Ref<QuestTask>>(this, &Game::ShowTaskComplete, std::move(tasks), delay)),
        false);
}

void Game::ShowTaskComplete(const std::vector<Ref<QuestTask>>& tasks)
{
    if (tasks.empty() || !QuestsManager::Instance()->IsTaskToAnnounce(tasks.front().Get()))
        return;
    // Equal notifications pool their tasks in the queue, so the tasks that wait keep their order
    // when the first goes back before the others.
    const std::vector<Ref<QuestTask>>& pending = tasks;
    const bool windowUp = m_screenState == kScreenTaskComplete;
    for (size_t i = windowUp ? 0 : 1; i < pending.size(); ++i)
        PostTaskComplete({pending[i]}, kTaskRepeatDelay);
    if (windowUp)
        return;
    QuestTask* task = pending.front().Get();
    auto* window = new TaskCompleteDialog(task);
    // Bit 0 (the close button): the task's own display flag, or enough marked recipes to look at;
    // bit 1 (the technology tree's button) unless the task has the flag.
    int32_t marked = 0;
    if (m_world)
        for (const Recipe& recipe : m_world->GetRecipes())
            if (recipe.IsAvailable() && recipe.bookMark)
                ++marked;
    int32_t variant = 0;
    if (marked >= kMarkedRecipesShown || task->HasDisplayFlag())
        variant |= 1;
    if (!task->HasDisplayFlag())
        variant |= 2;
    window->SetDisplayVariant(variant);
    OpenDialog(kSlotTaskComplete, window, kScreenTaskComplete, true);
}

Dialog* Game::ShowTutorial(const String& entry)
{
    if (Dialog* existing = m_dialogs[kSlotTutorial].Get())
        return existing;
    // Stand-in: the tutorial window shows its entry once the menus grow it.
    (void)entry;
    m_dialogs[kSlotTutorial] = new TutorialDialog();
    m_dialogs[kSlotTutorial]->SetShown(true);
    if (m_hud && (m_screenState == kScreenPlay || m_screenState == kScreenInventory))
        m_hud->SetShown(false);
    return m_dialogs[kSlotTutorial].Get();
}
