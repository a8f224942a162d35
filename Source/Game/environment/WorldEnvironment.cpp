// The environment as the world's own files reach it (world/IWorldEnvironment.h), installed at
// program start.
#include "Source/Game/environment/CreepPlant.h"
#include "Source/Game/environment/CreepPlantsManager.h"
#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/NaturalResourceSpawner.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/environment/TreeBlock.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/environment/WaterRipperBehaviour.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/environment/Wheat.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "core/PropertyEnum.h"

namespace
{
// Passes the world code's calls on to water, fire, weather, plants, trees and resource spawning,
// so that the world reaches them through one interface. The object keeps no state of its own:
// water calls go to static functions or to the Water object of the given world, trees come in as a
// parameter, and the rest goes to shared managers. Water surfaces are tied together by name alone,
// since the making call names what the removing call later looks up. MakeBlockInstance picks the
// class behind a block with behaviour. The single instance installs itself during static
// initialisation.
class WorldEnvironment final : public IWorldEnvironment
{
    static constexpr const char* kSeaSurfaceName = "sea_surface";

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
    void QueueUnitAboveColumn(World& world, const CellPos& cell) override
    {
        // The cell is turned into a water unit first, since the queue works in units. The unit
        // queued is the one just past the column's top: a top of (8, 20) queues (8, 21).
        const vec2i top = Water::ColumnTop(world, Water::CellToUnit(world, cell));
        Water::For(world).QueueUnit(vec2i(top.x, top.y + 1));
    }
    void AddWaterSource(World& world, const CellPos& cell, int32_t count) override
    {
        Water::For(world).AddSource(cell, count);
    }
    void ForgetWater(const World& world) override { Water::ForgetWorld(world); }

    void MakeWaterSurface(const vec2f& origin, const vec2f& size, int32_t layer, const char* config,
                          const char* ripperConfig) override
    {
        // A null config becomes an empty string, while a null ripperConfig means that the surface
        // gets no ripper behaviour at all.
        GameBehaviour* surface = GameObjectManager::Instance()->CreateObjectWithBehaviour(
            new DynamicWater(origin, size, std::string(), layer), String(config ? config : ""), false);
        if (!surface)
            return;
        // Named, so that the next world's set-up finds and replaces them.
        surface->GetOwner()->SetName(String(kSeaSurfaceName));
        if (ripperConfig)
            surface->GetOwner()->AddComponent(new WaterRipperBehaviour(), String(ripperConfig));
    }
    void RemoveWaterSurfaces() override
    {
        // Several surfaces can carry the name, so each match is destroyed. A manager that does not
        // exist yet is not created just to find nothing in it.
        if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
            for (GameObject* object : objects->FindByName(String(kSeaSurfaceName)))
                GameObject::Destroy(object);
    }

    bool GetLightningFlash(float& brightness) const override
    {
        // Without a flash the caller's brightness stays untouched, so it may be read only after a
        // true result.
        if (!WeatherFlashFlag)
            return false;
        brightness = Weather::GetFlashBrightness();
        return true;
    }

    void StartFire(const vec2i& cell, bool forced) override { FireManager::Instance()->StartFire(cell, forced); }
    void ExtinguishFire(const vec2i& cell) override { FireManager::Instance()->Extinguish(cell); }

    void UpdateCreepPlants(float elapsed) override
    {
        if (CreepPlantsManager* plants = CreepPlantsManager::InstanceIfExists())
            plants->Update(elapsed);
    }

    bool FindNearestTornado(const vec2i& cell, Tornado& out) const override
    {
        // The leading :: is needed: inside the class the plain name finds this method, which hides
        // the free function.
        const TornadoEntity* tornado = ::FindNearestTornado(cell);
        if (!tornado)
            return false;
        // The values are copied out, so the caller holds no pointer to the entity, which may end
        // at any time. When there is no tornado, out keeps its old content.
        out = Tornado{tornado->GetCellPos(), tornado->lifetime, tornado->size};
        return true;
    }

    Trees* MakeTrees(World& world, Ref<ReferenceCount>& owner) override
    {
        // The reference in owner is what keeps the trees alive. The returned pointer is only
        // borrowed and must not be used once the last reference is gone.
        Trees* trees = new Trees(&world);
        owner = Ref<ReferenceCount>(trees);
        return trees;
    }
    void UpdateTrees(Trees& trees, float dt) override { trees.Update(dt); }
    bool SaveTrees(const Trees& trees, IByteStream& stream) const override { return trees.SaveState(stream); }
    bool LoadTrees(Trees& trees, IByteStream& stream, bool withBlock) override
    {
        // Without a block nothing is read from the stream, so its position stays where it was. The
        // trees are emptied, their kinds are loaded and the call counts as a success.
        if (withBlock)
            return trees.LoadState(stream);
        trees.Clear();
        trees.LoadKinds();
        return true;
    }
    void RemoveTreeAt(Trees& trees, const CellPos& cell) override
    {
        // A cell without a tree is left alone, so the caller need not check first.
        if (const TreeRec* tree = trees.FindTreeAt(cell))
            trees.RemoveTree(*tree);
    }
    void ClearTrees(Trees& trees) override { trees.Clear(); }

    void ResetResourceSpawner() override { NaturalResourceSpawner::Reset(); }
    void UpdateResourceSpawner(float dt) override { NaturalResourceSpawner::Update(dt); }

    Ref<BlockInstance> MakeBlockInstance(World& world, int32_t property, const CellPos& cell,
                                         int32_t blockIndex) override
    {
        // The property decides the class, and one that is none of these three gives an empty
        // reference, which the caller must expect. Making a Wheat is more than an allocation: on a
        // cell without a stage its constructor writes stage 1 into the cell's extra flags.
        if (property == Prop_tree)
            return Ref<BlockInstance>(new TreeBlock(&world, cell, blockIndex));
        if (property == Prop_plant)
            return Ref<BlockInstance>(new Wheat(&world, cell, blockIndex));
        if (property == Prop_creep_plant)
            return Ref<BlockInstance>(new CreepPlant(&world, cell, blockIndex));
        return nullptr;
    }
};

WorldEnvironment s_worldEnvironment;
// The bool exists only so that its initialiser runs Install; the comma expression then yields
// true. It must stay below the instance, because objects of one source file are initialised in the
// order of their definitions.
const bool s_worldEnvironmentInstalled = (IWorldEnvironment::Install(&s_worldEnvironment), true);
} // namespace
