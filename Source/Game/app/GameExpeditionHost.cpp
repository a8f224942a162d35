// The running game as the older lobby's expedition and match see it: the party taken from the
// colony, the save before departure, the biome world started from the lobby's level file, the
// home game reloaded afterwards, the banners, wait screen, dimmer and HUD biome timer, the
// biome-enter question and the end-of-match window, and the gathered things dropped at home; for
// the older layer, the joining player's world set-up, the host's match start and the lobby's
// time-up. Installed at program start; without a running game every call keeps to its default.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/ExpeditionHost.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/SpineScreenMessage.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/worldgen/WorldBuilder.h"
#include "core/PropertyEnum.h"
#include "core/Utf8.h"

#include <algorithm>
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
    // The host's placed entities go to the partner as creation records (message 34 of the next
    // batch), under the host's player index and as their "_fake" stand-ins where the data has
    // them; the opponent's home, signs, the players' own entities and warehouses are not sent.
    // The creatures and dwarves do not announce themselves to the partner yet.
    void AnnounceMatchWorld(const std::u16string& opponent) override
    {
        Game* game = RunningGame();
        World* world = game ? game->GetWorld() : nullptr;
        if (!world)
            return;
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
    // The host's spot lists as its world holds them: the effect spots (their kind is the value)
    // and the plain spots; a joining player's world gains them in order.
    void AddSpot(const MatchSpot& spot) override
    {
        if (World* world = RunningWorld())
        {
            const size_t index = world->AddEffectSpot(CellPos{spot.x, spot.y}, spot.value);
            world->SetEffectSpotActive(index, spot.active != 0);
        }
    }
    void AddSecondSpot(const MatchSpot& spot) override
    {
        if (World* world = RunningWorld())
            world->GetFrameState().plainSpots.push_back(WorldPlainSpot{spot.x, spot.y, spot.active, spot.extra});
    }
    bool DeactivateSpot(int32_t x, int32_t y) override
    {
        World* world = RunningWorld();
        if (!world)
            return false;
        const WorldEffectSpots& spots = world->GetFrameState().effectSpots;
        for (size_t i = 0; i < spots.size(); ++i)
            if (spots[i].x == x && spots[i].y == y)
            {
                world->SetEffectSpotActive(i, false);
                return true;
            }
        return false;
    }
    bool DeactivateSecondSpot(int32_t x, int32_t y) override
    {
        World* world = RunningWorld();
        if (!world)
            return false;
        for (WorldPlainSpot& spot : world->GetFrameState().plainSpots)
            if (spot.x == x && spot.y == y)
            {
                spot.active = 0;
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
        const WorldEffectSpots& spots = world->GetFrameState().effectSpots;
        for (size_t i = 0; i < spots.size(); ++i)
            extras.spots.push_back(
                MatchSpot{spots[i].x, spots[i].y, spots[i].kind, spots[i].effect, spots[i].active, 0});
        for (const WorldPlainSpot& spot : world->GetFrameState().plainSpots)
            extras.secondSpots.push_back(MatchSpot{spot.x, spot.y, 0, 0, spot.active, spot.extra});
        for (const CellPos& cell : world->GetStartPoints())
            extras.startCells.emplace_back(cell.x, cell.y);
        return true;
    }
    void SetUpMatchWorld(const std::u16string& opponent) override
    {
        Game* game = RunningGame();
        const std::vector<CellPos> startCells = std::exchange(m_startCells, {});
        if (!game)
            return;
        game->PlaceLobbyHomes(startCells, opponent);
        // The land outline for the received world's size, as the host's world builder made its.
        if (const World* world = game->GetWorld())
            WorldBuilder::BuildOutline(*world);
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
