// The running game as the older lobby's expedition and match see it: the party taken from the
// colony, the save before departure, the biome world started from the lobby's level file, the
// home game reloaded afterwards, the banners, wait screen, dimmer and HUD biome timer, the
// biome-enter question and the end-of-match window, and the gathered things dropped at home; for
// the older layer, the joining player's world set-up, the host's match start and the lobby's
// time-up. Installed at program start; without a running game every call keeps to its default.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/ParcelEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/ExpeditionHost.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/NetAnnouncements.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/PackageEvent.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineScreenMessage.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/worldgen/WorldBuilder.h"
#include "core/PropertyEnum.h"
#include "core/Utf8.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
Game* RunningGame() { return Game::InstanceIfExists(); }
World* RunningWorld()
{
    Game* game = RunningGame();
    return game ? game->GetWorld() : nullptr;
}

AIManager* Colony() { return AIManager::InstanceIfExists(); }

class GameExpeditionHost final : public IExpeditionHost, public IMatchNetHost
{
public:
    // ---- The expedition ----
    bool IsBiome() const override { return GameSession::IsBiome(); }
    bool HasOwnDialog() const override
    {
        const Game* game = RunningGame();
        return game && game->GetScreenState() != GameScreens::kScreenPlay;
    }
    float GetPlayTime() const override
    {
        const Game* game = RunningGame();
        return game ? game->GetPlayTime() : 0.0f;
    }
    int32_t CountLivingWorkers() const override
    {
        const AIManager* colony = Colony();
        return colony ? colony->CountLivingWorkers() : 0;
    }
    int32_t CountArrivingWorkers() const override
    {
        const AIManager* colony = Colony();
        return colony ? colony->GetWorkersOnTheWay(0) + colony->GetWorkersOnTheWay(1) : 0;
    }
    int32_t CollectParty() override
    {
        m_party.clear();
        const AIManager* colony = Colony();
        if (!colony)
            return 0;
        for (const Worker* worker : colony->GetWorkers())
        {
            if (!worker || worker->IsDead() || worker->GetSoulState() != 0 || IsHero(*worker))
                continue;
            AIManager::QueuedDwarf copy;
            copy.id = static_cast<int32_t>(m_party.size());
            // The copy goes by the name the dwarf shows.
            copy.name = WideToUtf8(worker->GetDisplayName()).c_str();
            for (const SkillEntry& skill : worker->GetSkills().GetEntries())
                if (skill.definition)
                    copy.skills.push_back({skill.definition->name, skill.value.Get()});
            m_party.push_back(std::move(copy));
        }
        return static_cast<int32_t>(m_party.size());
    }
    void CloseAllDialogs() override
    {
        if (Game* game = RunningGame())
            game->CloseAllDialogs();
    }
    bool SaveGame() override
    {
        Game* game = RunningGame();
        return game && game->SaveGame();
    }
    void StartBiome(const std::string& levelFile, bool host) override
    {
        (void)levelFile;
        Game* game = RunningGame();
        if (!game)
            return;
        // The world's start reads the lobby's level file.
        game->StartLobbyGame(host);
        // The party's copies arrive as the biome's new dwarves.
        if (AIManager* colony = Colony())
            colony->GetLobbyQueue() = m_party;
        if (FastPanelDialog* hud = game->GetHud())
            hud->ShowBiomeTimerBar();
    }
    void BeginSingleMatch(int32_t partySize) override
    {
        Game* game = RunningGame();
        if (!game)
            return;
        game->OpenLobbyHome(partySize);
        game->FadeOutWaitScreen(0.0f, 1.0f, true);
    }
    // The host's creatures and dwarves announce themselves to the partner (see
    // AnnounceCreaturesAndDwarves); its placed entities go as creation records (message 34 of the
    // next batch), under the host's player index and as their "_fake" stand-ins where the data
    // has them; the opponent's home, signs, the players' own entities and warehouses are not sent.
    void AnnounceMatchWorld(const std::u16string& opponent) override
    {
        Game* game = RunningGame();
        World* world = game ? game->GetWorld() : nullptr;
        if (!world)
            return;
        AnnounceCreaturesAndDwarves();
        // The sign above the opponent's start cell shows the opponent's name.
        if (const std::vector<CellPos>& starts = world->GetStartPoints(); starts.size() >= 2)
            game->ReplaceNameSign(CellPos{starts[1].x, starts[1].y - 1}, opponent);
        const float size = static_cast<float>(world->GetCellSize());
        const HashString enemyHome("home_enemy");
        std::vector<WorldEntityChange>& queue = world->GetEntityChangeQueue();
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        {
            const Item* item = entity ? entity->GetItem() : nullptr;
            if (!item || item->name == enemyHome || item->HasProperty(Prop_sign) ||
                item->HasProperty(Prop_user_entity) || item->HasProperty(Prop_warehouse))
                continue;
            const Item* fake = world->FindItem(HashString((std::string(item->name.Text().c_str()) + "_fake").c_str()));
            WorldEntityChange change;
            change.id = entity->GetIdentifier();
            change.kind = WorldEntityChange::kCreated;
            change.owner = NetworkHelper::GetLocalPlayerIndex();
            change.templateHash = (fake ? fake->name : item->name).Hash();
            const vec2i cell = entity->GetCellPos();
            change.x = static_cast<float>(cell.x) * size;
            change.y = static_cast<float>(cell.y) * size;
            change.value = entity->GetBlockIndex();
            queue.push_back(change);
        }
    }
    bool LoadHomeGame() override
    {
        Game* game = RunningGame();
        return game && game->LoadSlot(true, -1);
    }
    void GoToMainMenu() override
    {
        Game* game = RunningGame();
        if (!game)
            return;
        game->CloseDialogsAboveBottom();
        game->FadeOutWaitScreen(0.0f, 0.0f, false);
        EndBiomeLook();
        game->ShowStartMenu();
    }
    void EndBiomeLook() override
    {
        Game* game = RunningGame();
        if (!game)
            return;
        if (FastPanelDialog* hud = game->GetHud())
            hud->UpdateExpBars();
        game->SetNetworkMode(0);
    }
    void FadeWaitScreen(bool in, float delay, float duration) override
    {
        Game* game = RunningGame();
        if (!game)
            return;
        if (in)
            game->FadeInWaitScreen(delay, duration, true);
        else
            game->FadeOutWaitScreen(delay, duration, true);
    }
    void FadeScreen(bool on) override
    {
        if (Game* game = RunningGame())
            game->FadeScreen(on);
    }
    void ShowBanner(const std::u16string& text, const char* skin, const char* animation, float seconds) override
    {
        SpineScreenMessage::Instance()->Show(skin, animation, text, seconds, false);
    }
    void ShowBiomeTimer(int32_t seconds, float fraction) override
    {
        Game* game = RunningGame();
        if (FastPanelDialog* hud = game ? game->GetHud() : nullptr)
            hud->SetBiomeTimer(seconds, fraction);
    }
    void ShowBiomeEnterQuestion() override
    {
        if (Game* game = RunningGame())
            game->ShowBiomeEnter();
    }
    bool IsMiningResource(int32_t resource) const override
    {
        const VoduvResource* found = VoduvResource::Get(resource);
        return found && found->application == VoduvResource::kAppMining;
    }
    void DropResourceAtHome(int32_t resource) override
    {
        if (Game* game = RunningGame())
            game->DropResourceAtHome(resource);
    }
    void UnlockAchievement(const char* name) override { StoreAchievements::SetAchievement(name); }

    // ---- The older layer ----
    // The match's speeds: the player's own choice is read, the agreed speed and the others'
    // smallest are set (the frame leaves the game speed to the match while it runs).
    float GetWantedSpeed() const override
    {
        const Game* game = RunningGame();
        return game ? game->GetRequestedSpeed() : 1.0f;
    }
    void SetEffectiveSpeed(float speed) override
    {
        // The layer hands on only finite speeds of at least 0.
        if (Game* game = RunningGame())
            game->SetEffectiveSpeed(speed);
    }
    void SetOthersSpeed(float speed) override
    {
        if (Game* game = RunningGame())
            game->SetOthersSpeed(speed);
    }
    void ShowMatchEnd() override
    {
        if (Game* game = RunningGame())
            game->ShowMultiplayerEndStatistics();
    }
    // The partner's gifts: a parcel "parcel_mp" falls at the cell with the items in it, and the
    // event log tells of it.
    void DeliverParcel(int32_t x, int32_t y, const std::vector<int32_t>& items) override
    {
        const Game* game = RunningGame();
        World* world = game ? game->GetWorld() : nullptr;
        Item* item = world ? world->FindItem(HashString("parcel_mp")) : nullptr;
        if (!item)
            return;
        ItemEntity* made = world->CreateItemEntity(item, CellPos{x, y}, nullptr, -1);
        auto* parcel = dynamic_cast<ParcelEntity*>(made);
        if (!parcel)
        {
            // An item of that name that is no parcel holds nothing: it is taken away again.
            if (made)
                made->MarkRemoved();
            return;
        }
        std::vector<int32_t> contents = parcel->GetContents();
        contents.insert(contents.end(), items.begin(), items.end());
        parcel->SetContents(std::move(contents));
        if (EventsManager* log = EventsManager::InstanceIfExists())
            log->AddEvent(new PackageEvent(parcel->GetCellPos(), parcel));
    }
    void GetHomeCell(int32_t& x, int32_t& y) const override
    {
        const Game* game = RunningGame();
        const CellPos home = game ? game->GetLobbyHomeCell() : CellPos{0, 0};
        x = home.x;
        y = home.y;
    }
    void OnGameEvent(int32_t kind, float x, float y, int32_t value) override
    {
        (void)x, (void)y, (void)value;
        // The host's time ran out: so did this player's.
        if (kind == 1)
            if (Lobby* lobby = Lobby::Instance(); lobby && !lobby->IsDismissed())
                lobby->TimeUp();
    }
    // The start cells of the host's world (the own first): the world lists them, and the world's
    // set-up places the opponents' homes at them.
    void AddStartCell(int32_t x, int32_t y) override
    {
        m_startCells.push_back(CellPos{x, y});
        if (World* world = RunningWorld())
            world->GetStartPoints().push_back(CellPos{x, y});
    }
    // The host's spot lists are the world's ambush points: the grave points (their value and
    // second byte as the host keeps them; the effect handle of the host's machine means nothing
    // here, so it stays -1) and the elf points. A joining player's world gains them in order and
    // its own dwarves wake them as the host's would.
    void AddSpot(const MatchSpot& spot) override
    {
        if (World* world = RunningWorld())
        {
            World::ZombiePoint point;
            point.cell = CellPos{spot.x, spot.y};
            point.value = spot.value;
            point.active = spot.active;
            point.second = spot.extra;
            world->GetRunningState().zombiePoints.push_back(point);
        }
    }
    void AddSecondSpot(const MatchSpot& spot) override
    {
        if (World* world = RunningWorld())
            world->GetRunningState().elfPoints.push_back(
                WorldElfPoint{CellPos{spot.x, spot.y}, spot.active, spot.extra});
    }
    bool DeactivateSpot(int32_t x, int32_t y) override
    {
        World* world = RunningWorld();
        if (!world)
            return false;
        for (World::ZombiePoint& point : world->GetRunningState().zombiePoints)
            if (point.cell == CellPos{x, y})
            {
                point.active = 0;
                return true;
            }
        return false;
    }
    bool DeactivateSecondSpot(int32_t x, int32_t y) override
    {
        World* world = RunningWorld();
        if (!world)
            return false;
        for (WorldElfPoint& point : world->GetRunningState().elfPoints)
            if (point.cell == CellPos{x, y})
            {
                point.active = 0;
                return true;
            }
        return false;
    }
    // What the host sends of its world beyond the grids: both spot lists and its start cells
    // (the home cell first).
    bool GetWorldExtras(MatchWorldExtras& extras) override
    {
        World* world = RunningWorld();
        if (!world)
            return false;
        for (const World::ZombiePoint& point : world->GetRunningState().zombiePoints)
            extras.spots.push_back(
                MatchSpot{point.cell.x, point.cell.y, point.value, point.extra, point.active, point.second});
        for (const WorldElfPoint& point : world->GetRunningState().elfPoints)
            extras.secondSpots.push_back(MatchSpot{point.cell.x, point.cell.y, 0, 0, point.active, point.second});
        for (const CellPos& cell : world->GetStartPoints())
            extras.startCells.emplace_back(cell.x, cell.y);
        // The level's award counts as drawn here, so that both players' end screens grant the same.
        if (const LevelConfig* level = LevelConfig::InstanceIfExists())
            for (const LevelConfig::Award& award : level->GetAwards())
                extras.levelValues.push_back(award.count);
        return true;
    }
    // The joining player's level takes the host's award counts (message 59), each inside the range
    // its own copy of the level file allows.
    int32_t GetLevelRecordCount() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level ? static_cast<int32_t>(level->GetAwards().size()) : 0;
    }
    void SetLevelRecordValue(int32_t index, int32_t value) override
    {
        if (LevelConfig* level = LevelConfig::InstanceIfExists(); level && index >= 0)
            level->SetAwardCount(static_cast<size_t>(index), value);
    }
    void SetUpMatchWorld(const std::u16string& opponent) override
    {
        Game* game = RunningGame();
        const std::vector<CellPos> startCells = std::exchange(m_startCells, {});
        if (!game)
            return;
        game->PlaceLobbyHomes(startCells, opponent);
        // The land outline for the received world's size below the host's land top row.
        if (const World* world = game->GetWorld())
            WorldBuilder::BuildJoinedOutline(*world);
        game->ReadyJoinedLobbyWorld();
        const Lobby* lobby = Lobby::Instance();
        game->OpenLobbyHome(lobby ? lobby->GetPartySize() : 0);
    }
    void BeginHostMatch(const std::u16string& opponent) override
    {
        (void)opponent;
        Game* game = RunningGame();
        if (!game)
            return;
        const Lobby* lobby = Lobby::Instance();
        // The cells around home; the dimmer and the party unless a partner may still join.
        game->OpenLobbyHome(-1);
        if (lobby && !lobby->IsOpenForPartner())
        {
            game->FadeScreen(true);
            game->OpenLobbyHome(lobby->GetPartySize());
        }
        game->FadeOutWaitScreen(0.0f, 1.0f, true);
    }

private:
    // Every creature this machine drives as made here (43) with its packed state (50) and its
    // current animation (29), and every dwarf with its appearance record (31), all reliable in the
    // order made, for the match's first batch.
    static void AnnounceCreaturesAndDwarves()
    {
        const int32_t owner = NetworkHelper::GetLocalPlayerIndex();
        if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
            for (Creature* creature : creatures->GetCreatures())
            {
                if (!creature || creature->IsReplica())
                    continue;
                const uint64_t id = creature->GetNetworkId();
                const vec2f at = creature->GetPosition();
                NetworkHelper::SendMessage(
                    NetAnnouncements::CreatureMade(id, creature->GetCreatureName().Text().c_str(), owner, at.x, at.y),
                    false);
                uint8_t packed[NetAnnouncements::kCreatureStateBytes] = {};
                NetworkHelper::SendMessage(
                    NetAnnouncements::CreatureState(id, packed, creature->WriteNetState(packed, sizeof packed)), false);
                // The animation's number travels in one byte.
                const int32_t animation = creature->GetAnimationIndex();
                if (animation < 0 || animation > UINT8_MAX)
                    continue;
                const IAnimation* current = creature->GetCurrentAnimation();
                NetworkHelper::SendMessage(
                    NetAnnouncements::ObjectState(id, static_cast<uint8_t>(animation), current && current->IsPlaying()),
                    false);
            }
        if (const AIManager* colony = Colony())
            for (Worker* dwarf : colony->GetWorkers())
            {
                if (!dwarf)
                    continue;
                std::array<uint8_t, Worker::kAppearanceRecordSize> record{};
                // Made on the receiver, as the dwarf's own first announcement is.
                dwarf->FillAppearanceRecord(1, 0, record);
                NetworkHelper::SendMessage(NetAnnouncements::DwarfAppearance(dwarf->GetNetworkId(), record.data()),
                                           false);
            }
    }
    static bool IsHero(const Worker& worker)
    {
        for (const GameBehaviour* behaviour : worker.GetBehaviours())
            if (dynamic_cast<const IHero*>(behaviour))
                return true;
        return false;
    }
    std::vector<AIManager::QueuedDwarf> m_party;
    std::vector<CellPos> m_startCells;
};

GameExpeditionHost s_expeditionHost;
const bool kExpeditionHostInstalled =
    (IExpeditionHost::Set(&s_expeditionHost), IMatchNetHost::Set(&s_expeditionHost), true);
} // namespace
