// The game's modal windows: the openers (pause, keep the dialog in its slot, show it, store the
// current state in it, switch to the window's state). Closing a window gives back the state it
// was opened over, so windows stack on the game state; the handlers of their results are in
// GameDialogsStates.cpp.
#include "Source/Game/app/GameDialogs.h"

#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/CharInvDialog.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/menus/CustomGameDialog.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/DiaryDialog.h"
#include "Source/Game/menus/EndNetGameDialog.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/LevelUpDialog.h"
#include "Source/Game/menus/MagicDescDialog.h"
#include "Source/Game/menus/MenuGameDialog.h"
#include "Source/Game/menus/MultiplayerSettingsDialog.h"
#include "Source/Game/menus/OptionsDialog.h"
#include "Source/Game/menus/PortalPassingDialog.h"
#include "Source/Game/menus/RecipeDialog.h"
#include "Source/Game/menus/RecruitDialog.h"
#include "Source/Game/menus/RestartDialog.h"
#include "Source/Game/menus/SelectSlotDialog.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/menus/SignDialog.h"
#include "Source/Game/menus/SkillDescDialog.h"
#include "Source/Game/menus/TaskCompleteDialog.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/HLK_EndStatistic.h"
#include "Source/Game/net/HLK_SetupDialog.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"
#include "framework/engDraw.h"
#include "framework/engTimerManager.h"

#include <algorithm>
#include <utility>

namespace
{
// Item properties the openers look for.
constexpr int32_t kPropertyLevelPortal = 140;
// ShowRecruit looks for a live item with this property and opens nothing while the world has none.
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
    // A missing world counts as one without a match, so callers can pass HostWorld() straight in.
    if (!world)
        return nullptr;
    // The list may hold empty references and entities already destroyed or removed, so these are
    // passed over. With several matches the first in list order wins.
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsRemoved() && entity->HasProperty(property))
            return entity.Get();
    return nullptr;
}
} // namespace

// ---- Slots ----

GameDialogs::GameDialogs() = default;
GameDialogs::~GameDialogs() = default;

// Null both without a host and while the host has no world, so a caller checks the result or hands
// it to FindLiveEntity, which accepts null.
World* GameDialogs::HostWorld() const { return m_host ? m_host->GetWorld() : nullptr; }
FastPanelDialog* GameDialogs::HostHud() const { return m_host ? m_host->GetHud() : nullptr; }

void GameDialogs::RestoreHud()
{
    if (m_host)
        m_host->RestoreHud();
}

// Lets the windows go without hiding them and without touching the screen state or the pause. It
// is not a way to close a window in a running game; CloseDialog is.
void GameDialogs::ReleaseAll()
{
    // The order is that of the slots, last to first, not the order in which the windows were
    // opened.
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it)
        it->Reset();
}

// Notes a request for a window that cannot be opened and logs it. Repeated requests are kept as
// separate entries. The name must not be null, because it is joined into a string.
void GameDialogs::RequestWindow(const char* name)
{
    m_windowRequests.push_back(name);
    CoreServices::Log(CoreServices::kInfo, std::string("The ") + name + " window is not available yet");
}

// Common path of the openers. The dialog must not be null, and the slot becomes its holder;
// whatever the slot held before is let go without being hidden. With pause false the current pause
// is left as it is, not lifted. The state tag is what makes windows stack: options opened over the
// game menu get the tag kScreenGameMenu while the screen state becomes kScreenOptions.
void GameDialogs::OpenDialog(DialogSlot slot, Dialog* dialog, int32_t state, bool pause)
{
    if (pause)
        m_paused = 1;
    // The slot takes its reference before anything is called on the dialog, since most openers
    // pass a freshly created window that nothing else holds yet.
    m_slots[static_cast<size_t>(slot)] = dialog;
    dialog->SetShown(true);
    // Has to come before the next assignment: afterwards m_screenState is the window's own state
    // and the one to go back to would be lost.
    dialog->SetStateTag(m_screenState);
    m_screenState = state;
}

// Hides the slot's window and empties the slot; an empty slot is fine. No line here assigns the
// screen state or the pause, so CloseDialog and CloseSideWindow each add their own rule for those.
void GameDialogs::DismissDialog(DialogSlot slot)
{
    Ref<Dialog>& dialog = m_slots[static_cast<size_t>(slot)];
    if (dialog)
        dialog->Hide();
    dialog.Reset();
}

void GameDialogs::CloseDialog(DialogSlot slot)
{
    // The state is looked at after the dismissal. A window that lay over another one leaves a
    // state other than free play, and the game then stays paused under the remaining window.
    DismissDialog(slot);
    if (m_screenState == GameScreens::kScreenPlay)
        m_paused = 0;
}

// Closes a window to make room for another one. The state is forced to free play, so the next
// OpenDialog stores free play as the tag and not the window that has just gone. The pause is left
// alone: the caller either opens a pausing window next or clears m_paused itself.
void GameDialogs::CloseSideWindow(DialogSlot slot)
{
    DismissDialog(slot);
    m_screenState = GameScreens::kScreenPlay;
}

// Undoes an opening whose window has no screen to show. previousState and previousPause are the
// values from before the opening. Returns true when it closed something, and false when the game
// is in another state or the window can be shown.
bool GameDialogs::CloseScreenNotBuilt(DialogSlot slot, int32_t state, int32_t previousState, uint8_t previousPause)
{
    if (m_screenState != state)
        return false;
    // A reference of its own keeps the dialog alive until the function ends, although the slot is
    // emptied on the way. An empty slot does not return here: it counts as a window that cannot be
    // shown.
    const Ref<Dialog> dialog = m_slots[static_cast<size_t>(slot)];
    if (dialog && dialog->CanBeShown())
        return false;
    // The technology tree opens without a window outside the technology modes.
    const std::string screen = dialog ? std::string(dialog->GetLayoutName().c_str()) : std::string("tech_tree");
    // At info level: the running game's log keeps info lines but not warnings.
    CoreServices::Log(CoreServices::kInfo,
                      "The window \"" + screen + "\" cannot be shown yet (its screen is not built); it closed at once");
    // The tag differs from previousState when the opener closed a side window first. If
    // previousState is the inventory and the game menu was asked for, CloseSideWindow had already
    // set free play, so the tag is kScreenPlay; the two differ and the pause is cleared below.
    const int32_t back = dialog ? dialog->GetStateTag() : previousState;
    if (dialog)
        dialog->SetShown(false);
    m_slots[static_cast<size_t>(slot)].Reset();
    m_screenState = back;
    // A window that closed another one first (the inventory before the game menu) returns to free
    // play, which runs again.
    m_paused = back == previousState ? previousPause : 0;
    // The HUD returns only together with free play. The inventory and character openers also
    // switch its panels, so for them the host restores it as a whole; for other slots it is simply
    // shown again.
    if (FastPanelDialog* hud = HostHud(); hud && m_screenState == GameScreens::kScreenPlay)
    {
        if (slot == GameScreens::kSlotCharacter || slot == GameScreens::kSlotInventory)
            RestoreHud();
        else
            hud->SetShown(true);
    }
    return true;
}

// ---- Openers ----

void GameDialogs::ShowGameMenu()
{
    // The inventory or the character window goes first; the menu then returns to free play.
    if (m_screenState == GameScreens::kScreenInventory && m_slots[GameScreens::kSlotInventory])
        CloseSideWindow(GameScreens::kSlotInventory);
    else if (m_screenState == GameScreens::kScreenCharacter && m_slots[GameScreens::kSlotCharacter])
        CloseSideWindow(GameScreens::kSlotCharacter);
    auto* menu = new MenuGameDialog();
    menu->Show();
    OpenDialog(GameScreens::kSlotGameMenu, menu, GameScreens::kScreenGameMenu, true);
}

void GameDialogs::ShowOptions()
{
    // A second opening while the window is up would store kScreenOptions as the tag of a
    // kScreenOptions window, and closing it would lead back to its own state. The similar checks
    // in the other openers prevent the same loop.
    if (m_screenState == GameScreens::kScreenOptions)
        return;
    auto* options = new OptionsDialog();
    options->Show();
    OpenDialog(GameScreens::kSlotOptions, options, GameScreens::kScreenOptions, true);
}

void GameDialogs::ShowMessage(const String& name) { ShowMessageDialog(new Dialog(name)); }

// Puts the dialog up as a question without changing the pause. The slot is shared with the leave,
// restart, portal, biome and return questions, so a newer one replaces the older one in it.
void GameDialogs::ShowMessageDialog(Dialog* dialog)
{
    OpenDialog(GameScreens::kSlotQuestion, dialog, GameScreens::kScreenYesNo, false);
}

void GameDialogs::ShowMessageWithCallback(Dialog* dialog, std::function<void(Dialog*, uint32_t)> callback)
{
    // The listener is attached before the dialog is shown, so no result can come before there is
    // someone to receive it.
    dialog->SetResultListener(std::move(callback));
    ShowMessageDialog(dialog);
}

// The returned pointer is for setting the question up further. The slot holds the window, so the
// pointer should not be kept beyond the time the question is up.
DelegateYesNoDialog* GameDialogs::ShowYesNo(const String& name)
{
    auto* question = new DelegateYesNoDialog(name);
    ShowMessageDialog(question);
    return question;
}

void GameDialogs::ShowSaveCorrupt() { ShowMessage(String("mess_save_corrupt")); }

void GameDialogs::ShowLeaveWorld()
{
    // The check goes by the state and not by the slot, because kSlotQuestion may be holding a
    // different question.
    if (m_screenState == GameScreens::kScreenLeaveWorld)
        return;
    OpenDialog(GameScreens::kSlotQuestion, new Dialog(String("mess_restart_world")), GameScreens::kScreenLeaveWorld,
               true);
}

void GameDialogs::ShowRestart()
{
    if (m_screenState == GameScreens::kScreenRestart)
        return;
    auto* question = new RestartDialog();
    question->Show();
    OpenDialog(GameScreens::kSlotQuestion, question, GameScreens::kScreenRestart, true);
}

// Asks whether to leave through the portal, and grants the level's achievement at the moment the
// question appears, whatever the answer will be. Custom worlds get neither; a missing header still
// gets the question, but no achievement.
void GameDialogs::ShowPortalExit()
{
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    if (m_screenState == GameScreens::kScreenPortalExit || (header && header->customWorld == 1))
        return;
    // Indexed by the level number less one: level 3 takes entry 2, ACH_FINISH_THIRD_LEVEL.
    static constexpr const char* kFinished[] = {"ACH_FINISH_FIRST_LEVEL", "ACH_FINISH_SECOND_LEVEL",
                                                "ACH_FINISH_THIRD_LEVEL", "ACH_FINISH_FOURTH_LEVEL"};
    // The range check keeps the index within 0 to 3. For a level outside 1 to 4 the question opens
    // without an achievement.
    if (header && header->levelNumber >= 1 && header->levelNumber <= 4)
        StoreAchievements::SetAchievement(kFinished[header->levelNumber - 1]);
    OpenDialog(GameScreens::kSlotQuestion, new Dialog(String("mess_portal_exit")), GameScreens::kScreenPortalExit,
               true);
}

void GameDialogs::ShowBiomeEnter()
{
    // Asked only from free play, so the tag stored by OpenDialog is free play too and the question
    // never lies over another window.
    if (m_screenState != GameScreens::kScreenPlay)
        return;
    OpenDialog(GameScreens::kSlotQuestion, new Dialog(String("mess_biome_enter")), GameScreens::kScreenBiomeEnter,
               true);
}

void GameDialogs::ShowReturnHome()
{
    if (m_screenState != GameScreens::kScreenPlay)
        return;
    OpenDialog(GameScreens::kSlotQuestion, new Dialog(String("mess_return_home")), GameScreens::kScreenReturnHome,
               true);
}

void GameDialogs::ShowMultiplayerSettings()
{
    if (m_screenState != GameScreens::kScreenPlay)
        return;
    OpenDialog(GameScreens::kSlotMultiplayerSettings, new MultiplayerSettingsDialog(),
               GameScreens::kScreenMultiplayerSettings, true);
}

void GameDialogs::ShowMultiplayerSetup(int32_t value)
{
    // Mode 0 from the start menu (the join page first), 1 from the in-game menu (the running
    // session's settings, read-only).
    auto* setup = new HLK_SetupDialog(value);
    // Here the window takes its slot before Show, the other way round from most openers, so during
    // Show the tag and the screen state are already set.
    OpenDialog(GameScreens::kSlotNetworkSetup, setup, GameScreens::kScreenNetworkSetup, true);
    setup->Show();
}

void GameDialogs::ShowMultiplayerEndStatistics()
{
    // Both the state and the slot have to agree before the call is ignored.
    // ShowHostedEndStatistics uses the same slot and state, so whichever statistics window came
    // first stays up.
    if (m_screenState == GameScreens::kScreenNetworkEndStatistics && m_slots[GameScreens::kSlotNetworkEndStatistics])
        return;
    OpenDialog(GameScreens::kSlotNetworkEndStatistics, new Dialog(String("hlk_end_statistic")),
               GameScreens::kScreenNetworkEndStatistics, true);
}

void GameDialogs::ShowHostedEndStatistics(const HLK_EndStatisticsData& data)
{
    if (m_screenState == GameScreens::kScreenNetworkEndStatistics && m_slots[GameScreens::kSlotNetworkEndStatistics])
        return;
    auto* statistics = new HLK_EndStatistic(data);
    // As with the network setup, the window has its slot, tag and state before Show runs.
    OpenDialog(GameScreens::kSlotNetworkEndStatistics, statistics, GameScreens::kScreenNetworkEndStatistics, true);
    statistics->Show();
}

void GameDialogs::ShowNetworkGameEndWindow()
{
    if (m_screenState == GameScreens::kScreenMatchStatistics)
        return;
    auto* statistics = new EndNetGameDialog();
    const Lobby* lobby = Lobby::Instance();
    // Without a lobby the match counts as one against the computer. The kind is set before Show,
    // so the window knows it when it comes up.
    statistics->SetMatchKind(lobby ? lobby->GetMatchKind() : Lobby::kMatchComputer);
    statistics->Show();
    OpenDialog(GameScreens::kSlotMatchStatistics, statistics, GameScreens::kScreenMatchStatistics, true);
}

void GameDialogs::ShowRecipeDialog(int32_t resource)
{
    // The recipe, magic and skill descriptions share this state and slot. While one of them is up,
    // a request for another is dropped, not queued.
    if (m_screenState == GameScreens::kScreenDescription)
        return;
    auto* window = new RecipeDialog(String("mess_recipe_new"));
    window->SetResourceIndex(resource);
    window->Show();
    OpenDialog(GameScreens::kSlotDescription, window, GameScreens::kScreenDescription, true);
}

void GameDialogs::ShowMagicDescription(int32_t resource)
{
    if (m_screenState == GameScreens::kScreenDescription)
        return;
    auto* window = new MagicDescDialog();
    window->SetResourceIndex(resource);
    window->Show();
    OpenDialog(GameScreens::kSlotDescription, window, GameScreens::kScreenDescription, true);
}

void GameDialogs::ShowSkillDescription(int32_t resource)
{
    if (m_screenState == GameScreens::kScreenDescription)
        return;
    auto* window = new SkillDescDialog(resource);
    window->Show();
    OpenDialog(GameScreens::kSlotDescription, window, GameScreens::kScreenDescription, true);
}

void GameDialogs::ShowShop()
{
    if (m_screenState == GameScreens::kScreenShop)
        return;
    auto* shop = new ShopDialog();
    // The window grows out of the shop's cell on the screen.
    if (World* world = HostWorld())
    {
        // The start point is the middle of the cell, hence the added half: with a cell size of 64,
        // cell (10, 4) gives the world point (672, 288), which is then turned into screen
        // coordinates.
        const CellPos& cell = world->GetShopCell();
        const float side = static_cast<float>(world->GetCellSize());
        const vec2f at = world->WorldToScreen(
            vec2f((static_cast<float>(cell.x) + 0.5f) * side, (static_cast<float>(cell.y) + 0.5f) * side));
        const vec2i screen = engGetScreenSize();
        shop->SetOpenMode(Dialog::kOpenSlide);
        // A shop outside the view would start the slide off the screen, so the point is moved to
        // the nearest edge: on a screen 1280 wide, an x of 1500 becomes 1280 and -200 becomes 0.
        shop->SetSlideStart(vec2f(std::clamp(at.x, 0.0f, static_cast<float>(screen.x)),
                                  std::clamp(at.y, 0.0f, static_cast<float>(screen.y))));
        shop->SetSlideTime(0.5f);
    }
    shop->Show();
    OpenDialog(GameScreens::kSlotShop, shop, GameScreens::kScreenShop, true);
}

void GameDialogs::ShowRecruit()
{
    // A horn that is found also proves that the host has a world, which is why HostWorld() is used
    // below without another check.
    const ItemEntity* horn = FindLiveEntity(HostWorld(), kPropertyGoblinHorn);
    if (m_screenState == GameScreens::kScreenRecruit || !horn)
        return;
    auto* recruit = new RecruitDialog();
    // The window grows out of the horn on the screen.
    const vec2f at = HostWorld()->WorldToScreen(horn->GetTransform()->GetPosition());
    const vec2i screen = engGetScreenSize();
    recruit->SetOpenMode(Dialog::kOpenSlide);
    // Kept within the screen as for the shop, because the horn may lie outside the view.
    recruit->SetSlideStart(vec2f(std::clamp(at.x, 0.0f, static_cast<float>(screen.x)),
                                 std::clamp(at.y, 0.0f, static_cast<float>(screen.y))));
    recruit->SetSlideTime(0.5f);
    recruit->Show();
    OpenDialog(GameScreens::kSlotRecruit, recruit, GameScreens::kScreenRecruit, true);
}

void GameDialogs::ShowDiary(int32_t tab)
{
    if (m_screenState == GameScreens::kScreenDiary)
        return;
    // Either side window is closed first, so the diary's tag becomes free play. The HUD is not
    // restored in between, as it is hidden again below.
    if (m_screenState == GameScreens::kScreenInventory && m_slots[GameScreens::kSlotInventory])
        CloseSideWindow(GameScreens::kSlotInventory);
    else if (m_screenState == GameScreens::kScreenCharacter && m_slots[GameScreens::kSlotCharacter])
        CloseSideWindow(GameScreens::kSlotCharacter);
    // An unknown tab number falls back to the tasks page, so the cast is made only for the two
    // values known to be pages.
    const auto page = tab == DiaryDialog::kBestiary || tab == DiaryDialog::kNotes
                          ? static_cast<DiaryDialog::DiaryPage>(tab)
                          : DiaryDialog::kTasks;
    // The local reference holds the window while Show runs, before the slot takes its own.
    const Ref<DiaryDialog> diary(new DiaryDialog(page));
    diary->Show();
    OpenDialog(GameScreens::kSlotDiary, diary.Get(), GameScreens::kScreenDiary, true);
    if (FastPanelDialog* hud = HostHud())
    {
        hud->SetShown(false);
        hud->SetChosenSlot(-1);
        hud->UpdateCharacterPanel();
    }
}

// The flag matters only while the inventory is already up: true then closes it, so the same
// request works as a toggle, and false rebuilds its contents in place. When it is not up, both
// values open it.
void GameDialogs::ShowInventory(bool open)
{
    if (m_screenState == GameScreens::kScreenInventory && m_slots[GameScreens::kSlotInventory])
    {
        if (open)
        {
            // CloseDialog and not CloseSideWindow, because no other window follows: the pause has
            // to be lifted once the state is free play again.
            CloseDialog(GameScreens::kSlotInventory);
            RestoreHud();
        }
        else if (auto* inventory = dynamic_cast<InventoryDialog*>(m_slots[GameScreens::kSlotInventory].Get()))
        {
            // Asked for again while open: its lists are rebuilt.
            inventory->BuildGroups();
            inventory->RefreshPage();
        }
        return;
    }
    // Only one of the inventory, character and diary windows is kept up at a time; the one being
    // left is closed so that the inventory's tag is free play.
    if (m_screenState == GameScreens::kScreenCharacter && m_slots[GameScreens::kSlotCharacter])
        CloseSideWindow(GameScreens::kSlotCharacter);
    else if (m_screenState == GameScreens::kScreenDiary && m_slots[GameScreens::kSlotDiary])
        CloseSideWindow(GameScreens::kSlotDiary);
    // Shown before it takes the slot: showing lays out the groups, the tab and the page.
    const Ref<InventoryDialog> inventory(new InventoryDialog());
    inventory->Show();
    OpenDialog(GameScreens::kSlotInventory, inventory.Get(), GameScreens::kScreenInventory, true);
    if (FastPanelDialog* hud = HostHud())
    {
        hud->SetShown(false);
        hud->SetChosenSlot(-1);
        hud->UpdateCharacterPanel();
        // The character window passes these two flags the other way round, so a change to the
        // panels has to consider both openers.
        hud->SetPanelsVisible(false, true);
    }
}

// Opens the character window, or closes it when it is already up. Coming from the inventory it may
// instead end in free play, when picked items were sent to the portal.
void GameDialogs::ToggleCharacterInfo()
{
    if (m_screenState == GameScreens::kScreenCharacter && m_slots[GameScreens::kSlotCharacter])
    {
        CloseDialog(GameScreens::kSlotCharacter);
        RestoreHud();
        return;
    }
    if (m_screenState == GameScreens::kScreenInventory && m_slots[GameScreens::kSlotInventory])
    {
        // The items picked in the inventory go to the level's exit portal first; when any went,
        // the game returns to free play instead of opening the character window.
        const bool handed = m_host && m_host->SendSelectionToPortal();
        // Done after the hand-over, since dismissing the inventory first would take away the
        // window in which the items were picked.
        CloseSideWindow(GameScreens::kSlotInventory);
        if (handed)
        {
            // CloseSideWindow leaves the pause that the inventory set. No window follows on this
            // path, so without this line the game would be in free play but still paused.
            m_paused = 0;
            RestoreHud();
            return;
        }
    }
    else if (m_screenState == GameScreens::kScreenDiary && m_slots[GameScreens::kSlotDiary])
        CloseSideWindow(GameScreens::kSlotDiary);
    // Shown before the HUD lets its selection go: the window opens on the selected dwarf.
    const Ref<CharInvDialog> character(new CharInvDialog());
    character->Show();
    OpenDialog(GameScreens::kSlotCharacter, character.Get(), GameScreens::kScreenCharacter, true);
    if (FastPanelDialog* hud = HostHud())
    {
        hud->SetShown(false);
        hud->SetChosenSlot(-1);
        hud->SetPanelsVisible(true, false);
        // The selected dwarf has to be remembered before the next line clears the selection; in
        // the other order null would be stored.
        hud->SetPreviousCharacter(hud->GetSelectedCharacter());
        hud->SelectCharacter(nullptr);
    }
}

// Does the work of OpenDialog by hand, because the state and the pause change even when no window
// is made. Outside session modes 2 and 3 the slot is not filled, a case CloseScreenNotBuilt
// provides for with previousState. Nothing happens without a level configuration or when the
// tree's state is already set.
void GameDialogs::ShowTechTree(bool reset, bool show)
{
    LevelConfig* config = LevelConfig::InstanceIfExists();
    if (!config || m_screenState == GameScreens::kScreenTechTree)
        return;
    if (config->IsSessionMode2or3())
    {
        if (reset)
            if (Reciper* book = Reciper::InstanceIfExists())
                book->AcknowledgeTechChanges();
        TechTreeDialog::PrepareLayout();
        Dialog* tree = new TechTreeDialog();
        m_slots[GameScreens::kSlotTechTree] = tree;
        // The tag is taken here, while m_screenState still names the state before the tree; the
        // switch comes at the end. With show false the window waits in its slot and Show is left
        // to others.
        tree->SetStateTag(m_screenState);
        if (show)
            tree->Show();
    }
    m_paused = 1;
    if (FastPanelDialog* hud = HostHud())
        hud->SetShown(false);
    m_screenState = GameScreens::kScreenTechTree;
}

void GameDialogs::ShowChooseLevel(bool unlock, int32_t value)
{
    if (m_screenState == GameScreens::kScreenLevelChoice)
        return;
    auto* choice = new ChooseLevelDialog();
    choice->SetSlot(value);
    choice->Show();
    OpenDialog(GameScreens::kSlotLevelChoice, choice, GameScreens::kScreenLevelChoice, false);
    // Only a level below kLastCampaignLevel has a next one to unlock: level 3 passes, level 4 does
    // not. Without a header nothing is unlocked, but the choice is open all the same.
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    if (unlock && header && header->levelNumber < kLastCampaignLevel)
        choice->UnlockNextLevel();
}

void GameDialogs::ShowCustomGame(int32_t slotNumber)
{
    auto* window = new CustomGameDialog();
    window->SetSlot(slotNumber);
    window->Show();
    OpenDialog(GameScreens::kSlotCustomGame, window, GameScreens::kScreenCustomGame, true);
}

void GameDialogs::ShowSelectSlot()
{
    if (m_screenState == GameScreens::kScreenSlots)
        return;
    auto* window = new SelectSlotDialog();
    window->Show();
    OpenDialog(GameScreens::kSlotSlots, window, GameScreens::kScreenSlots, true);
}

void GameDialogs::ShowPortalPassing()
{
    auto* passing = new PortalPassingDialog();
    passing->Show();
    OpenDialog(GameScreens::kSlotPortalPassing, passing, GameScreens::kScreenPortalPassing, false);
    // The passing runs with the game unpaused. OpenDialog with pause false merely keeps the
    // current value, so a pause left by an earlier window has to be cleared here.
    m_paused = 0;
    if (FastPanelDialog* hud = HostHud())
        hud->SetShown(false);
    // Without a live portal the window still opens, just without the camera's glide. A portal that
    // is found implies both a host and a world, so neither is checked again inside.
    if (const ItemEntity* portal = FindLiveEntity(HostWorld(), kPropertyLevelPortal))
    {
        World* world = HostWorld();
        // The view is brought up to date before its centre is read, since that centre is where the
        // glide starts.
        world->UpdateView();
        m_host->GetEffectsAnimation().AddAnimation(
            new AniSineOutMove(world->GetScreenCenterWorld(), portal->GetTransform()->GetPosition(), kPortalGlideTime));
    }
}

void GameDialogs::ShowLevelUp()
{
    // Has() asks whether the parameter is present, not what its value is, so a level that carries
    // params/isBiome at all gets no level-up window.
    if (m_screenState != GameScreens::kScreenPlay || LevelConfig::Instance()->Has("params/isBiome"))
        return;
    auto* window = new LevelUpDialog(CharLevels::Instance()->GetLevel());
    window->Show();
    OpenDialog(GameScreens::kSlotLevelUp, window, GameScreens::kScreenLevelUp, true);
    // The timer goes only once the window is open. When the check above returns early, for
    // instance because another window is up, the timer is left in place.
    engTimerManager::Instance()->Remove(HashString("levelUp_d"));
}

void GameDialogs::ShowSignDialog(SignEntity* sign)
{
    auto* window = new SignDialog();
    window->SetSign(sign);
    OpenDialog(GameScreens::kSlotSign, window, GameScreens::kScreenSign, true);
}

// Marks every live sign standing on the cell, not just the first. Does nothing without a world.
void GameDialogs::MarkSignsAtCell(const CellPos& cell)
{
    const World* world = HostWorld();
    if (!world)
        return;
    const vec2i at(cell.x, cell.y);
    // The property test narrows the list before the cast, and the cast still guards against an
    // item that has the property without being a SignEntity.
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsRemoved() && entity->HasProperty(Prop_sign) &&
            entity->GetCellPos() == at)
            if (auto* sign = dynamic_cast<SignEntity*>(entity.Get()))
                sign->SetNewTextMark(true);
}

void GameDialogs::ShowTaskComplete(const std::vector<Ref<QuestInstance>>& tasks)
{
    // Only the first task is asked about; if it is not to be announced, the whole list is dropped
    // here, the others included.
    if (tasks.empty() || !QuestsManager::Instance()->IsTaskToAnnounce(tasks.front().Get()))
        return;
    // Equal notifications pool their tasks in the queue, so the tasks that wait keep their order
    // when the first goes back before the others.
    const std::vector<Ref<QuestInstance>>& pending = tasks;
    const bool windowUp = m_screenState == GameScreens::kScreenTaskComplete;
    // With the window free, the first task is shown now and the rest go back to the queue: of A, B
    // and C, B and C are posted with the delay. With a window already up all three are posted
    // again. Without a host nothing is posted.
    for (size_t i = windowUp ? 0 : 1; m_host && i < pending.size(); ++i)
        m_host->PostTaskComplete({pending[i]}, kTaskRepeatDelay);
    if (windowUp)
        return;
    QuestInstance* task = pending.front().Get();
    auto* window = new TaskCompleteDialog(task);
    // Bit 0 (the close button): the task's own display flag, or enough marked recipes to look at;
    // bit 1 (the technology tree's button) unless the task has the flag.
    int32_t marked = 0;
    if (World* world = HostWorld())
        for (const Recipe& recipe : world->GetRecipes())
            if (recipe.IsAvailable() && recipe.bookMark)
                ++marked;
    // Worked through: a task with the flag gets 1; one without it gets 2 when two recipes are
    // marked and 3 when five are.
    int32_t variant = 0;
    if (marked >= kMarkedRecipesShown || task->HasDisplayFlag())
        variant |= 1;
    if (!task->HasDisplayFlag())
        variant |= 2;
    window->SetDisplayVariant(variant);
    OpenDialog(GameScreens::kSlotTaskComplete, window, GameScreens::kScreenTaskComplete, true);
}

Dialog* GameDialogs::ShowTutorial(const String& entry)
{
    // The leading :: calls the free function; without it the name would find this class's own
    // methods first. The windows it needs come from ShowTutorialDialog, which SetHost registers.
    if (!::ShowTutorial(std::string(entry.c_str())))
        return nullptr;
    return TutorialDialog::Running();
}

// Goes round OpenDialog on purpose of its effect: no pause, tag or screen state is set here, so a
// tutorial can lie over whatever state the game is in. The returned pointer is held by the slot.
TutorialDialog* GameDialogs::ShowTutorialDialog(const TutorialInfo& info)
{
    auto* window = new TutorialDialog(info);
    m_slots[GameScreens::kSlotTutorial] = window;
    window->Show();
    return window;
}

// Keeps the host and connects the tutorials to the game. The first two callbacks hold this
// object's address, so it has to outlive their use. They read m_host when called, not now, and so
// follow a later change of host.
void GameDialogs::SetHost(IHost* host)
{
    m_host = host;
    TutorialHost tutorials;
    tutorials.showWindow = [this](const TutorialInfo& info) { return ShowTutorialDialog(info); };
    tutorials.showDownPanel = [this](bool shown) {
        if (FastPanelDialog* hud = HostHud())
            hud->ShowDownPanel(shown);
    };
    tutorials.inventoryOpenCount = [] { return InventoryDialog::GetOpenings(); };
    // The four switches go to the profile at each call, so nothing is remembered here that could
    // differ from the profile.
    tutorials.ordinaryOff = [] { return Profile::Instance()->GetOrdinaryTutorialsOff(); };
    tutorials.importantOff = [] { return Profile::Instance()->GetImportantTutorialsOff(); };
    tutorials.setOrdinaryOff = [](bool off) { Profile::Instance()->SetOrdinaryTutorialsOff(off); };
    tutorials.setImportantOff = [](bool off) { Profile::Instance()->SetImportantTutorialsOff(off); };
    // Hands out the address of the profile's own list and not a copy, so the tutorials work on the
    // live record.
    tutorials.skippedGroups = [] { return &Profile::Instance()->GetSkippedGroups(); };
    // True only when the club exists as a resource, its recipe is available and the ingredients
    // are in stock; a missing resource or recipe simply means not ready.
    tutorials.firstToolReady = [] {
        const VoduvResource* club = VoduvResource::FindByName(HashString("club"));
        const Recipe* recipe = club ? club->GetRecipe() : nullptr;
        return recipe && recipe->IsAvailable() && recipe->HasIngredientsInStock();
    };
    // Plays a voice file through a sound entry made for this one call, with the path serving both
    // as its hashed name and as its only file. Returns null while there is no sound system.
    tutorials.playVoice = [](const std::string& path) -> SoundInstance* {
        Sounds* sounds = Sounds::InstanceIfExists();
        if (!sounds)
            return nullptr;
        Ref<Sound> sound(new Sound());
        sound->name = HashString(path.c_str());
        sound->files.Add(path);
        return sounds->PlaySound(sound.Get(), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f)).Get();
    };
    // Comes last because the filled structure is moved away; a callback assigned after this line
    // would not reach the tutorials.
    TutorialDialog::SetHost(std::move(tutorials));
}
