// The running game's links for the folders beneath app, each a forward to the game or to the
// network layers above the base.
#include "Source/Game/app/GameLinks.h"

#include "Source/Game/app/Game.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/dwarves/HeroScientistBehaviour.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/hud/LayoutHintEquip.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/RecipeDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/quests/BattleEvent.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NewHeroEvent.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/quests/WorkerTroubleEvents.h"
#include "Source/Game/races/Gargoyley.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "core/PropertyEnum.h"
#include "core/Utf8.h"

namespace
{
// Seconds a floating text over the world may live; its flight ends it sooner.
constexpr float kRisingTextLifetime = 20.0f;
} // namespace

// Puts this one object in five static slots under five different interfaces, so code beneath app
// reaches the game without knowing its type. The hooks that follow are static functions or lambdas
// without captures, so none of them holds a pointer to this object. The mana, input, dialogs and
// start hosts are bases too, but nothing is registered for them here.
GameLinks::GameLinks(Game& game) : m_game(game)
{
    GameSession::SetSource(this);
    IGameCamera::Set(this);
    IHudHost::Set(this);
    IWorkerTexts::Set(this);
    IWorkerEvents::Set(this);
    Worker::SetTroubleEventHook(&WorkerTroubleEvent::Raise);
    Gargoyley::SetBattleNoticeHook(&BattleEvent::Raise);
    // The game is looked up at each call instead of being captured, so mana that arrives while no
    // game exists is dropped.
    Worker::SetAddManaHook([](int32_t amount) {
        if (Game* game = Game::InstanceIfExists())
            game->AddMana(amount);
    });
    HeroStatuesShopBehaviour::SetAnnounceHook(&NewHeroEvent::Post);
    LayoutHintEquip::SetItemInfoSource(&RecipeDialog::EquipHintLines);
    // The caller learns only whether a portal came of the cast: the pointer from MPortal::Cast is
    // reduced to true or false.
    HeroScientistBehaviour::SetPortalCaster([](const CellPos& cell, Item* portal, bool staticFlag) {
        return MPortal::Cast(cell, portal, staticFlag) != nullptr;
    });
}

// A slot is emptied only while it still holds this object. If another GameLinks has registered
// itself in the meantime, its entry stays in place.
GameLinks::~GameLinks()
{
    if (GameSession::GetSource() == this)
        GameSession::SetSource(nullptr);
    if (IGameCamera::Get() == this)
        IGameCamera::Set(nullptr);
    if (IHudHost::Get() == this)
        IHudHost::Set(nullptr);
    if (IWorkerTexts::Get() == this)
        IWorkerTexts::Set(nullptr);
    if (IWorkerEvents::Get() == this)
        IWorkerEvents::Set(nullptr);
    // Hooks carry no owner to compare with, so they are cleared without a check. New links must
    // therefore be built after the old ones are gone if their hooks are to stay.
    Worker::SetTroubleEventHook(nullptr);
    Gargoyley::SetBattleNoticeHook(nullptr);
    Worker::SetAddManaHook(nullptr);
    HeroStatuesShopBehaviour::SetAnnounceHook(nullptr);
    HeroScientistBehaviour::SetPortalCaster(nullptr);
}

int32_t GameLinks::GetNetworkMode() const { return m_game.GetNetworkMode(); }

// Reports which network layers are up. A layer whose instance exists but is dismissed counts as
// absent, and its fields keep the defaults of Peers.
GameSession::Peers GameLinks::GetPeers() const
{
    GameSession::Peers peers;
    if (const Lobby* lobby = Lobby::Instance(); lobby && !lobby->IsDismissed())
    {
        peers.olderLobby = true;
        // Both details are read only from a lobby that is not dismissed. The in-game flag needs
        // exactly kStateInGame; any other connection state gives false.
        peers.olderLobbyInGame = lobby->GetConnectionState() == Lobby::kStateInGame;
        peers.olderLobbyWorldOwner = lobby->IsWorldOwner();
    }
    if (const HLK_Client* client = HLK_Client::Instance(); client && !client->IsDismissed())
    {
        peers.client = true;
        peers.clientHasLobby = client->HasLobby();
    }
    const HLK_Server* server = HLK_Server::Instance();
    // Assigned in every case, unlike the flags above, which are touched only when their layer is
    // up.
    peers.server = server && !server->IsDismissed();
    return peers;
}

// Asks the current level config, not the game, so a LevelConfig must exist before this is called.
bool GameLinks::IsBiomeLevel() const { return LevelConfig::Instance()->Has("params/isBiome"); }

bool GameLinks::IsFullLight() const { return m_game.IsFullLight(); }
bool GameLinks::IsPointerLightOff() const { return m_game.IsPointerLightOff(); }
bool GameLinks::IsCrasherMode() const { return m_game.IsCrasherMode(); }

AnimationContainer& GameLinks::GetCameraAnimation() { return m_game.GetCameraAnimation(); }
void GameLinks::ScrollCameraTo(const vec2f& point, bool force) { m_game.ScrollCameraTo(point, force); }

FastPanelDialog* GameLinks::GetHud() const { return m_game.GetHud(); }
void GameLinks::ShowShop() { m_game.ShowShop(); }
void GameLinks::ShowReturnHome() { m_game.ShowReturnHome(); }
// Hands out the game's list by reference, so a caller that adds or removes cells changes the
// selection itself.
std::vector<SelectedCell>& GameLinks::SelectedCells() { return m_game.SelectedCells(); }
void GameLinks::SendWorkerToTraining(uint64_t id) { m_game.SendWorkerToTraining(id); }
void GameLinks::SetGameSpeed(float speed) { m_game.SetGameSpeed(speed); }
// The chosen speed is what the game calls the requested speed. It has its own getter and setter,
// apart from GetGameSpeed and SetGameSpeed, so the two pairs must not be swapped.
float GameLinks::GetChosenSpeed() const { return m_game.GetRequestedSpeed(); }
float GameLinks::GetGameSpeed() const { return m_game.GetGameSpeed(); }
void GameLinks::SetChosenSpeed(float speed) { m_game.SetRequestedSpeed(speed); }
int32_t GameLinks::GetSiegeMode() const { return m_game.GetSiegeMode(); }
// The flag is fixed to false for callers from beneath app. Game::LoadGame passes true when it puts
// back the mode read from a save.
void GameLinks::SetSiegeMode(int32_t mode) { m_game.SetSiegeMode(mode, false); }
void GameLinks::SelectWorkerById(uint64_t id) { m_game.SelectCreatureById(id); }
// The same value as GetScreenState below: two names for one state of the game.
int32_t GameLinks::GetDialogMode() const { return m_game.GetScreenState(); }

// The HUD's buttons open the windows as the player's keys do: a window whose screen is not built
// yet closes at once and gives the game back.
void GameLinks::OpenInventory()
{
    // Screen state and pause flag are read before the window is asked for, because opening it may
    // change both. CloseScreenNotBuilt needs the values from before; read afterwards, they could
    // describe the window itself. The other openers below keep the same order.
    const int32_t state = m_game.GetScreenState();
    const uint8_t paused = m_game.Screens().GetPaused();
    m_game.ShowInventory(true);
    m_game.Screens().CloseScreenNotBuilt(GameScreens::kSlotInventory, GameScreens::kScreenInventory, state, paused);
}

void GameLinks::ToggleCharacterWindow()
{
    const int32_t state = m_game.GetScreenState();
    const uint8_t paused = m_game.Screens().GetPaused();
    m_game.ToggleCharacterInfo();
    m_game.Screens().CloseScreenNotBuilt(GameScreens::kSlotCharacter, GameScreens::kScreenCharacter, state, paused);
}

void GameLinks::OpenTechTree()
{
    const int32_t state = m_game.GetScreenState();
    const uint8_t paused = m_game.Screens().GetPaused();
    m_game.ShowTechTree(true, true);
    m_game.Screens().CloseScreenNotBuilt(GameScreens::kSlotTechTree, GameScreens::kScreenTechTree, state, paused);
}

void GameLinks::OpenDiary()
{
    const int32_t state = m_game.GetScreenState();
    const uint8_t paused = m_game.Screens().GetPaused();
    m_game.ShowDiary(0);
    m_game.Screens().CloseScreenNotBuilt(GameScreens::kSlotDiary, GameScreens::kScreenDiary, state, paused);
}

void GameLinks::OpenGameMenu()
{
    const int32_t state = m_game.GetScreenState();
    const uint8_t paused = m_game.Screens().GetPaused();
    m_game.ShowGameMenu();
    m_game.Screens().CloseScreenNotBuilt(GameScreens::kSlotGameMenu, GameScreens::kScreenGameMenu, state, paused);
}

Worker* GameLinks::GetControlledWorker() const { return m_game.GetSelectedWorker(); }
void GameLinks::SetControlledWorker(Worker* worker) { m_game.SelectWorker(worker); }

void GameLinks::CenterCameraOnCell(const CellPos& cell)
{
    // Without a world the request is dropped.
    if (World* world = m_game.GetWorld())
        world->CenterCameraOnCell(cell.x, cell.y);
}

// A null name is turned into an empty one before the String is built.
void GameLinks::ShowTutorial(const char* name) { m_game.ShowTutorial(String(name ? name : "")); }

void GameLinks::CloseGameDialog()
{
    // The full windows of the game's dialog modes.
    struct ModeWindow
    {
        int32_t state;
        GameScreens::DialogSlot slot;
    };
    // Only these three screens can be closed this way. In any other state, the tech tree and the
    // game menu included, no row matches and nothing happens.
    static constexpr ModeWindow kWindows[] = {
        {GameScreens::kScreenInventory, GameScreens::kSlotInventory},
        {GameScreens::kScreenCharacter, GameScreens::kSlotCharacter},
        {GameScreens::kScreenDiary, GameScreens::kSlotDiary},
    };
    // Read once, before the loop, because Close may change the state. With kScreenInventory the
    // first row closes its dialog, and the later rows are still compared with kScreenInventory, so
    // one call closes one window at most.
    const int32_t state = m_game.GetScreenState();
    for (const ModeWindow& window : kWindows)
        if (window.state == state)
            if (Dialog* open = m_game.GetDialog(window.slot))
                open->Close();
}

void GameLinks::ScrollCameraToHome()
{
    if (World* world = m_game.GetWorld())
        m_game.ScrollCameraToCell(world->GetHomeCell(), true);
}

void GameLinks::AddMatchStatistic(int32_t counter, float value) { MatchStatistics::Add(counter, value); }

CellPos GameLinks::GetViewCentreCell() const
{
    // Without a world the answer is cell 0,0, which a caller can't tell from the real cell of that
    // position.
    const World* world = m_game.GetWorld();
    return world ? world->GetScreenCenterCell() : CellPos{0, 0};
}

float GameLinks::GetDayPhaseTime() const
{
    const World* world = m_game.GetWorld();
    // Also 0 when there is no world, so a zero doesn't prove that a phase has just begun.
    return world ? world->GetDayNight().GetClock().phaseTimer : 0.0f;
}

void GameLinks::AskYesNo(const char* textKey, std::function<void()> onYes)
{
    const int32_t state = m_game.GetScreenState();
    const uint8_t paused = m_game.Screens().GetPaused();
    DelegateYesNoDialog* question = m_game.ShowYesNo(String(textKey));
    // The callback is moved into the listener because the answer may come long after this function
    // has returned. Only the result "ok" runs it; every other result is ignored, and an empty
    // callback is allowed.
    question->SetResultListener([onYes = std::move(onYes)](Dialog*, uint32_t result) {
        if (result == HashString("ok").Hash() && onYes)
            onYes();
    });
    m_game.Screens().CloseScreenNotBuilt(GameScreens::kSlotQuestion, GameScreens::kScreenYesNo, state, paused);
}

// The game keeps the flight in its list of pickups: it flies and is drawn on after the inventory
// closed, and lights up its quick slot when it lands.
void GameLinks::AddHudFlight(const Ref<Sprite>& sprite, int32_t resource, int32_t slot)
{
    (void)resource;
    // The flight is filled in completely before it is moved into the game's list. The slot number
    // is passed on unchecked, so the caller must give a valid one.
    FlyingPickup flight;
    flight.flyer = new SpriteFlyer(sprite);
    flight.targetKind = FlyingPickup::kTargetQuickSlot;
    flight.slotIndex = slot;
    m_game.GetFlyingPickups().push_back(std::move(flight));
}

void GameLinks::ShowItemDescription(int32_t resource)
{
    // An unknown resource ends here, before any screen state is read or window opened.
    const VoduvResource* type = VoduvResource::Get(resource);
    if (!type)
        return;
    const int32_t state = m_game.GetScreenState();
    const uint8_t paused = m_game.Screens().GetPaused();
    // The order decides for a resource with both properties: the skill scroll test comes first, so
    // it gets the skill description and not the magic one. Anything with neither falls to the
    // recipe dialog.
    if (type->HasProperty(Prop_skill_scroll))
        m_game.ShowSkillDescription(resource);
    else if (type->HasProperty(Prop_magic))
        m_game.ShowMagicDescription(resource);
    else
        m_game.ShowRecipeDialog(resource);
    // All three descriptions use the same slot and screen, so one call serves whichever branch
    // ran.
    m_game.Screens().CloseScreenNotBuilt(GameScreens::kSlotDescription, GameScreens::kScreenDescription, state, paused);
}

void GameLinks::InviteFriends()
{
    // A running client comes first, and the lobby is asked only when there is none. With neither,
    // the call does nothing.
    if (HLK_Client* client = HLK_Client::Running())
        client->OpenInviteDialog();
    else if (Lobby* lobby = Lobby::Instance(); lobby && !lobby->IsDismissed())
        lobby->InviteFriend();
}

IHudHost::ZombiePrize GameLinks::GetZombiePrize() const
{
    const PrizeManager* prizes = PrizeManager::InstanceIfExists();
    if (!prizes)
        return {};
    // The values are matched by position, so their order must follow that of ZombiePrize. Without
    // a prize manager the empty value above is returned instead.
    return {::IsHalloweenPrizeActive(), prizes->GetZombieKills(), prizes->GetKillTarget(), prizes->GetStars(),
            prizes->IsStarsChanged()};
}

void GameLinks::SetZombieStarsChanged(bool on)
{
    if (PrizeManager* prizes = PrizeManager::InstanceIfExists())
        prizes->SetStarsChanged(on);
}

void GameLinks::FadeScreen(bool on) { m_game.FadeScreen(on); }

World* GameLinks::GetWorld() const { return m_game.GetWorld(); }
AIManager* GameLinks::GetJobManager() const { return m_game.GetJobManager(); }
StaticPortalEntity* GameLinks::FindStaticPortalAt(const CellPos& cell) const { return m_game.FindStaticPortalAt(cell); }
void GameLinks::AddFlyAwayText(const Ref<FlyAwayer>& text) { m_game.GetFlyAwayTexts().push_back(text); }
Ref<ReferenceCount> GameLinks::ShowRisingText(const vec2f& at, const std::u16string& text, const Color4i& colour)
{
    // The text is fully set up before it joins the game's list. The caller gets a counted
    // reference to the same object as a plain ReferenceCount, so it needs no knowledge of
    // FlyAwayer and can hand it back to FollowText later.
    Ref<FlyAwayer> shown(new FlyAwayer(WideToUtf8(text), kRisingTextLifetime));
    shown->SetStart(at, String(), true, true);
    shown->SetColour(colour);
    AddFlyAwayText(shown);
    return Ref<ReferenceCount>(shown.Get());
}

bool GameLinks::FollowText(ReferenceCount& shown, const vec2f& at)
{
    // The handle comes back without its type, so it is checked here. False means the object is no
    // FlyAwayer or its flight is over, and the caller has nothing left to move.
    auto* text = dynamic_cast<FlyAwayer*>(&shown);
    if (!text || text->IsFinished())
        return false;
    // SetStart takes all four values at once, so image, gain and world-point flag are read back
    // from the text and only the point changes.
    text->SetStart(at, text->GetImage(), text->IsGain(), text->IsWorldPoint());
    return true;
}

void GameLinks::AddEvent(int32_t kind, const vec2i& cell)
{
    // The new event is handed to the log; nothing here keeps or deletes it.
    EventsManager::Instance()->AddEvent(new InfoEvent(kind, cell));
}

void GameLinks::OnPopulationChanged() { m_game.NotifyPopulationChanged(); }

// The caller doesn't say which value changed, so both sets of icons are notified.
void GameLinks::OnVitalsChanged(Worker* dwarf)
{
    m_game.NotifyCharHIcons(dwarf);
    m_game.NotifyCharFIcons(dwarf);
}

bool GameLinks::IsLoading() const { return m_game.IsLoading(); }
bool GameLinks::IsPaused() const { return m_game.IsPaused(); }
int32_t GameLinks::GetScreenState() const { return m_game.GetScreenState(); }
engParticleEmitterRef* GameLinks::GetUiEmitter() const { return m_game.GetUiEmitter(); }
AnimationContainer& GameLinks::GetEffectsAnimation() { return m_game.GetEffectsAnimation(); }
bool GameLinks::IsSingleTouch() const
{
    const Game::InputListener* listener = m_game.GetInputListener();
    // With no input listener the answer is false.
    return listener && listener->IsSingleTouch();
}
ActionMenu* GameLinks::GetActionMenu() const { return m_game.GetActionMenu(); }
void GameLinks::SetActionMenu(ActionMenu* menu) { m_game.SetActionMenu(menu); }
// The same worker that GetControlledWorker returns, asked for through another interface.
Worker* GameLinks::GetSelectedWorker() const { return m_game.GetSelectedWorker(); }
void GameLinks::ShowSignDialog(SignEntity* sign) { m_game.ShowSignDialog(sign); }
void GameLinks::UseGoblinHorn(ItemEntity* horn) { m_game.UseGoblinHorn(horn); }
bool GameLinks::CastSpell(const CellPos& cell, const VoduvResource* resource)
{
    return m_game.CastSpell(cell, resource);
}

void GameLinks::RestoreHud() { m_game.RestoreHud(); }
bool GameLinks::SendSelectionToPortal() { return m_game.SendSelectionToPortal(); }
void GameLinks::PostTaskComplete(std::vector<Ref<QuestInstance>> tasks, float delay)
{
    // The list was taken by value, so it is moved on to spare a second copy of its references.
    m_game.PostTaskComplete(std::move(tasks), delay);
}

bool GameLinks::SaveProfile() { return m_game.SaveProfile(); }
void GameLinks::NotifyMoneyChanged() { m_game.NotifyMoneyChanged(); }
// Goes to the game's screens object, not to the game itself.
void GameLinks::RequestWindow(const char* name) { m_game.Screens().RequestWindow(name); }
