// The running game's construction, destruction and small operations.
#include "Source/Game/app/Game.h"

#include "Source/Game/app/GameLinks.h"
#include "Source/Game/buildings/StaticPortalEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/LoadingDialog.h"
#include "Source/Game/menus/LogoDialog.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/quests/Notify.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/render/EarthQuakeBehaviour.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engSprite.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"

#include <cstdlib>
#include <ctime>

namespace
{
struct Ticker
{
    const char* name;
    float interval;
    void (Game::*method)();
};
// In the order they are started.
constexpr Ticker kTickers[] = {
    {Game::kOneSecondTicker, 1.0f, &Game::OnOneSecondTick},
    {Game::kFiveSecondsTicker, 5.0f, &Game::OnFiveSecondsTick},
    {Game::kThirtySecondsTicker, 30.0f, &Game::OnThirtySecondsTick},
    {Game::kFifteenSecondsTicker, 15.0f, &Game::OnFifteenSecondsTick},
    {Game::kMinuteTicker, 60.0f, &Game::OnMinuteTick},
};
// The order they are removed in.
constexpr const char* kTickerRemovalOrder[] = {Game::kOneSecondTicker, Game::kFiveSecondsTicker,
                                               Game::kFifteenSecondsTicker, Game::kThirtySecondsTicker,
                                               Game::kMinuteTicker};

void Listen(Game* game, const char* event, void (Game::*method)())
{
    AddGlobalEventListener(HashString(event), GlobalEventListener{new Container<Game, void()>(game, method), game});
}
} // namespace

Game::Game()
{
    if (IEngine* engine = engGetEngine())
    {
        int windowed = 0;
        engine->GetVideoMode(&m_screenWidth, &m_screenHeight, &windowed);
    }
    // Both register themselves as the current instances; the game does not hold them.
    new Config(String("data/world.xml"));
    new Effecter();

    m_world = new World();
    CurrentWorld = m_world.Get();
    m_world->Create(0, 0);
    m_world->SetScreenSize(m_screenWidth, m_screenHeight);
    m_world->SetGameWorld(true);

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Random::Seed();

    m_start.SetLoading(1);
    m_start.SetDownloadPhase(1);
    m_start.SetLoadingStep(-4);
    m_fadeLayout = std::make_shared<engLayout>(std::string("ui_fade"));
    m_hud = new FastPanelDialog();

    IEngine* engine = engGetEngine();
    if (engine && engine->GetState(ENG_DEVICE_CLASS) != 0)
    {
        m_inputListener = std::make_unique<InputListener>(this);
        engInput::Instance()->AddListener(m_inputListener.get(), engInput::kTouch);
    }
    StartTickers();

    Listen(this, "Hearthlink_ConnectionFailure", &Game::LeaveNetworkGame);
    Listen(this, "Hearthlink_ClientConnected", &Game::OnClientConnected);
    Listen(this, "OnGameStart", &Game::OnWorldReady);
    Listen(this, "RefreshMaxMana", &Game::RefreshMaxMana);
    GameModes::Init();
    // The profile's mode order lists the game's modes; it is read later, in the loading steps.
    Profile::Instance()->SetModeCount(GameModes::GetModes().size());

    IScreenStateHolder::Set(this);
    NetworkHelper::SetGameNetworkMode(m_networkMode);
    Render::Instance()->SetLayerPasses(m_layerPasses.get());
    m_links = std::make_unique<GameLinks>(*this);
    m_manaState.SetHost(m_links.get());
    m_input.SetHost(m_links.get());
    m_screens.SetHost(m_links.get());
    m_start.SetHost(m_links.get());
}

Game::~Game()
{
    // A save still being written ends before the game goes (and with it the program).
    WaitForSaves();
    // A world that is not the game's own (one a tool made current since) is left alone.
    if (CurrentWorld == m_world.Get())
        CurrentWorld = nullptr;
    StopTickers();
    RemoveGlobalEventListeners(this);
    // A touch arriving after the game is gone must not reach it.
    if (m_inputListener)
        engInput::Instance()->RemoveListener(m_inputListener.get(), engInput::kTouch);
    m_workshopDownloads.Clear();
    m_updateText.clear();
    if (IScreenStateHolder::Get() == this)
        IScreenStateHolder::Set(nullptr);
    if (Render* render = Render::InstanceIfExists(); render && render->GetLayerPasses() == m_layerPasses.get())
        render->SetLayerPasses(nullptr);

    // The owned references, in reverse field order.
    m_skeletonOverlay.entity.Reset();
    m_menuSound.Reset();
    for (Ref<SoundInstance>& sound : m_ambientSounds)
        sound.Reset();
    m_savedList.clear();
    m_screens.ReleaseAll();
    m_selectedWorker.Set(nullptr);
    m_fadeLayout.reset();
    m_screenOverlays.clear();
    m_effectsAnimation.StopAll();
    m_cameraAnimation.StopAll();
    m_actionMenu.Reset();
    m_startDialog.Reset();
    m_logoDialog.Reset();
    m_loadingDialog.Reset();
    m_hud.Reset();
    m_world.Reset();
    m_recruitRecords.clear();
    m_arrivalPoints.clear();
    m_flyAwayTexts.clear();
}

void Game::StartTickers()
{
    engTimerManager* timers = engTimerManager::Instance();
    for (const Ticker& ticker : kTickers)
    {
        auto* timer = new engCallMethodTimer<Game>(HashString(ticker.name), this, ticker.method);
        timer->Start(ticker.interval, 0, true);
        timers->Add(timer);
    }
}

void Game::StopTickers()
{
    engTimerManager* timers = engTimerManager::Instance();
    // Removing stops a timer at once; the manager drops it at its next update.
    for (const char* name : kTickerRemovalOrder)
        timers->Remove(HashString(name));
}

void Game::SetNetworkMode(int32_t mode)
{
    m_networkMode = mode;
    NetworkHelper::SetGameNetworkMode(mode);
}

void Game::SetAmbientSound(size_t index, SoundInstance* sound)
{
    if (index < m_ambientSounds.size())
        m_ambientSounds[index] = sound;
}

void Game::SetDialog(DialogSlot slot, Dialog* dialog) { m_screens.Slot(slot) = dialog; }

void Game::ShowTaskComplete(const std::vector<Ref<QuestInstance>>& tasks) { m_screens.ShowTaskComplete(tasks); }

void Game::PostTaskComplete(std::vector<Ref<QuestInstance>> tasks, float delay)
{
    // The queued notification holds the game by a counted reference until it is due.
    NotifyManager::Instance()->Add(
        Ref<INotify>(new NotifyData<Game, Ref<QuestInstance>>(this, &Game::ShowTaskComplete, std::move(tasks), delay)),
        false);
}

void Game::OnTextInput(int32_t character) { DialogManager::Instance()->OnLayoutInput(character); }

bool Game::CanActAtCell(const CellPos& cell) const
{
    return GameSession::ActsAtAnyCell() ||
           (m_world && GameSession::CanActAtCellOf(m_world->GetCellPlayer(cell.x, cell.y)));
}

StaticPortalEntity* Game::FindStaticPortalAt(const CellPos& cell) const
{
    if (!m_world || !m_world->IsInside(cell))
        return nullptr;
    for (StaticPortalEntity* portal : StaticPortalEntity::GetAll())
        if (portal->IsCellInside(cell))
            return portal;
    return nullptr;
}

void Game::StopAmbientSounds()
{
    for (Ref<SoundInstance>& sound : m_ambientSounds)
    {
        if (sound)
            Sounds::Instance()->FadeOutInstance(sound.Get(), kAmbientFadeTime);
        sound.Reset();
    }
}

void Game::CloseAllDialogs()
{
    // Closing may take a dialog off the list: close from a copy.
    const std::vector<Dialog*> dialogs = DialogManager::Instance()->GetDialogs();
    for (Dialog* dialog : dialogs)
        dialog->Hide();
}

void Game::CloseDialogsAboveBottom()
{
    DialogManager* manager = DialogManager::Instance();
    if (!manager->GetDialogs().empty())
        manager->Truncate(1);
}

void Game::ResetInventorySelection()
{
    InventoryDialog::SetRememberedPage(-1);
    Profile::Instance()->SetFlagByte(1);
}

void Game::SelectWorker(Worker* worker)
{
    // A dwarf standing near a closed pyramid refuses control (with its hint) and counts as none.
    // The dwarf that is let go leaves control mode; the HUD keeps it selected.
    if (worker && worker->CheckNoMagicArea(true))
        worker = nullptr;
    if (Worker* previous = m_selectedWorker.Get(); previous && previous != worker)
        previous->SetControlled(false);
    m_selectedWorker.Set(worker);
    if (worker)
        worker->SetControlled(true);
    if (m_hud)
        m_hud->UpdateCharacterPanel();
}

// A joined client was accepted ("Hearthlink_ClientConnected"): the client has already started its
// network world and sent its answer, so the game itself adds nothing.
void Game::OnClientConnected() {}

bool IsValidRecipeIndex(const std::vector<Recipe>& recipes, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < recipes.size();
}

namespace
{
// Behaviours beneath the game shake its camera through this source.
const bool s_cameraLinked = (EarthQuakeBehaviour::SetCameraSource([]() -> AnimationContainer* {
                                 Game* game = Game::InstanceIfExists();
                                 return game ? &game->GetCameraAnimation() : nullptr;
                             }),
                             true);
} // namespace
