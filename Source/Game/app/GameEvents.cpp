// The running game's own events: the set-up of a started world, the mana ticker's display, the
// fireworks ticker, the reload of game data, and the small operations other subsystems call on the
// game (marking attackable objects dead, sending a dwarf to training).
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/PathEscapeFromCell.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathScratch.h"
#include "Source/Game/ai/PathStrategyQueries.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/WorldManagers.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/InitialEquipmentManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/FireworksEvent.h"
#include "Source/Game/quests/Notify.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/races/CaveGoblin.h"
#include "Source/Game/races/Fish.h"
#include "Source/Game/races/SlugSpawning.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/KeptList.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engParticleManager.h"
#include "framework/layout/engLayout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The floating text of a mana change starts beside the HUD's mana view, lower for a gain.
constexpr float kManaTextRight = 20.0f;
constexpr float kManaTextGainDrop = 60.0f;
constexpr float kManaTextLifetime = 20.0f;
// Made at start: a name made at each tick would allocate in that frame.
const HashString kThirtySecondsEvent("ThirtySecondsTicker");
// The creatures whose walks' storage a world's start keeps at least, of all kinds and of the cave
// goblins; the borrowed lists it keeps ready, and their room.
constexpr size_t kCreaturesKeptAtLeast = 128;
constexpr size_t kGoblinsKeptAtLeast = 32;
constexpr size_t kKeptListsReady = 4;
constexpr size_t kListRoom = 64;
} // namespace

void Game::ApplyNetworkServerSettings()
{
    if (!HasNetworkServer())
        return;
    const HLK_Server* server = HLK_Server::Instance();
    LevelConfig* level = LevelConfig::InstanceIfExists();
    if (GameSaveHeader* header = level ? level->GetHeader() : nullptr;
        header && header->difficulty != server->GetDifficulty())
    {
        // A game hosted at an easier difficulty than the slot's blocks achievements.
        if (server->GetDifficulty() <= 1)
            StoreAchievements::SetBlockingFlag(0, true);
        if (server->GetDifficulty() < 3)
            StoreAchievements::SetBlockingFlag(1, true);
        header->difficulty = server->GetDifficulty();
    }
    static constexpr const char* kHumidityTemplates[] = {"low", "normal", "high"};
    const int32_t humidity = server->GetHumidity();
    if (level && humidity >= 0 && humidity < 3)
    {
        level->SetText("params/humidityTemplate", String(kHumidityTemplates[humidity]));
        level->ApplyTemplates();
    }
    // The monster waves of an easiest game with waves switched on learn it from the server once
    // the multiplayer waves exist.
}

void Game::KeepCreatureStorage()
{
    // The creatures' own walks: every creature's search list and escape from a crowded cell, and
    // the cave goblins' strategies and searches, for the creatures the world holds and at least a
    // few more (those placed or spawned soon after the start).
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    const size_t all = std::max(creatures ? creatures->GetCreatures().size() : 0, kCreaturesKeptAtLeast);
    const size_t goblins =
        std::max(creatures ? static_cast<size_t>(creatures->CountCreaturesOfType(CaveGoblin::kTypeCaveGoblin)) : 0,
                 kGoblinsKeptAtLeast);
    PathMan::KeepStorageFor(all);
    PathMaker::KeepBlocks(sizeof(PathEscapeFromCell), all);
    CaveGoblin::KeepPathStorageFor(goblins);
    // The spawners' looks over the creatures of their kinds.
    Fish::KeepStorageFor(all);
    SlugSpawning::KeepStorageFor(all);
    // The lists that the spawners and the dwarves borrow for a look over the world.
    const AIManager* dwarves = AIManager::InstanceIfExists();
    const size_t workers = dwarves ? dwarves->GetWorkers().size() : 0;
    KeptList<std::vector<Worker*>>::KeepReady(kKeptListsReady, std::max(workers, kListRoom));
    KeptList<std::vector<CellPos>>::KeepReady(kKeptListsReady, kListRoom);
    KeptList<std::vector<vec2i>>::KeepReady(kKeptListsReady, kListRoom);
    // So do the dwarves' copies of the dropped items while they claim and pick up (with room for
    // twice the drops, as a copy grows) and the arguments of the quest events of a pick-up.
    const size_t drops = m_world.Get() ? m_world->GetDroppedEntities().size() : 0;
    KeptList<std::vector<Ref<DynamicEntity>>>::KeepReady(kKeptListsReady, std::max(drops * 2, kListRoom));
    KeptList<std::vector<int32_t>>::KeepReady(kKeptListsReady, kListRoom);
}

void Game::OnWorldStarted()
{
    ApplyNetworkServerSettings();
    ++m_worldStartedCount;
    // What this world asked for while the store could not take it is asked for again.
    StoreAchievements::ResendPendingAchievements();
    // The skeletons, effects and sound samples that the world's creatures, buildings and spells
    // may show or play are read now: the first of a kind to come in play (a spawned creature, a
    // death's effect, a dwarf's first pick stroke) then reads no file in its frame, which the
    // player would feel as a hitch.
    if (SpineAnimator* skeletons = SpineAnimator::InstanceIfExists())
        skeletons->LoadSkeletons();
    engParticleManager::Instance()->LoadEmitters();
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->LoadSamples();
    // So are the frame animations of the world's item kinds, a player of each kept for the first
    // item of the kind to be drawn.
    if (Animator* animator = Animator::InstanceIfExists())
        for (const Ref<Item>& item : m_world->GetItems())
            if (!item->animation.empty())
                animator->KeepEntityFor(animator->Find(HashString(item->animation)));
    // So is the storage of the path searches of the world's creatures and dwarves: their makers,
    // lists and nodes, and the requests that queue them. A colony's makers live on between their
    // searches, so that every new one of its first minutes would otherwise take new storage.
    PathMaker::KeepStorageFor(PathScratch::kWorldStartSearches, PathScratch::kWorldStartNodes);
    PathCalcContainer::KeepStorageFor(PathScratch::kWorldStartSearches);
    PathStrategyQueries::KeepStorageFor(PathScratch::kWorldStartSearches);
    KeepCreatureStorage();
    m_world->SetGameWorld(true);
    m_world->SetScreenSize(m_screenWidth, m_screenHeight);
    m_world->UpdateView();
    // The camera stays as the world brought it: a new world's generator centred it on the start, a
    // loaded world keeps the view it was saved with.
    if (m_hud)
        m_hud->UpdateCharacterPanel();
    // A dwarf under direct control in the previous world does not stay in control.
    if (Worker* controlled = m_selectedWorker.Get())
        controlled->SetControlled(false);
    m_selectedWorker.Set(nullptr);
    m_autosaveCountdown = Config::Instance()->autosavetime;
    QuestsManager* quests = QuestsManager::Instance();
    if (!quests->HasRunningTask())
        NotifyManager::Instance()->Add(Ref<INotify>(new Notify<QuestsManager>(quests, &QuestsManager::ActivateNext,
                                                                              Config::Instance()->questactivatedelay)),
                                       true);
    // The block instances take their first look at the new world.
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->Update(0.0f);
    ResetInventorySelection();
    // A colony at the level's wave level counts down to its next wave.
    MonstersWaves* waves = MonstersWaves::Instance();
    const CharLevels* levels = CharLevels::InstanceIfExists();
    if (!waves->IsScheduled() && levels &&
        levels->GetLevel() >= LevelConfig::Instance()->GetInt("params/monstersWaveLevel"))
        waves->ScheduleNextWave();
}

float& Game::LastShownMana()
{
    static float shown = 0.0f;
    return shown;
}

void Game::OnOneSecondTick() { OnManaTicker(); }

void Game::OnManaTicker()
{
    SendGlobalEvent(EventName("OneSecondTicker"));
    const float mana = GetMana();
    const int32_t diff = static_cast<int32_t>(mana - LastShownMana());
    if (diff == 0)
        return;
    LastShownMana() = mana;
    if (!m_hud)
        return;
    m_hud->MarkManaRefresh();
    if (diff > 0)
        m_hud->PlayManaGain();
    engLayout* layout = m_hud->GetLayout();
    engLayoutObject* view = layout ? layout->FindObject("mana_count") : nullptr;
    if (!view)
        return;
    vec2f start = view->GetWorldPosition();
    start.x += kManaTextRight;
    if (diff > 0)
        start.y += kManaTextGainDrop;
    Ref<FlyAwayer> text(new FlyAwayer((diff > 0 ? "+" : "") + std::to_string(diff), kManaTextLifetime));
    text->SetStart(start, String("gfx/ui/icons/mana_blue"), diff > 0);
    m_flyAwayTexts.push_back(text);
}

void Game::OnThirtySecondsTick() { OnFireworksTicker(); }

void Game::OnFireworksTicker()
{
    SendGlobalEvent(kThirtySecondsEvent);
    // Offers a fireworks show in the event log while the world is played and holds an idle
    // launcher. Stand-in: the world's play state is the game's play screen until the world keeps
    // its own.
    if (!m_world || m_screens.GetScreenState() != kScreenPlay || FireworksEvent::IdleLaunchers(*m_world.Get()).empty())
        return;
    if (EventsManager* events = EventsManager::InstanceIfExists())
        events->AddEvent(new FireworksEvent());
}

void Game::ReloadGameData()
{
    m_start.SetLoading(1);
    m_start.SetLoadingStep(-3);
    ModSystem::LoadDefaultData();
    // The holders of data read from files are let go; the loading sequence and their first use
    // build them again from the new data.
    PlanetTypes::ReleaseInstance();
    SpineAnimator::ReleaseInstance();
    WorldManagers::ReleaseAt(WorldManagers::Release::kGameData);
    XmlLoader::ReleaseInstance();
    // A mod that changed the starting kit changes what the next new colony gets.
    InitialEquipmentManager::ReleaseInstance();
}

void Game::MarkEnemiesDead(int32_t ownerKey)
{
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return;
    for (IEnemyBase* object : enemies->GetActive())
        if (ownerKey == -1 || object->GetOwnerPlayerIndex() == ownerKey)
            object->MarkDead();
}

void Game::RemovePlayerEntities(int32_t slot)
{
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return;
    // A removal may change the registry's list; act on a copy.
    const std::vector<IEnemyBase*> objects = enemies->GetActive();
    for (IEnemyBase* object : objects)
        if (object && (slot == -1 || object->GetOwnerPlayerIndex() == slot))
            object->Remove();
}

void Game::SendWorkerToTraining(uint64_t id)
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return;
    for (Worker* worker : manager->GetWorkers())
    {
        const BaseIdentifierItem* identity = worker ? worker->GetIdentity() : nullptr;
        if (identity && identity->GetIdentifier() == id && worker->IsAlive())
        {
            worker->GoTrain(true, nullptr);
            return;
        }
    }
}

void Game::BeginMultiplayerGame()
{
    HLK_Client* client = HLK_Client::Instance();
    if (!client || client->IsDismissed())
        return;
    FadeOutWaitScreen(0.0f, 1.0f, false);
    if (m_hud)
        m_hud->UpdateSpeedIndicator();
    m_requestedSpeed = 1.5f;
    if (m_hud)
        m_hud->UpdateExpBars();
    m_screens.SetPaused(0);
    m_startDialog.Reset();
    DismissDialog(kSlotNetworkSetup);
    m_screens.SetScreenState(kScreenPlay);
    if (m_hud)
        m_hud->SetShown(true);
    const HLK_Server* server = HLK_Server::Instance();
    if (server && !server->IsDismissed() && server->HasWorld())
    {
        SetNetworkMode(kNetworkSecondLayer);
        if (!LoadMultiplayerWorld())
        {
            // The hosted world could not be read: back to the start menu, alone.
            client->Shutdown();
            client->Close();
            HLK_Client::RequestRelease();
            if (m_hud)
                m_hud->UpdateExpBars();
            SetNetworkMode(kNetworkAlone);
            NetworkResultCode = kNetworkResultLeft;
            CloseDialogsAboveBottom();
            ShowStartMenu();
            ShowSaveCorrupt();
            return;
        }
    }
    else
        StartNetworkWorld(true);
    SendGlobalEvent(EventName("Hearthlink_WorldCreated"));
}

void Game::ShowNetworkGameEnd(const vec2f& position)
{
    Lobby* lobby = Lobby::Instance();
    if (!lobby || lobby->IsDismissed() || Lobby::IsLayerDisabled())
        return;
    const int32_t code = NetworkResultCode;
    // The lobby has no end screen of its own yet: the game's window shows the end.
    if ((code == 0 || code == 2) && m_screens.GetScreenState() != kScreenMatchStatistics)
        ShowNetworkGameEndWindow();
    lobby->SetEndCountdown(code == 0 ? 600.0f : (code == 1 ? 300.0f : -1.0f));
    if (!IsNetworkGame() || (code != 0 && code != 1) || !m_world)
        return;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    if (!level)
        return;
    // Each reward list not marked for the winner drops one of its resources, chosen at random.
    std::vector<DynamicEntity*> dropped;
    for (const LevelConfig::Award& award : level->GetAwards())
    {
        if (award.resources.empty() || award.winner)
            continue;
        const String& name =
            award.resources[static_cast<size_t>(Random::Int(static_cast<int>(award.resources.size())))];
        const int32_t resource = m_world->FindResourceIndex(HashString(name.c_str()));
        if (resource >= 0)
            m_world->DropResources(dropped, resource, award.count, position.x, position.y, 0);
    }
}

void Game::OnRecipeChanged(const Recipe* recipe)
{
    // The inventory window shows no recipe items yet, so an open one has nothing to refresh; once
    // it does, it finds the recipe's item and refreshes or rebuilds its shown page.
    (void)recipe;
}
