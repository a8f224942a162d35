// The running game's answers to the second layer's client: its network world, tutorial, profile
// and the world the transfer fills and whose pending changes go out once a frame.
// Not yet done here: the level file, level configuration, outline, fauna, recipes and mana of
// the settings' world set-up (the client keeps the settings; the camera and the revealed cells
// around the home follow them), removing a leaving player's objects and queueing the
// end-of-game statistics window; they come with the server side of the layer.
#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlocksManager.h"

#include <algorithm>

namespace
{
World* RunningWorld()
{
    Game* game = Game::InstanceIfExists();
    return game ? game->GetWorld() : nullptr;
}

class GameHlkClientWorld final : public IHLK_ClientWorld
{
public:
    int32_t GetWidth() const override { return RunningWorld() ? RunningWorld()->GetWidth() : 0; }
    int32_t GetHeight() const override { return RunningWorld() ? RunningWorld()->GetHeight() : 0; }
    int32_t GetCellSize() const override { return RunningWorld() ? RunningWorld()->GetCellSize() : 60; }
    void Resize(int32_t width, int32_t height) override
    {
        if (World* world = RunningWorld())
            world->Resize(width, height);
    }
    WorldCell* CellAt(int32_t index) override
    {
        World* world = RunningWorld();
        if (!world || world->GetWidth() <= 0 || index < 0)
            return nullptr;
        return world->GetCell(index % world->GetWidth(), index / world->GetWidth());
    }
    BackgroundCell* BackgroundAt(int32_t index) override
    {
        World* world = RunningWorld();
        if (!world || world->GetBackgroundWidth() <= 0 || index < 0)
            return nullptr;
        return world->GetBackgroundCell(index % world->GetBackgroundWidth(), index / world->GetBackgroundWidth());
    }
    void AssignCellFlags(int32_t x, int32_t y, uint16_t flags) override
    {
        if (World* world = RunningWorld())
            world->AssignCellFlags(x, y, flags);
    }
    void CrashBlock(int32_t x, int32_t y, int32_t blockIndex, uint64_t digger, uint64_t entity, bool credited) override
    {
        if (World* world = RunningWorld())
            world->CrashBlock(x, y, blockIndex, digger, entity, credited, false);
    }
    bool ApplyDroppedMotion(uint64_t id, float x, float y, const uint8_t* motion, uint32_t size) override
    {
        World* world = RunningWorld();
        DynamicEntity* entity = world && id != 0 ? world->FindDroppedByGuid(id) : nullptr;
        if (!entity)
            return false;
        entity->SyncPosition(vec2f(x, y));
        return entity->ApplyNetMotion(motion, size);
    }
    bool ApplyEntityState(uint64_t id, uint32_t stateHash) override
    {
        World* world = RunningWorld();
        auto* entity = world && id != 0 ? dynamic_cast<StateEntity*>(world->FindItemEntityByGuid(id)) : nullptr;
        return entity && entity->ApplyStateHash(stateHash);
    }
    bool ApplyEntityParam(uint64_t id, const uint8_t* data, uint32_t size) override
    {
        World* world = RunningWorld();
        auto* params =
            world && id != 0 ? dynamic_cast<NetworkParamsManager*>(world->FindItemEntityByGuid(id)) : nullptr;
        return params && params->ApplyMessage(data, size);
    }
    void RevealCells(int32_t x, int32_t y, int32_t radius) override
    {
        if (World* world = RunningWorld())
            world->RevealCells(CellPos{x, y}, radius);
    }
    void SetCellWater(int32_t index, int32_t fifths) override
    {
        if (World* world = RunningWorld())
            Water::SetCellWater(*world, world->IndexToCell(index), fifths);
    }
    void AttackBlock(IEnemyBase* attacker, int32_t x, int32_t y) override
    {
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnAttack(attacker, CellPos{x, y});
    }
    bool ApplyBlockEffect(const uint8_t* data, uint32_t size) override
    {
        World* world = RunningWorld();
        return world && world->GetBlockEffects().ApplyEffectMessage(data, size);
    }
    int32_t FindBlockIndex(uint32_t nameHash) const override
    {
        const World* world = RunningWorld();
        return world ? world->FindBlockTypeIndex(HashString::FromHash(nameHash)) : -1;
    }
    void SetWorldState(int32_t dayPhase, float dayTime, int32_t landTop, int32_t shopX, int32_t shopY, int32_t homeX,
                       int32_t homeY) override
    {
        World* world = RunningWorld();
        if (!world)
            return;
        (void)dayTime;
        (void)landTop;
        world->SetDayPhase(dayPhase);
        world->SetShopCell(CellPos{shopX, shopY});
        world->SetHomeCell(CellPos{homeX, homeY});
    }
    void SetDayClock(float dayTime, int32_t dayPhase) override
    {
        (void)dayTime;
        if (World* world = RunningWorld())
            world->SetDayPhase(dayPhase);
    }
    void AddBackgroundRegion(float, float, float, float, int32_t) override {}
    void AddPortalCell(int32_t, int32_t) override {}
    void AddTreeId(uint64_t) override {}
    void TakePending(HLK_PendingBatches& batches) override
    {
        World* world = RunningWorld();
        if (!world)
            return;
        std::vector<CellFlagsChange>& queue = world->GetCellFlagsQueue();
        for (const CellFlagsChange& change : queue)
            batches.cellFlags.push_back({change.x, change.y, change.value, 0, change.sent != 0});
        queue.clear();
    }
    bool GetOwnView(NetworkHelper::PlayerView& view) const override
    {
        const World* world = RunningWorld();
        if (!world)
            return false;
        const vec2f centre = world->GetScreenCenterWorld();
        view.x = centre.x;
        view.y = centre.y;
        view.width = world->GetViewSize().x;
        view.height = world->GetViewSize().y;
        return true;
    }
};

class GameHlkClientHost final : public IHLK_ClientHost
{
public:
    void StartNetworkWorld() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->StartNetworkWorld(false);
    }
    void ShowTutorial(const std::string& name) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowTutorial(String(name.c_str()));
    }
    void EnterRecentGame(uint64_t key) override
    {
        Profile* profile = Profile::InstanceIfExists();
        if (!profile)
            return;
        std::vector<uint64_t>& games = profile->GetRecentGames();
        std::erase(games, key);
        games.insert(games.begin(), key);
        if (games.size() > 5)
            games.resize(5);
        profile->Save();
    }
    void ApplySettings(const ServerInfo& settings, bool playerSaveFound, bool host) override
    {
        (void)settings;
        (void)playerSaveFound;
        World* world = RunningWorld();
        if (host || !world)
            return;
        world->CenterCameraOnCell(world->GetHomeCell().x, world->GetHomeCell().y);
        world->RevealCells(world->GetHomeCell(), 5);
    }
    void OnWorldComplete(bool host) override
    {
        if (World* world = RunningWorld(); world && !host)
            world->OnWorldReady();
    }
    void SetGameSpeed(float speed) override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        game->SetGameSpeed(speed);
        if (FastPanelDialog* hud = game->GetHud())
            hud->UpdateSpeedIndicator();
    }
    void SetQuickSlots(const std::array<int32_t, 18>& slots) override
    {
        Game* game = Game::InstanceIfExists();
        FastPanelDialog* hud = game ? game->GetHud() : nullptr;
        if (!hud)
            return;
        for (size_t i = 0; i < slots.size(); ++i)
            hud->SetSlotQuietly(static_cast<int32_t>(i), slots[i]);
        hud->UpdateCharacterPanel();
    }
    void SetCurrentMana(float mana) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->SetMana(mana);
    }
    IHLK_ClientWorld* GetWorld() override { return RunningWorld() ? &m_world : nullptr; }

private:
    GameHlkClientWorld m_world;
};

GameHlkClientHost s_clientHost;
const bool s_clientHostInstalled = (IHLK_ClientHost::Set(&s_clientHost), true);
} // namespace
