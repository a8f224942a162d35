// What the world's own files ask of the environment beside it: the water of the cells, the
// lightning flash the daylight shows, the fires of heated blocks, the creeping plants' tick, the
// tornadoes that shake the spine blocks and the world's growing trees. The environment installs
// itself here before the program's entry runs; the world reaches it only through this interface,
// so that it includes nothing of the environment.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class BlockInstance;
class IByteStream;
class Trees;
class World;

class IWorldEnvironment
{
public:
    // ---- Water: each as the function of the same name in environment/Water.h ----
    virtual bool IsLavaCell(const World& world, const CellPos& cell) const = 0;
    virtual int32_t GetWaterLevel(const World& world, const CellPos& cell) const = 0;
    virtual int32_t GetWaterDepthAt(const World& world, const CellPos& cell, int32_t limit) const = 0;
    virtual bool HasWater(const World& world, const CellPos& cell, int32_t fifths) const = 0;
    virtual vec2i PointToUnit(const World& world, const vec2f& point) const = 0;
    virtual int32_t GetUnitCounter(const World& world, const vec2i& unit) const = 0;
    virtual int32_t GetWaterBodyAt(const World& world, const CellPos& cell) const = 0;
    virtual void SetCellWater(World& world, const CellPos& cell, int32_t fifths) = 0;
    virtual void RaiseCellWater(World& world, const CellPos& cell) = 0;
    virtual void ActivateCell(World& world, const CellPos& cell) = 0;
    // Queues the unit just above the top of the water column that starts at the cell's lowest
    // unit (a drip that lands on what the cell holds).
    virtual void QueueUnitAboveColumn(World& world, const CellPos& cell) = 0;
    // A source that fills the cell one fifth a frame until count fifths were added.
    virtual void AddWaterSource(World& world, const CellPos& cell, int32_t count) = 0;
    // The world goes away or gets a new grid: its water simulation is dropped.
    virtual void ForgetWater(const World& world) = 0;

    // ---- Water surfaces ----
    // A new animated surface object (not saved) with its origin, size (world units), draw layer and
    // configuration file; with a ripper configuration it also carries a ripper of that file.
    virtual void MakeWaterSurface(const vec2f& origin, const vec2f& size, int32_t layer, const char* config,
                                  const char* ripperConfig) = 0;
    // Removes the surfaces MakeWaterSurface made (a world set up again replaces its sea).
    virtual void RemoveWaterSurfaces() = 0;

    // ---- Weather ----
    // True while a lightning flash lasts, with its brightness (0..1) now.
    virtual bool GetLightningFlash(float& brightness) const = 0;

    // ---- Fire ----
    // Sets the cell on fire (forced: also a block that does not burn by itself), or puts it out.
    virtual void StartFire(const vec2i& cell, bool forced) = 0;
    virtual void ExtinguishFire(const vec2i& cell) = 0;

    // ---- Creeping plants ----
    // The plants' tick with the seconds gathered since the last one; nothing while no plants
    // manager exists.
    virtual void UpdateCreepPlants(float elapsed) = 0;

    // ---- Tornadoes ----
    // The tornado nearest the cell: its cell, the seconds it has left and its size. False when
    // there is none.
    struct Tornado
    {
        vec2i cell;
        float lifetime = 0.0f;
        float size = 0.0f;
    };
    virtual bool FindNearestTornado(const vec2i& cell, Tornado& out) const = 0;

    // ---- Trees ----
    // New trees of the world (its services stage makes them): owner keeps them alive, and the
    // answer is the same object seen as Trees.
    virtual Trees* MakeTrees(World& world, Ref<ReferenceCount>& owner) = 0;
    // The trees' step of the world's frame update.
    virtual void UpdateTrees(Trees& trees, float dt) = 0;
    // The trees block of the world save (Trees::SaveState, Trees::LoadState); false when a write
    // or a read failed. A file without the block (withBlock false) reads nothing: the trees start
    // afresh with the level's tree kinds.
    virtual bool SaveTrees(const Trees& trees, IByteStream& stream) const = 0;
    virtual bool LoadTrees(Trees& trees, IByteStream& stream, bool withBlock) = 0;
    // A trunk cell was broken: the tree that holds the cell is forgotten (felled).
    virtual void RemoveTreeAt(Trees& trees, const CellPos& cell) = 0;
    // The world was emptied: its trees go too.
    virtual void ClearTrees(Trees& trees) = 0;

    // ---- Natural resources ----
    // The crystal and mushroom spawner: its timer set anew (a new block registry), and its frame
    // step (the registry's update runs it first).
    virtual void ResetResourceSpawner() = 0;
    virtual void UpdateResourceSpawner(float dt) = 0;

    // ---- Block instances ----
    // The environment's instance for a block type of one of its kinds (a "tree" trunk, a
    // "plant" crop, a "creep_plant"); null for any other property.
    virtual Ref<BlockInstance> MakeBlockInstance(World& world, int32_t property, const CellPos& cell,
                                                 int32_t blockIndex) = 0;

    static void Install(IWorldEnvironment* environment) { s_installed = environment; }
    // The installed environment; it is installed at program start, so that it is there whenever a
    // world exists.
    static IWorldEnvironment& Get() { return *s_installed; }
    static bool IsInstalled() { return s_installed != nullptr; }

protected:
    ~IWorldEnvironment() = default;

private:
    static inline IWorldEnvironment* s_installed = nullptr;
};
