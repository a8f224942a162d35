// What the trees ask of the world and of the game above it: the trunk columns and block changes
// of the grid, the new block instances, the land outline, the rooms, the dwarves' jobs and the
// placed entities that keep a tree off a cell, the level's tree settings, the lights of lit trees
// and the dwarves near a tree. The running game
// installs the host before the program's entry runs; without one the trees keep their records
// and grow and spread nowhere.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Color3i.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class World;

class IVegetationHost
{
public:
    // World::GetColumnSpan: the rows of the column-shaped block at the cell; false when there is
    // none.
    virtual bool GetColumnSpan(const World& world, int32_t x, int32_t y, int32_t& top, int32_t& bottom) const = 0;
    // World::PlaceBlock (randomVariant chooses a tile variant) and World::SetFrontBlock.
    virtual void PlaceBlock(World& world, const CellPos& cell, int32_t blockIndex, bool randomVariant) = 0;
    virtual void SetFrontBlock(World& world, const CellPos& cell, int32_t blockIndex, bool randomVariant) = 0;
    // World::CrashBlock of whatever stands in the cell, by nobody, its drops thrown out.
    virtual void CrashBlock(World& world, const CellPos& cell) = 0;
    // Copies the front tile variant of one cell to another.
    virtual void CopyFrontVariant(World& world, const CellPos& from, const CellPos& to) = 0;
    // BlocksManager::OnBlockPlaced for a block about to be placed in the cell.
    virtual void OnBlockPlaced(World& world, const CellPos& cell, int32_t blockIndex) = 0;
    // World::FindBlockTypeIndex; -1 when no block type has the name.
    virtual int32_t FindBlockTypeIndex(const World& world, const std::string& name) const = 0;
    // The leftmost and rightmost land column of the row (LevelPrism::GetRowRange); (0, 0) when
    // the row has no land.
    virtual std::pair<int32_t, int32_t> GetRowRange(int32_t row) const = 0;
    // The cell of the colony's shop; (0, 0) when there is none.
    virtual CellPos GetShopCell(const World& world) const = 0;
    // Whether the cell lies in a room.
    virtual bool IsInRoom(const World& world, const CellPos& cell) const = 0;
    // Whether a dwarf job of type mask 2 lies at the cell.
    virtual bool HasDwarfJobAt(const CellPos& cell) const = 0;
    // Whether the player has an order at the cell: a job of the colony's job list there (a dig
    // mark, a build or replace order, any other order), or the cell's job, strike or hold mark.
    // Trees leave such cells alone, so that no order loses the block it was given for.
    virtual bool HasOrderAt(const World& world, const CellPos& cell) const = 0;
    // Whether a placed item entity other than a trap occupies the cell.
    virtual bool IsTakenByEntity(const World& world, const CellPos& cell) const = 0;
    // The level's "params/newTreeParam" (0 when absent) and its vegetation template's name.
    virtual float GetNewTreeParam() const = 0;
    virtual std::string GetVegetationTemplate() const = 0;
    // Whether the Halloween season is on.
    virtual bool IsHalloweenSeason() const = 0;
    // A static light at the cell's centre (the world's light list, its tree rebuilt), and the
    // removal of the light whose cell it is (the last record takes its slot).
    virtual void AddCellLight(World& world, const CellPos& cell, int32_t radius, const Color3i& colour,
                              float intensity) = 0;
    virtual void RemoveCellLight(World& world, const CellPos& cell) = 0;
    // The light the world shows at the cell (World::GetLightAtCell).
    virtual Color3i GetLightAtCell(World& world, const CellPos& cell, int32_t blockIndex) = 0;
    // Whether an active dwarf lies within the squared cell distance of the cell.
    virtual bool IsDwarfNear(const CellPos& cell, int64_t distanceSq) const = 0;
    // Writes the cell's extra-flags byte (the crop stage lives in its bits 5 to 7).
    virtual void SetCellExtraFlags(World& world, const CellPos& cell, uint8_t value) = 0;
    // Whether a placed item entity stands in the cell whose template has none of "magic",
    // "staging" and "ladder" (World::FindItemEntityAt).
    virtual bool HasForeignEntityAt(const World& world, const CellPos& cell) const = 0;
    // Draws the block type's picture for the cell's tile variant as a quad (Render::DrawQuadNowImage).
    virtual void DrawCellPicture(World& world, const CellPos& cell, int32_t blockIndex, float x, float y, float width,
                                 float height) = 0;

    // The level's creeping-plant settings ("params/plantsLevelCoef", "params/plantHarmlessDeep",
    // "params/plantHarmlessMaxPoints", "params/plantHarmlessSpawnTime").
    struct PlantSettings
    {
        float levelCoef = 10.0f;
        int32_t harmlessDeep = 3;
        int32_t harmlessMaxPoints = 5;
        int32_t harmlessSpawnTime = 100;
    };
    virtual PlantSettings GetPlantSettings() const = 0;
    // The dwarves whose path passes through the cell plan it again.
    virtual void RepathThroughCell(const CellPos& cell) = 0;
    // Whether an attackable object stands in the cell (the object quadtree's query of the cell).
    virtual bool HasAttackableAt(const World& world, const CellPos& cell) const = 0;
    // Whether the light at the cell's centre (dynamic plus static) is black.
    virtual bool IsDark(World& world, const CellPos& cell) const = 0;
    // Whether a boost point of the world lies at a squared distance below the given one.
    virtual bool IsNearBoost(World& world, const CellPos& cell, int64_t distanceSq) const = 0;

    // The level's crystal and mushroom settings ("params/crystalAndMushroomsTimer",
    // "params/crystalAndMushroomsDistance", "params/crystalAndMushroomsIterMax").
    struct ResourceSettings
    {
        int32_t timer = 30;
        int32_t distance = 5;
        int32_t iterMax = 20;
    };
    virtual ResourceSettings GetResourceSettings() const = 0;
    // The cells of the block instances whose block type has "cryst_mush_obj".
    virtual void CollectResourceCells(std::vector<CellPos>& out) const = 0;
    // Whether a placed item entity stands in the cell (World::FindItemEntityAt).
    virtual bool HasItemEntityAt(const World& world, const CellPos& cell) const = 0;
    // The prize manager's pumpkins placed so far; and its placement of one (in the Halloween
    // season, when the cell is not on screen: the "pumpkin" block is built and counted).
    virtual int32_t GetPumpkinCount() const = 0;
    virtual void SpawnPumpkin(World& world, const CellPos& cell) = 0;

    static void Set(IVegetationHost* host) { s_host = host; }
    // Null until the running game installs its host.
    static IVegetationHost* Get() { return s_host; }

protected:
    ~IVegetationHost() = default;

private:
    static inline IVegetationHost* s_host = nullptr;
};
