// The environment as the world's own files reach it (world/IWorldEnvironment.h), installed at
// program start.
#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/world/IWorldEnvironment.h"

namespace
{
class WorldEnvironment final : public IWorldEnvironment
{
public:
    bool IsLavaCell(const World& world, const CellPos& cell) const override { return Water::IsLavaCell(world, cell); }
    int32_t GetWaterLevel(const World& world, const CellPos& cell) const override
    {
        return Water::GetWaterLevel(world, cell);
    }
    int32_t GetWaterDepthAt(const World& world, const CellPos& cell, int32_t limit) const override
    {
        return Water::GetWaterDepthAt(world, cell, limit);
    }
    bool HasWater(const World& world, const CellPos& cell, int32_t fifths) const override
    {
        return Water::HasWater(world, cell, fifths);
    }
    vec2i PointToUnit(const World& world, const vec2f& point) const override
    {
        return Water::PointToUnit(world, point);
    }
    int32_t GetUnitCounter(const World& world, const vec2i& unit) const override
    {
        return Water::GetUnitCounter(world, unit);
    }
    int32_t GetWaterBodyAt(const World& world, const CellPos& cell) const override
    {
        return Water::GetWaterBodyAt(world, cell);
    }
    void SetCellWater(World& world, const CellPos& cell, int32_t fifths) override
    {
        Water::SetCellWater(world, cell, fifths);
    }
    void RaiseCellWater(World& world, const CellPos& cell) override { Water::RaiseCellWater(world, cell); }
    void ActivateCell(World& world, const CellPos& cell) override { Water::ActivateCell(world, cell); }
    void ForgetWater(const World& world) override { Water::ForgetWorld(world); }

    bool GetLightningFlash(float& brightness) const override
    {
        if (!WeatherFlashFlag)
            return false;
        brightness = Weather::GetFlashBrightness();
        return true;
    }

    void StartFire(const vec2i& cell, bool spreading) override { FireManager::Instance()->StartFire(cell, spreading); }
    void ExtinguishFire(const vec2i& cell) override { FireManager::Instance()->Extinguish(cell); }

    void UpdateCreepPlants(float elapsed) override
    {
        if (CreepPlantsManager* plants = CreepPlantsManager::InstanceIfExists())
            plants->Update(elapsed);
    }

    bool FindNearestTornado(const vec2i& cell, Tornado& out) const override
    {
        const TornadoEntity* tornado = ::FindNearestTornado(cell);
        if (!tornado)
            return false;
        out = Tornado{tornado->GetCellPos(), tornado->lifetime, tornado->size};
        return true;
    }

    Trees* MakeTrees(World& world, Ref<ReferenceCount>& owner) override
    {
        Trees* trees = new Trees(&world);
        owner = Ref<ReferenceCount>(trees);
        return trees;
    }
    void UpdateTrees(Trees& trees, float dt) override { trees.Update(dt); }
};

WorldEnvironment s_worldEnvironment;
const bool s_worldEnvironmentInstalled = (IWorldEnvironment::Install(&s_worldEnvironment), true);
} // namespace
