// The handlers of the game's modal windows: each polls its window once a frame and acts on the
// result name it answers. The in-world windows run inside the world's update; the menus, the
// questions and the campaign and network windows run in its place, with the world living behind
// the start menu, the custom game and the slot choice.
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameVersion.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/combat/MPortalBiome.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/menus/CustomGameDialog.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/MultiplayerSettingsDialog.h"
#include "Source/Game/menus/PortalPassingDialog.h"
#include "Source/Game/menus/RecruitDialog.h"
#include "Source/Game/menus/RestartDialog.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/menus/SignDialog.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// Window answers are compared as hashes of their names, so the handlers test plain integers. A
// result of 0 means the window has not answered yet; UpdateQuestionState and UpdateNetworkState
// leave early on it.
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();
const uint32_t kClose = HashString("close").Hash();
const uint32_t kYes = HashString("yes").Hash();
const uint32_t kNo = HashString("no").Hash();
const uint32_t kNew = HashString("new").Hash();
const uint32_t kQuit = HashString("quit").Hash();
const uint32_t kOptions = HashString("options").Hash();
const uint32_t kLoad = HashString("load").Hash();
const uint32_t kStart = HashString("start").Hash();
const uint32_t kRetry = HashString("retry").Hash();
const uint32_t kVoduvTree = HashString("voduv_tree").Hash();
const uint32_t kGoInventory = HashString("go_inventory").Hash();

// The portal passing zooms toward this scale with this time constant (seconds), for this long.
constexpr float kPassingZoom = 4.0f;
// Hired recruits: the first arrives 6 s after the hire and each further one a second later, up to
// 8 units to either side of the arrival point; the game event the other players hear, and the
// hires after which the achievement (row 54) unlocks.
constexpr float kRecruitFirstDelay = 6.0f;
// The start column is the arrival column plus 8 minus a draw made with 16: for an arrival at
// column 100, a draw of 0 gives 108 and a draw of 10 gives 98.
constexpr int32_t kRecruitSpread = 8;
constexpr int32_t kRecruitGameEvent = 3;
constexpr int32_t kRecruitAchievementCount = 49;
constexpr int32_t kRecruitAchievementRow = 54;
constexpr float kPassingTimeConstant = 6.0f;
constexpr float kPassingSeconds = 6.0f;
// Behind the menus the dark underground is lit brighter than its usual minimum light.
constexpr int32_t kMenuMinimumLight = 70;
constexpr int32_t kPlayMinimumLight = 35;
// The menu camera looks for the surface from this many rows above the horizon and keeps at least
// this many rows above it; it follows the surface with this many pixels a second per row.
constexpr int32_t kSurfaceSearchRows = 10;
constexpr int32_t kSurfaceRowsAboveHorizon = 4;
constexpr float kSurfaceFollowSpeed = 10.0f;
// Seconds of the camera's move home when the multiplayer settings are accepted.
constexpr float kHomeGlideTime = 0.2f;
// The multiplayer biome game's mode bits of the settings' first two switches.
constexpr int32_t kModeFirstOption = 2;
constexpr int32_t kModeSecondOption = 1;

// Questions can be turned down with "no" or "cancel", and both count the same. Handlers that
// compare with kCancel directly ignore a "no".
bool IsCancel(uint32_t result) { return result == kNo || result == kCancel; }

// The text without the spaces at either end.
std::u16string TrimSpaces(const std::u16string& text)
{
    // Only the space character is trimmed; tabs and line breaks stay. Text made of spaces alone
    // has to leave here, because substr throws when its start is npos.
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return std::u16string();
    // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// The older lobby, while it exists and is not shut down: left and marked as shut down.
void LeaveOlderLobby()
{
    // Marking the lobby as dismissed makes a second call do nothing and makes OpenOlderLobby
    // answer null from here on, even while the instance still exists after the release request.
    // Anything that needs the lobby in use must therefore run before this call.
    Lobby* lobby = Lobby::Instance();
    if (lobby && !lobby->IsDismissed())
    {
        lobby->Leave();
        lobby->SetDismissed(true);
        Lobby::RequestRelease();
    }
}

// The older lobby while it exists and is not shut down; null otherwise.
Lobby* OpenOlderLobby()
{
    // The pointer is looked up anew at each use rather than kept, since LeaveOlderLobby can
    // dismiss the instance between two handlers.
    Lobby* lobby = Lobby::Instance();
    return lobby && !lobby->IsDismissed() ? lobby : nullptr;
}
} // namespace

// ---- The in-world windows ----

bool Game::UpdateDialogState(float raw)
{
    // The screens are tested one after another, with the state read again each time, so a window
    // that closes and uncovers a screen tested further down lets that one run in the same frame.
    // The returned value stays true unless the network setup window lies over something other than
    // free play or the game menu.
    bool rest = true;
    if (m_screens.GetScreenState() == kScreenChat)
    {
        if (Dialog* chat = GetDialog(kSlotChat))
        {
            const uint32_t result = chat->Update(raw);
            if (result == kOk || result == kCancel)
                CloseDialog(kSlotChat);
        }
    }
    if (m_screens.GetScreenState() == kScreenNetworkSetup)
    {
        if (Dialog* setup = GetDialog(kSlotNetworkSetup))
        {
            // The tag is read before the update, because an answer releases the window below and
            // the pointer must not be used after that.
            const int32_t under = setup->GetStateTag();
            rest = under == kScreenPlay || under == kScreenGameMenu;
            const uint32_t result = setup->Update(raw);
            if (result == kOk || IsCancel(result))
            {
                // CloseDialog lifts the pause in free play only. Here the pause goes whatever
                // screen comes back, hence the dismissal followed by an explicit reset.
                DismissDialog(kSlotNetworkSetup);
                m_screens.SetPaused(0);
            }
            else if (result == kClose)
            {
                // Hosting started: the game waits for its own server and world.
                DismissDialog(kSlotNetworkSetup);
                // Set after the dismissal, so that the wait screen replaces whatever state the
                // dismissal brought back.
                m_screens.SetScreenState(kScreenNetworkWait);
                m_screens.SetPaused(0);
            }
        }
    }
    if (m_screens.GetScreenState() == kScreenDescription)
    {
        if (Dialog* description = GetDialog(kSlotDescription))
        {
            const uint32_t result = description->Update(raw);
            if (result == kOk || result == kCancel)
                CloseDialog(kSlotDescription);
        }
        else
            m_screens.SetScreenState(kScreenPlay);
        // Runs in each frame that enters this block, including the one in which the window closes,
        // so the HUD is redrawn as long as a description is up.
        if (m_hud)
            m_hud->MarkRefresh();
    }
    if (m_screens.GetScreenState() == kScreenCharacter)
    {
        if (Dialog* character = GetDialog(kSlotCharacter))
        {
            const uint32_t result = character->Update(raw);
            if (result == kOk || result == kCancel)
            {
                CloseDialog(kSlotCharacter);
                RestoreHud();
            }
        }
    }
    if (m_screens.GetScreenState() == kScreenInventory)
    {
        if (Dialog* inventory = GetDialog(kSlotInventory))
        {
            const uint32_t result = inventory->Update(raw);
            if (result == kOk || result == kCancel)
            {
                // The items picked in the inventory go to the level's exit portal where it takes
                // them. Back in free play the world runs again.
                SendSelectionToPortal();
                // The picked items are handed over first, because closing lets go of the inventory
                // window that holds the selection.
                CloseDialog(kSlotInventory);
                if (m_screens.GetScreenState() == kScreenPlay)
                    RestoreHud();
            }
        }
        else
        {
            // With no window in the slot there is nothing to close, so the state, the pause and
            // the HUD are put back by hand; otherwise the game would stay on an inventory screen
            // that cannot answer.
            m_screens.SetScreenState(kScreenPlay);
            m_screens.SetPaused(0);
            RestoreHud();
        }
    }
    if (m_screens.GetScreenState() == kScreenGameMenu)
        UpdateGameMenu(raw);
    if (m_screens.GetScreenState() == kScreenRecruit)
        UpdateRecruitDialog(raw);
    if (m_screens.GetScreenState() == kScreenDiary)
    {
        if (Dialog* diary = GetDialog(kSlotDiary))
        {
            const uint32_t result = diary->Update(raw);
            if (result == kOk || result == kCancel)
            {
                CloseDialog(kSlotDiary);
                if (m_hud)
                {
                    // The HUD is brought back here without RestoreHud, so the previously selected
                    // character is not selected again.
                    m_hud->MarkRefresh();
                    m_hud->Relayout();
                    m_hud->ShowUiElement();
                    m_hud->SetShown(true);
                    m_hud->ShowFastPanel(true);
                }
            }
        }
    }
    if (m_screens.GetScreenState() == kScreenTechTree)
    {
        Dialog* tree = GetDialog(kSlotTechTree);
        if (!tree)
            m_screens.SetScreenState(kScreenPlay);
        else
        {
            const uint32_t result = tree->Update(raw);
            if (result == kOk || result == kCancel)
            {
                // The tree can be left in two ways. A plain answer returns to the screen below
                // with the pause lifted and the HUD shown; "go_inventory" moves on to the
                // inventory, whose own closing takes care of the HUD.
                DismissDialog(kSlotTechTree);
                m_screens.SetPaused(0);
                if (m_hud)
                    m_hud->SetShown(true);
            }
            else if (result == kGoInventory)
            {
                // The selected recipe is copied out before CloseDialog, which releases the tree.
                // Its index is then checked against the world's recipes, so a tree without a
                // usable selection opens no inventory page.
                const int32_t recipe = static_cast<TechTreeDialog*>(tree)->GetSelectedRecipe();
                CloseDialog(kSlotTechTree);
                if (m_world && IsValidRecipeIndex(m_world->GetRecipes(), recipe))
                {
                    ShowInventory(false);
                    if (auto* inventory = static_cast<InventoryDialog*>(GetDialog(kSlotInventory)))
                        inventory->SetRecipePage(recipe);
                }
            }
        }
    }
    if (m_screens.GetScreenState() == kScreenYesNo)
    {
        // A counted reference rather than a plain pointer: the answer may replace the slot's
        // content during Update, and the old window has to outlive its own call. Holding it also
        // keeps its address from being reused, so comparing it with the slot afterwards reliably
        // tells whether a new question has moved in.
        if (Ref<Dialog> message = GetDialog(kSlotQuestion))
        {
            // The window's own answer (its delegates or listener) may open the next question in
            // the slot; that one stays.
            const uint32_t result = message->Update(raw);
            if ((result == kOk || result == kYes || IsCancel(result)) && GetDialog(kSlotQuestion) == message.Get())
                CloseDialog(kSlotQuestion);
        }
        else
            m_screens.SetScreenState(kScreenPlay);
    }
    if (m_screens.GetScreenState() == kScreenShop)
    {
        if (Dialog* shop = GetDialog(kSlotShop))
        {
            const uint32_t result = shop->Update(raw);
            if (result == kOk || result == kCancel)
            {
                // The bought units fall at the shop, one entity each.
                const Ref<Dialog> keep(shop);
                // The slot gives up its reference here, while the list of bought items is read
                // afterwards; the extra reference above keeps the window alive until then. Both
                // "ok" and "cancel" deliver the goods.
                CloseDialog(kSlotShop);
                if (auto* goods = dynamic_cast<ShopDialog*>(keep.Get()); goods && m_world)
                {
                    // The drop point is the middle of the shop's cell in world units: with cells
                    // 64 wide, column 10 gives (10 + 0.5) * 64 = 672.
                    const CellPos& cell = m_world->GetShopCell();
                    const auto side = static_cast<float>(m_world->GetCellSize());
                    // Stand-in: the goods fall as plain drops; the marks of shop goods come with
                    // the dropped entities' shop flags.
                    std::vector<DynamicEntity*> dropped;
                    // The list names a resource once per unit, and each entry drops an amount of
                    // 1, so three units of one resource need three entries.
                    for (const int32_t resource : goods->GetBoughtItems())
                        m_world->DropResources(dropped, resource, 1, (static_cast<float>(cell.x) + 0.5f) * side,
                                               (static_cast<float>(cell.y) + 0.5f) * side, 0);
                }
            }
        }
    }
    if (m_screens.GetScreenState() == kScreenNetworkEndStatistics)
    {
        if (Dialog* statistics = GetDialog(kSlotNetworkEndStatistics))
        {
            const uint32_t result = statistics->Update(raw);
            if (result == kOk || IsCancel(result))
            {
                DismissDialog(kSlotNetworkEndStatistics);
                m_screens.SetPaused(0);
            }
        }
        else
            m_screens.SetScreenState(kScreenPlay);
    }
    if (m_screens.GetScreenState() == kScreenSign)
        UpdateSignState(raw);
    return rest;
}

void Game::UpdateSignState(float raw)
{
    // The cast is unchecked, so this slot must only ever hold a SignDialog. Without a window the
    // state falls back to free play.
    auto* window = static_cast<SignDialog*>(GetDialog(kSlotSign));
    if (!window)
    {
        m_screens.SetScreenState(kScreenPlay);
        return;
    }
    const uint32_t result = window->Update(raw);
    if (result != kOk && result != kCancel)
        return;
    window->Hide();
    // A sign left without text does not stay in the world.
    SignEntity* sign = window->GetSign();
    // A cancelled window counts as empty text, so it removes the sign just as a text of spaces
    // does. The sign and the text are both taken here, before the slot is reset below and the
    // window may be gone.
    const std::u16string text = result == kOk ? TrimSpaces(window->GetText()) : std::u16string();
    if (sign && !text.empty())
        sign->SetText(text);
    else if (sign)
        sign->MarkRemoved();
    m_screens.SetPaused(0);
    m_screens.Slot(kSlotSign).Reset();
    if (m_hud)
    {
        // The marks list is built again because the sign has just changed its text or left the
        // world.
        m_hud->RebuildMarksList();
        m_hud->UpdateMarksList();
    }
}

void Game::UpdateGameMenu(float raw)
{
    Dialog* menu = GetDialog(kSlotGameMenu);
    if (!menu)
    {
        m_screens.SetScreenState(kScreenPlay);
        return;
    }
    // "new" is accepted only outside a biome; inside one it matches no branch and the menu simply
    // stays open. The restart and quit questions are stacked on top of the menu, which keeps its
    // slot until UpdateQuestionState acts on the answer.
    const uint32_t result = menu->Update(raw);
    if (result == kOk || result == kCancel)
        CloseDialog(kSlotGameMenu);
    else if (result == kNew && !IsBiome())
        AskFromGameMenu("mess_restart", kScreenRestartQuestion);
    else if (result == kQuit)
        AskFromGameMenu("mess_quit", kScreenQuit);
    else if (result == kOptions)
        ShowOptions();
}

void Game::UpdateRecruitDialog(float raw)
{
    auto* recruit = dynamic_cast<RecruitDialog*>(GetDialog(kSlotRecruit));
    if (!recruit)
        return;
    const uint32_t result = recruit->Update(raw);
    // Hiring comes before the close, since the order belongs to the window and closing releases
    // it.
    if (result == kOk)
        HireRecruits(recruit->GetOrder());
    if (result == kOk || result == kCancel)
        CloseDialog(kSlotRecruit);
}

// Charges for each ordered unit, queues an arrival record for each one paid, and returns how many
// were hired. Nothing happens without a world or with fewer than two arrival points; the last
// point is the one used. The records only store a delay and a path, so the recruits are not in the
// world yet when this returns.
int32_t Game::HireRecruits(const std::vector<RecruitOrder>& order)
{
    World* world = m_world.Get();
    if (!world || m_arrivalPoints.size() < 2)
        return 0;
    const int32_t money = world->FindFirstResourceWithProperty(Prop_money);
    const vec2i arrival = m_arrivalPoints.back();
    int32_t hired = 0;
    for (const RecruitOrder& entry : order)
        for (int32_t unit = 0; unit < entry.count; ++unit)
        {
            // Each unit is paid for on its own. A refused payment skips that unit alone and the
            // loop goes on, so a later entry may still be hired. A world without a money resource
            // (index below 0) hires nobody.
            if (money < 0 || !world->ChangeResourceStock(money, -entry.price, true))
                continue;
            // The recruits come one a second from 6 s on, from the top row a little to either side
            // of the point, and walk to it.
            const vec2i from(arrival.x + kRecruitSpread - Random::Int(2 * kRecruitSpread), 0);
            // The delay counts hired units, not ordered ones, so refused units leave no gap: if
            // the second of three payments is refused, the first recruit comes after 6 s and the
            // third after 7 s.
            m_recruitRecords.push_back(
                RecruitRecord{kRecruitFirstDelay + static_cast<float>(hired), 1, from, arrival, String(entry.name)});
            ++hired;
        }
    // When no payment went through, the other players hear nothing, no horn sounds and the running
    // total stays as it is.
    if (hired == 0)
        return 0;
    NetworkHelper::SendGameEvent(kRecruitGameEvent, 0.0f, 0.0f, 0);
    // One horn is enough: the loop stops at the first entity with the property that is neither
    // destroyed nor removed.
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity && !entity->IsDestroyed() && !entity->IsRemoved() && entity->HasProperty(Prop_goblin_horn))
        {
            entity->OnMessage(String("state"), SimpleVariant(String("action")));
            break;
        }
    PostFastPanelNotify();
    // The sum is made in 64 bits and capped, so the total sticks at the largest 32-bit value
    // instead of wrapping to a negative one: 2147483640 plus 10 gives 2147483647.
    s_hiredRecruits = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(s_hiredRecruits) + hired, INT32_MAX));
    // The comparison is strict and follows the addition, so a total of 49 does nothing and 50
    // unlocks. Each later hire asks for the achievement again.
    if (s_hiredRecruits > kRecruitAchievementCount)
        StoreAchievements::SetAchievement(kRecruitAchievementRow, "ACH_MERCENATIES_EXPLOITER", false);
    return hired;
}

void Game::AskFromGameMenu(const char* layout, int32_t state)
{
    // The string_view makes this a comparison of the characters; comparing the two const char
    // pointers would only compare addresses. The restart question has a class of its own, and
    // other layouts use the general yes/no window.
    auto* question =
        std::string_view(layout) == RestartDialog::kLayoutName ? new RestartDialog() : new YesNoDialog(String(layout));
    question->Show();
    // The slot's reference keeps the new window from here on. The world is paused, and the given
    // state decides which case of UpdateQuestionState handles the answer.
    OpenDialog(kSlotQuestion, question, state, true);
}

void Game::UpdateLevelUpState(float raw)
{
    // The window is polled only while its screen is the current one, so another screen on top
    // holds it back without closing it. Answers other than "ok" are ignored.
    Dialog* levelUp = m_screens.GetScreenState() == kScreenLevelUp ? GetDialog(kSlotLevelUp) : nullptr;
    if (!levelUp || levelUp->Update(raw) != kOk)
        return;
    CloseDialog(kSlotLevelUp);
    if (m_hud)
        m_hud->MarkRefresh();
    // A colony past level 5 whose warehouse has not become a biome portal yet learns of
    // expeditions.
    if (NetworkHelper::HlkClientExists())
        return;
    // Reached only in a game that is not a network client. InstanceIfExists may answer null, so
    // the levels are checked together with the warehouse.
    const MainWarehouseEntity* warehouse = MainWarehouseEntity::GetMain();
    const CharLevels* levels = CharLevels::InstanceIfExists();
    // First true at level 6, and true again at each later level-up until the portal is activated.
    // ShowTutorial decides whether a window really starts.
    if (warehouse && levels && levels->GetLevel() > 5 && !warehouse->IsBiomePortalActivated())
        ShowTutorial(String("expedition_begin_1"));
}

void Game::RestoreHud()
{
    if (!m_hud)
        return;
    m_hud->SetPanelsVisible(true, true);
    m_hud->Relayout();
    // Read once into a local, so that the selection call cannot change what the test after it
    // sees. A null character is still passed to SelectCharacter; only the update of its panel is
    // left out.
    GameObject* previous = m_hud->GetPreviousCharacter();
    m_hud->SelectCharacter(previous);
    if (previous)
        m_hud->UpdateCharacterPanel();
    m_hud->ShowUiElement();
    m_hud->SetShown(true);
    m_hud->ShowFastPanel(true);
}

// ---- The questions, menus and transitions ----

bool Game::UpdateQuestionState(float raw)
{
    // True means that the current screen belongs to one of these handlers and the frame is taken,
    // even when its window is missing or has not answered. The campaign and network handlers
    // return false only for screens they do not know, and one that changes the state still returns
    // true, so at most one group acts per frame.
    if (UpdateCampaignState(raw) || UpdateNetworkState(raw))
        return true;
    Dialog* dialog = nullptr;
    // The first switch only finds the window, so that it is updated in one place; the second acts
    // on the answer. A new question screen needs a case in both, since one missing here returns
    // false before its window is ever updated.
    switch (m_screens.GetScreenState())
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
    switch (m_screens.GetScreenState())
    {
    // QuitToStartMenu dismisses the question itself, so only the refusal has to close it here.
    case kScreenQuit:
        if (result == kOk)
            QuitToStartMenu();
        else if (IsCancel(result))
            CloseDialog(kSlotQuestion);
        break;
    case kScreenRestartQuestion:
        if (result == kOk || IsCancel(result))
        {
            // The question was stacked on the game menu, so both slots are emptied. Either answer
            // ends in free play, a refusal too, rather than back in the menu.
            m_screens.SetScreenState(kScreenPlay);
            m_screens.Slot(kSlotQuestion).Reset();
            m_screens.Slot(kSlotGameMenu).Reset();
            m_screens.SetPaused(0);
        }
        if (result == kOk)
        {
            LeaveOlderLobby();
            // A custom world is not simply started again: its window opens so that the choices can
            // be made anew. The mark comes from StartCustomWorld, and a missing header counts as
            // an ordinary level.
            const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
            if (header && header->customWorld == 1)
            {
                // The custom-game window is opened over free play.
                ShowCustomGame(Profile::Instance()->GetCurrentSlot());
                GetDialog(kSlotCustomGame)->SetStateTag(kScreenPlay);
            }
            else
            {
                StartLevel(false, false);
            }
        }
        break;
    case kScreenLeaveWorld:
        if (result == kOk || IsCancel(result))
            DismissDialog(kSlotQuestion);
        // Stand-in until the saves keep stored worlds of the levels: the chosen level's world is
        // not reset; the level choice reads its list again.
        if (result == kOk)
            if (auto* choice = static_cast<ChooseLevelDialog*>(GetDialog(kSlotLevelChoice)))
                choice->Reload();
        break;
    case kScreenRestart:
        if (result == kOk)
        {
            m_screens.SetScreenState(kScreenPlay);
            m_screens.SetPaused(0);
            // Asked from the level choice: its shown level starts anew and the window goes.
            if (auto* choice = static_cast<ChooseLevelDialog*>(GetDialog(kSlotLevelChoice)))
            {
                // Entries count from 0 and levels from 1, so the entry with index 4 starts level
                // 5. This has to happen before the choice's slot is emptied; with no entry shown,
                // the current level is kept.
                if (const LevelEntry* entry = choice->GetShownEntry())
                    m_currentLevel = entry->index + 1;
                choice->SetShown(false);
                m_screens.Slot(kSlotLevelChoice).Reset();
            }
            StartLevel(false, false);
            // The slot choice and the start menu may lie beneath the question. They are let go as
            // well, so that nothing of the menus stays over the new level.
            m_screens.Slot(kSlotQuestion).Reset();
            m_screens.Slot(kSlotSlots).Reset();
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
            // The question is dismissed rather than closed, so the pause is not lifted between it
            // and the passing window. The world is saved before that window takes over, as it can
            // lead on to another level.
            DismissDialog(kSlotQuestion);
            SaveGame();
            ShowPortalPassing();
        }
        else if (IsCancel(result))
        {
            CloseDialog(kSlotQuestion);
        }
        break;
    case kScreenOptions:
        // Both answers close the window, but the settings are written to storage only on "ok".
        if (result == kOk || result == kCancel)
            DismissDialog(kSlotOptions);
        if (result == kOk)
            GameSettings::Write();
        break;
    default: break;
    }
    return true;
}

bool Game::UpdateCampaignState(float raw)
{
    switch (m_screens.GetScreenState())
    {
    case kScreenTaskComplete:
    {
        Dialog* task = GetDialog(kSlotTaskComplete);
        // A missing window yields 0, which is none of the accepted answers, so the pointer is
        // known to be set once the next test has passed.
        const uint32_t result = task ? task->Update(raw) : 0;
        if (result != kOk && result != kCancel && result != kVoduvTree)
            return true;
        task->Hide();
        // In the other game kinds the window stays in its slot.
        if (!LevelConfig::Instance()->IsSessionMode2or3())
            return true;
        // The state is looked at after the window has gone: the pause is lifted only when free
        // play lies beneath, and a task window opened over another paused screen leaves that pause
        // alone.
        m_screens.Slot(kSlotTaskComplete).Reset();
        if (m_screens.GetScreenState() == kScreenPlay)
            m_screens.SetPaused(0);
        if (m_hud)
            m_hud->MarkRefresh();
        if (result == kVoduvTree)
        {
            // As from the HUD's button: a tree whose screen is not built yet closes at once.
            const int32_t state = m_screens.GetScreenState();
            // State and pause are noted before ShowTechTree changes them, because
            // CloseScreenNotBuilt needs the earlier values to put them back.
            const uint8_t paused = m_screens.GetPaused();
            ShowTechTree(false, true);
            m_screens.CloseScreenNotBuilt(kSlotTechTree, kScreenTechTree, state, paused);
        }
        return true;
    }
    case kScreenLevelChoice:
    {
        Dialog* choice = GetDialog(kSlotLevelChoice);
        const uint32_t result = choice ? choice->Update(raw) : 0;
        if (result == kCancel)
        {
            DismissDialog(kSlotLevelChoice);
            m_screens.SetPaused(0);
        }
        else if (result == kOk)
        {
            // The slot choice and the start menu go together with the level choice, so the player
            // ends up in the world and not in a menu the choice was stacked on.
            m_screens.Slot(kSlotSlots).Reset();
            m_startDialog.Reset();
            m_screens.SetScreenState(kScreenPlay);
            m_screens.Slot(kSlotLevelChoice).Reset();
            if (m_hud)
                m_hud->SetShown(true);
            m_screens.SetPaused(0);
        }
        return true;
    }
    case kScreenPortalPassing: UpdatePortalPassing(raw); return true;
    case kScreenCustomGame:
    {
        if (Dialog* window = GetDialog(kSlotCustomGame))
        {
            const uint32_t result = window->Update(raw);
            if (result == kOk || result == kStart)
            {
                // The window keeps itself until the world has started from its choices.
                Ref<Dialog> keep(window);
                window->Hide();
                m_screens.SetPaused(0);
                if (result == kStart)
                {
                    // Only "start" gets here; "ok" merely closes the window. The menus beneath are
                    // released and free play is set before the world is built, while the window
                    // itself stays in its slot until its choices have been read.
                    m_screens.Slot(kSlotSlots).Reset();
                    m_startDialog.Reset();
                    m_screens.SetScreenState(kScreenPlay);
                    if (m_hud)
                        m_hud->SetShown(true);
                    StartCustomWorld(static_cast<const CustomGameDialog&>(*window));
                }
                m_screens.Slot(kSlotCustomGame).Reset();
            }
        }
        // Runs after the window's answer, in the closing frame too. It looks up m_world anew, so
        // it works on the world that is current at that moment, and there has to be one.
        UpdateMenuBackground(raw);
        return true;
    }
    case kScreenSlots:
    {
        if (Dialog* slots = GetDialog(kSlotSlots))
        {
            const uint32_t result = slots->Update(raw);
            if (result == kOk || result == kCancel)
                DismissDialog(kSlotSlots);
            else if (result == kLoad)
            {
                m_screens.SetPaused(0);
                m_screens.Slot(kSlotSlots).Reset();
                m_startDialog.Reset();
                m_screens.SetScreenState(kScreenPlay);
                if (m_hud)
                    m_hud->SetShown(true);
                Sounds::Instance()->StopAll();
            }
        }
        UpdateMenuBackground(raw);
        return true;
    }
    default: return false;
    }
}

bool Game::UpdateNetworkState(float raw)
{
    DialogSlot slot = kSlotQuestion;
    switch (m_screens.GetScreenState())
    {
    case kScreenMatchStatistics: slot = kSlotMatchStatistics; break;
    case kScreenMultiplayerSettings: slot = kSlotMultiplayerSettings; break;
    case kScreenBiomeEnter:
    case kScreenReturnHome: slot = kSlotQuestion; break;
    default: return false;
    }
    // The slot found above stays valid for the whole function, although the cases below may close
    // its window. They must not touch the window after CloseDialog without a reference of their
    // own.
    Dialog* window = GetDialog(slot);
    const uint32_t result = window ? window->Update(raw) : 0;
    if (result == 0)
        return true;
    switch (m_screens.GetScreenState())
    {
    case kScreenMatchStatistics:
        if (result == kOk || IsCancel(result))
        {
            CloseDialog(slot);
            Lobby* lobby = Lobby::Instance();
            const bool colonyGone = AIManager::Instance()->CountLivingWorkers() == 0;
            // The match ends on result code 2 at once, but on code 1 only when no worker is left
            // alive: with code 1 and three living workers the lobby goes on. Other codes never end
            // it here.
            if (lobby && (NetworkResultCode == 2 || (NetworkResultCode == 1 && colonyGone)))
                lobby->EndMatch();
        }
        break;
    case kScreenBiomeEnter:
        if (result == kOk || result == kRetry || IsCancel(result))
        {
            CloseDialog(slot);
            m_screens.SetPaused(0);
        }
        if (Lobby* lobby = OpenOlderLobby())
        {
            // "ok" and "retry" are passed on as commands, while a refusal leaves the lobby unless
            // it is still in its waiting room. With no lobby in use, the answer has done nothing
            // but close the window.
            if (result == kOk)
                lobby->SendCommand("start_game");
            else if (result == kRetry)
                lobby->SendCommand("retry");
            else if (IsCancel(result) && !lobby->IsWaitingRoom())
                LeaveOlderLobby();
        }
        break;
    case kScreenMultiplayerSettings:
        if (result == kOk)
        {
            // The biome portal of the invitation shows.
            if (MPortalBiome* portal = MPortalBiome::GetCurrent())
                portal->SetShown(true);
            AcceptMultiplayerSettings(*window);
        }
        else if (result == kCancel)
        {
            // The invitation is off: its biome portal closes, and a lobby in use is left.
            if (MPortalBiome* portal = MPortalBiome::GetCurrent())
                portal->SetDone(true);
            // This test has to come before LeaveOlderLobby below, which marks the lobby as
            // dismissed; after that it would fail and the portal would not learn that a lobby was
            // left.
            if (const Lobby* lobby = Lobby::Instance(); lobby && !lobby->IsDismissed())
                MPortalBiome::SetLobbyLeft(true);
            CloseDialog(slot);
            LeaveOlderLobby();
        }
        break;
    case kScreenReturnHome:
        if (result == kOk || IsCancel(result))
        {
            CloseDialog(slot);
            m_screens.SetPaused(0);
        }
        if (result == kOk)
            if (Lobby* lobby = OpenOlderLobby())
                lobby->SendCommand("return_to_home");
        break;
    default: break;
    }
    return true;
}

void Game::AcceptMultiplayerSettings(Dialog& window)
{
    // CloseDialog empties the slot while the settings are still read further down, so this
    // reference keeps the window alive to the end of the function.
    Ref<Dialog> keep(&window);
    const auto& settings = static_cast<const MultiplayerSettingsDialog&>(window);
    CloseDialog(kSlotMultiplayerSettings);
    Lobby* lobby = OpenOlderLobby();
    if (!lobby)
    {
        // An instance that still exists here is a dismissed one, since OpenOlderLobby has just
        // refused it. It is destroyed first so that the new search starts on a fresh lobby.
        if (Lobby::Instance())
            Lobby::DestroyInstance();
        lobby = Lobby::CreateInstance();
    }
    // The two switches become bits: the first alone gives 2, the second alone 1, both 3 and
    // neither 0.
    lobby->SetGameMode((settings.GetOption(0) ? kModeFirstOption : 0) +
                       (settings.GetOption(1) ? kModeSecondOption : 0));
    // The third switch: the lobby's copy, and the game's as the invitation choice below.
    lobby->SetThirdOption(settings.GetOption(2));
    lobby->OpenGame();
    // The expedition's search starts with the ticked kinds of match and the invitation choice.
    lobby->SetOptions(lobby->GetGameMode());
    Lobby::InviteFriendOption = settings.GetOption(2);
    lobby->SetInvitePending(settings.GetOption(2));
    lobby->SetGameIdentity(HLK_Lobby::ComputeDataHash(), FormatVersionString());
    lobby->Start();
    const CellPos home = m_world->GetStartCell();
    const float cell = static_cast<float>(m_world->GetCellSize());
    const vec2f homePoint((static_cast<float>(home.x) + 0.5f) * cell, (static_cast<float>(home.y) + 0.5f) * cell);
    Sounds::Instance()->Play(String("spell_portal"), homePoint, vec2f(0.0f, 0.0f));
    // The camera glides only when the home cell is off screen; otherwise the view stays where the
    // player left it.
    if (!Frustum::Instance()->IsCellVisible(vec2i(home.x, home.y)))
    {
        m_world->UpdateView();
        const vec2f from = m_world->GetScreenCenterWorld();
        m_effectsAnimation.AddAnimation(new AniSineOutMove(from, homePoint, kHomeGlideTime));
        // A step of zero seconds takes the new glide into the container without using up any of
        // its 0.2 s.
        m_effectsAnimation.UpdateAnimations(0.0f);
    }
    // The biome portal of the invitation was marked shown by the window's answer ("ok").
}

void Game::StartCustomWorld(const CustomGameDialog& window)
{
    using Row = CustomGameDialog::Row;
    // The slot is switched before the new level description is made, because that brings a fresh
    // header which is meant for the chosen slot.
    Profile::Instance()->SetCurrentSlot(window.GetSlot());
    // An empty row hands over an empty item.
    const CustomGameDialog::OptionItem none;
    // Returns a reference and copies nothing, so the empty item has to live outside the lambda; it
    // covers rows where nothing is chosen.
    const auto chosen = [&](Row row) -> const CustomGameDialog::OptionItem& {
        const CustomGameDialog::OptionItem* item = window.GetChosen(row);
        return item ? *item : none;
    };
    const CustomGameDialog::OptionItem& world = chosen(CustomGameDialog::kRowWorldType);
    // A world type without a level file of its own falls back to the default description.
    const String file = world.extra.empty() ? String("levels/default.xml") : String(world.extra.c_str());
    // The new description becomes the current one and brings a fresh slot header.
    LevelConfig* config = new LevelConfig(file);
    config->SetPlanetType(world.key);
    config->SetText("params/humidityTemplate", chosen(CustomGameDialog::kRowHumidity).key.Text());
    config->SetText("params/sizeTemplate", chosen(CustomGameDialog::kRowSize).key.Text());
    // The planet's own words follow from the chosen planet type.
    for (const char* key :
         {"params/temperatureTemplate", "params/lanscapeTemplate", "params/faunaTemplate", "params/vegetationTemplate"})
        config->SetText(key, String());
    // Has to come after the planet type and the template texts, set or cleared above, since it
    // works from them.
    config->ApplyTemplates();
    GameSaveHeader* header = config->GetHeader();
    // The restart question reads this mark to reopen the custom-game window instead of starting
    // the level directly.
    header->customWorld = 1;
    // Mind the pairing: the tech mode row fills gameKind, and the game mode row fills secondValue.
    header->gameKind = chosen(CustomGameDialog::kRowTechMode).value;
    header->secondValue = chosen(CustomGameDialog::kRowGameMode).value;
    header->difficulty = chosen(CustomGameDialog::kRowDifficulty).value;
    header->planetTypeName = world.key.Text();
    header->humidityTemplate = chosen(CustomGameDialog::kRowHumidity).key.Text();
    header->sizeTemplate = chosen(CustomGameDialog::kRowSize).key.Text();
    // Started last, once the description and its header hold all the choices.
    StartLevel(false, true);
}

void Game::UpdatePortalPassing(float raw)
{
    auto* passing = static_cast<PortalPassingDialog*>(GetDialog(kSlotPortalPassing));
    if (!passing)
        return;
    const uint32_t result = passing->Update(raw);
    Scale* scale = Scale::Instance();
    if (result == kCancel)
    {
        DismissDialog(kSlotPortalPassing);
        // A cancelled passing may stop at any zoom, so the live zoom goes back to 1 and the camera
        // glide is stopped before another screen is shown.
        scale->SetZoomEntry(Scale::kLiveZoomIndex, 1.0f);
        scale->SetIndex(Scale::kLiveZoomIndex);
        m_effectsAnimation.StopAll();
        // If the dismissal already uncovered a level choice, a second one is not stacked on it.
        if (m_screens.GetScreenState() != kScreenLevelChoice)
            ShowChooseLevel(true, -1);
        return;
    }
    // The window is still polled after the 6 s, but zoom, world and effects stand still until it
    // answers.
    if (passing->GetElapsed() > kPassingSeconds)
        return;
    const float s0 = scale->GetCurrentZoom();
    // Each frame covers a share raw / 6 of what is left to the target, so the zoom starts fast,
    // slows down and never passes 4. From 1 with a frame of 0.1 s it goes to 1 + 3 * 0.1 / 6 =
    // 1.05; after the full 6 s it is near 2.9.
    const float s1 = s0 + (kPassingZoom - s0) * raw / kPassingTimeConstant;
    scale->SetZoomEntry(Scale::kLiveZoomIndex, s1);
    scale->SetIndex(Scale::kLiveZoomIndex);
    // The screen centre stays on the same world point.
    const vec2f half(static_cast<float>(m_world->GetScreenWidth()) / 2.0f,
                     static_cast<float>(m_world->GetScreenHeight()) / 2.0f);
    const vec2f offset = m_world->GetCameraOffset();
    // The world point at the centre is half / zoom - offset, so the offset has to change by half /
    // s1 - half / s0 to keep it. With a half width of 960 and a zoom going from 1 to 1.05, that is
    // about -45.7.
    m_world->SetCameraOffset(offset.x - half.x / s0 + half.x / s1, offset.y - half.y / s0 + half.y / s1);
    m_effectsAnimation.UpdateAnimations(raw);
    // While the glide to the portal runs, its position replaces the centre kept above.
    if (m_effectsAnimation.IsAnyPlaying())
    {
        m_world->UpdateView();
        m_world->CenterCameraAt(m_effectsAnimation.GetPosition());
    }
    m_world->Update(raw);
    Effecter::Instance()->Update(raw);
}

void Game::UpdateMenuBackground(float raw)
{
    World& world = *m_world;
    const float cell = static_cast<float>(world.GetCellSize());
    const float offsetX = world.GetCameraOffset().x;
    const float viewWidth = std::round(world.GetViewSize().x);
    const float worldWidth = static_cast<float>(world.GetWidth()) * cell;
    // The offset is 0 at the left edge and negative to the right: a world 10000 wide in a view of
    // 2000 turns at 0 and at -8000. Testing the direction as well keeps the drift from flipping
    // back and forth in each frame spent beyond an edge.
    if ((offsetX >= 0.0f && m_menuDrift > 0) || (offsetX <= -(worldWidth - viewWidth) && m_menuDrift < 0))
        m_menuDrift = -m_menuDrift;

    const HashString lonelyMountain("lonely_mountain");
    // Ordinary planets are searched from 10 rows above the horizon, so blocks higher up are not
    // taken for the surface; this one planet type is searched from the top row.
    const int32_t startRow = LevelConfig::Instance()->GetPlanetType().Hash() == lonelyMountain.Hash()
                                 ? 0
                                 : world.GetHorizonRow() - kSurfaceSearchRows;
    const CellPos centre = world.GetScreenCenterCell();
    // A column without any block keeps the world's height as its surface, and the limit below then
    // decides the camera's row.
    int32_t surface = world.GetHeight();
    for (int32_t row = std::max(startRow, 0); row < world.GetHeight(); ++row)
        if (world.GetFrontBlockIndex(centre.x, row) != -1)
        {
            surface = row;
            break;
        }
    // Smaller rows lie higher. With the horizon at row 50, a surface at 43 is followed as it is,
    // while one at 52 is limited to row 46.
    const int32_t target = std::min(surface, world.GetHorizonRow() - kSurfaceRowsAboveHorizon);
    // The vertical speed grows with the distance: 4 rows off means 40 pixels a second, and it
    // reaches zero on the target row, so the camera settles without overshooting much.
    world.ScrollBy(static_cast<float>(m_menuDrift) * raw * static_cast<float>(Config::Instance()->worldscrollspeed),
                   -static_cast<float>(target - centre.y) * kSurfaceFollowSpeed * raw);
    world.ApplyPendingScroll();

    // The reduced update: no jobs are handed out and no monster waves come behind the menus; the
    // dwarves and creatures live on without jobs, waves or spawning.
    GameObjectManager::Instance()->Update(raw);
    // Raised for this one update and set back straight after, so the brighter light does not carry
    // over into play.
    world.SetMinimumLight(kMenuMinimumLight);
    world.Update(raw);
    world.SetMinimumLight(kPlayMinimumLight);
    AIManager::Instance()->UpdateWithoutAssignment(raw);
    Animator::Instance()->Update(raw);
    SpineAnimator::Instance()->Update(raw);
    MonstersManager::Instance()->UpdateCreaturesOnly(raw);
    Weather::Instance()->Update(raw);
    Water::Update(raw);
    Effecter::Instance()->Update(raw);
    BlocksManager::Instance()->Update(raw);
    // Here alone the frame time is scaled by the game speed; the updates above use the raw time.
    Backgrounds::Instance()->Update(m_gameSpeed * raw);
}

void Game::QuitToStartMenu()
{
    // Saved first, while the level, the windows and the network state are still those of the
    // running game.
    SaveGame();
    DismissDialog(kSlotQuestion);
    m_screens.Slot(kSlotGameMenu).Reset();
    CloseDialogsAboveBottom();
    if (IsBiome())
    {
        // Leaving a war or friend match that is not over counts as a defeat and lowers the
        // reputation; the match's counters start again.
        Lobby* lobby = OpenOlderLobby();
        // This needs the lobby still in use and the match kind still set, so it must stay ahead of
        // LeaveOlderLobby and the reset of MatchKind below; after those the defeat would no longer
        // be recorded.
        if (lobby && !MatchOverFlag &&
            (MatchKind == MatchStatistics::kMatchWar || MatchKind == MatchStatistics::kMatchFriends))
        {
            lobby->DecreaseReputation();
            lobby->RecordDefeat();
        }
        // The counters are reset whenever a biome is left, whether or not the defeat was counted.
        MatchStatistics::Reset();
    }
    LeaveOlderLobby();
    MatchKind = MatchStatistics::kMatchNone;
    HLK_Client::RequestRelease();
    if (m_hud)
        m_hud->UpdateExpBars();
    m_networkMode = kNetworkAlone;
    NetworkResultCode = kNetworkResultLeft;
    // Opened last, so that the start menu finds the network mode, match kind and result code
    // already back at their resting values.
    ShowStartMenu();
}
