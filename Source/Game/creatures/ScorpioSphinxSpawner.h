// The level's sphinx spawner: called by the scorpion temple, it finds a flat, dry, empty stretch
// of sand on the surface far enough from the colony's warehouse, levels it with sand, places the
// altar there with the sphinx boss on it and scrolls the camera to it.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class ScorpioSphinxSpawner : public TaskBehaviour
{
public:
    // What the spawner asks of the folders above it; the game installs them.
    struct Services
    {
        // Moves the object, when it is a dwarf, to the warehouse cell and drops its task.
        void (*sendDwarfToWarehouse)(GameObject* object, const CellPos& warehouse) = nullptr;
        // Scrolls the camera to the cell, even when it is in view.
        void (*scrollCameraToCell)(const CellPos& cell) = nullptr;
    };
    static Services& GetServices();

    static constexpr int32_t kDefaultWarehouseDistance = 20;
    // The margin from the coast, the stretch's step and length, and the rows above the horizon.
    static constexpr int32_t kCoastMargin = 5;
    static constexpr int32_t kMaxStep = 3;
    static constexpr int32_t kRunLength = 5;
    static constexpr int32_t kRowsAboveHorizon = 10;
    // Columns levelled on either side of the place.
    static constexpr int32_t kLevelReach = 3;
    // Item entities and buildings, and what the levelling moves away.
    static constexpr uint32_t kEntityMask = 2;
    static constexpr uint32_t kDwarfMask = 32;
    static constexpr float kCameraDelay = 1.0f;

    // The warehouse distance from "distance_to_warehouse" (absent: 0).
    void Awake() override;

    // The surface cell at the middle of the first stretch of run qualifying columns between first
    // and last whose rows differ by at most step and lie at most rows above the horizon; (0, 0)
    // when there is none.
    CellPos FindSpawnPlace(int32_t first, int32_t last, int32_t step, int32_t run, int32_t rows) const;
    // Finds the place, levels it, places the altar with the boss and shows it; nothing without a
    // place.
    void Spawn();

    bool IsSpawned() const { return m_spawned != 0; }
    int32_t GetWarehouseDistance() const { return m_warehouseDistance; }
    void SetWarehouseDistance(int32_t cells) { m_warehouseDistance = cells; }

    // The spawned byte alone.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    uint8_t m_spawned = 0;
    int32_t m_warehouseDistance = kDefaultWarehouseDistance;
};
