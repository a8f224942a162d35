// The running game's answers to the weather: the world's cells rain passes and snow settles on,
// what stands on a cell, the built rooms, the day clock, and the tornado that starts instead of a
// rain; and the rain spell's cast.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>

namespace
{
class GameWeatherHost final : public IWeatherHost
{
public:
    Climate GetClimate() const override
    {
        Climate climate;
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        if (!level)
            return climate;
        climate.rainInterval = level->rainInterval;
        climate.rainDuration = level->rainDuration;
        climate.lightRainWeight = level->mrain;
        climate.rainWeight = level->rain;
        climate.stormWeight = level->storm;
        climate.cold = level->GetTemperatureIndex() == kColdTemperature;
        climate.underground = level->Has("params/underground");
        climate.frozenLine = level->GetFrozenLine();
        climate.planetType = level->GetPlanetIndex();
        return climate;
    }
    std::pair<int32_t, int32_t> GetLandRange(const World& world) const override
    {
        if (const LevelPrism* prism = LevelPrism::InstanceIfExists(); prism && prism->GetRows() > 0)
            return prism->GetRowRange(0);
        return {0, std::max(world.GetWidth() - 1, 0)};
    }
    bool LetsWeatherThrough(const World& world, int32_t x, int32_t y) const override
    {
        return world.LetsWeatherThrough(x, y);
    }
    int32_t GetColumnCache(const World& world, int32_t column) const override { return world.GetColumnCache(column); }
    void SetColumnCache(World& world, int32_t column, int32_t row) override { world.ResetColumnCache(column, row); }
    bool CanHoldSnow(const World& world, int32_t x, int32_t y) const override { return world.CanHoldSnow(x, y); }
    bool IsCellFilled(const World& world, int32_t x, int32_t y) const override { return world.IsCellFilled(x, y); }
    bool IsCellOccupied(const World& world, const CellPos& cell) const override
    {
        if (const AIManager* ai = AIManager::InstanceIfExists(); ai && ai->FindEnemiesAtCell(cell))
            return true;
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists();
            monsters && monsters->FindCreatureAt(vec2i(cell.x, cell.y), nullptr))
            return true;
        return world.FindItemEntityAt(cell, 0) != nullptr;
    }
    int32_t FindSnowBlock(const World& world) const override { return world.FindBlockTypeIndex(HashString("snow")); }
    void PutFrontBlock(World& world, const CellPos& cell, int32_t blockIndex) override
    {
        world.SetFrontBlock(cell.x, cell.y, blockIndex, false);
        world.UpdateNeighbourMasks(cell.x, cell.y);
    }
    int32_t GetTopUsedRow(const World& world) const override { return world.GetUsedBounds()[1]; }
    float GetPhaseTime(const World& world) const override { return world.GetDayNight().GetClock().phaseTimer; }
    bool IsInBuiltRoom(const CellPos& cell) const override
    {
        const IRoomRegistry* rooms = IRoomRegistry::Of(CurrentWorld);
        return rooms && rooms->IsRoomCell(cell);
    }
    int32_t GetTornadoGroundRow(const World& world, int32_t column) const override
    {
        const int32_t horizon = world.GetHorizonRow();
        for (int32_t row = std::max(world.GetUsedBounds()[1] - 1, 0); row < horizon; ++row)
            if (world.BlockHasAnyProperty(column, row, true, {Prop_dirt, Prop_sand}))
                return row;
        return horizon;
    }
    void SpawnTornado() override
    {
        // The scorpion sphinx's death ends the tornadoes for good.
        if (Blackboard::GetValue(HashString("tornado_off")).AsBool(false))
            return;
        World* world = CurrentWorld;
        const LevelPrism* prism = LevelPrism::InstanceIfExists();
        if (!world || !prism)
            return;
        const auto [left, right] = prism->GetRowRange(0);
        const int32_t column = Random::Range(left + kEdgeColumns, right - kEdgeColumns);
        const int32_t row = GetTornadoGroundRow(*world, column);
        Item* item = world->FindItemWithProperty(Prop_tornado);
        if (!item)
            return;
        auto* tornado = dynamic_cast<TornadoEntity*>(world->CreateItemEntity(item, CellPos{column, row}, nullptr, -1));
        if (!tornado)
            return;
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new InfoEvent(kTornadoEventKind, vec2i(column, row)));
    }

    Entity* SpawnDrop(World& world, int32_t resource, const vec2f& at) override
    {
        return world.SpawnDroppedResource(resource, at, -1);
    }
    Entity* FindDrop(const World& world, uint64_t id) const override
    {
        return id != 0 ? world.FindDroppedByGuid(id) : nullptr;
    }
    Entity* FindFreeDrop(const World& world, const std::function<bool(const vec2f& at)>& accept) const override
    {
        for (const Ref<DynamicEntity>& drop : world.GetDroppedEntities())
            if (drop && !drop->IsDestroyed() && !drop->IsCaptured() && !drop->IsFlying() &&
                drop->GetCollectState() == 0 && !drop->IsOnTable() && accept(drop->GetTransform()->GetPosition()))
                return drop.Get();
        return nullptr;
    }
    void SetDropCaptured(Entity& drop, bool captured) override
    {
        if (auto* entity = dynamic_cast<DynamicEntity*>(&drop))
            entity->SetCaptured(captured);
    }
    bool IsDropCaptured(const Entity& drop) const override
    {
        const auto* entity = dynamic_cast<const DynamicEntity*>(&drop);
        return entity && entity->IsCaptured();
    }
    void ThrowDrop(Entity& drop, const vec2f& velocity) override
    {
        if (auto* entity = dynamic_cast<DynamicEntity*>(&drop))
        {
            entity->SetCaptured(false);
            entity->SetLanded(false);
            entity->SetVelocity(velocity);
        }
    }

private:
    // A tornado starts at least this many columns inside the land.
    static constexpr int32_t kEdgeColumns = 20;
    static constexpr int32_t kTornadoEventKind = 44;
    // The level temperature that snows.
    static constexpr int32_t kColdTemperature = 0;
};

GameWeatherHost s_weatherHost;
const bool s_weatherHostInstalled = (IWeatherHost::Set(&s_weatherHost), true);

// The rain spell: a rain at the clicked cell's centre; refused while a shower is active.
const bool s_rainCastRegistered =
    (SpellCasts::Register(Prop_magic_rain,
                          [](World& world, const CellPos& cell, Item*) {
                              const auto size = static_cast<float>(world.GetCellSize());
                              const vec2f point((static_cast<float>(cell.x) + 0.5f) * size,
                                                (static_cast<float>(cell.y) + 0.5f) * size);
                              return Weather::Instance()->SummonRain(point);
                          }),
     true);
} // namespace
