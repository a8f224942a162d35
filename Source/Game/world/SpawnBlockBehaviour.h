// Keeps a block (or a block-like placed entity) in one cell next to its object: one is placed at
// start and, whenever the cell is empty again, another after a random delay. The object is
// anchored on the block of its own cell; when that block changes or goes, the spawned block is
// broken and the behaviour or its whole object goes, as configured.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class World;

class SpawnBlockBehaviour : public TaskBehaviour
{
public:
    // What goes when the anchor goes (and after a spawn-once start).
    static constexpr int32_t kDestroyNone = 0;
    static constexpr int32_t kDestroyBehaviour = 1;
    static constexpr int32_t kDestroyObject = 2;
    // The empty-cell check runs this often.
    static constexpr int32_t kCheckPeriodMs = 1000;

    // Reads "offset", "spawn", "period", "spawn_once" and "destroy", and notes the anchor block.
    void Awake() override;
    // The first spawn (unless read from a save), then the destroy mode for a spawn-once spawner,
    // else the check task every second.
    void Start() override;
    // The scheduled tasks; then, when the anchor block changed or went, breaks a spawned block
    // in the target cell and applies the destroy mode.
    void Update(float dt) override;
    // Marks the behaviour as read from a save: its start places nothing.
    bool LoadState(IByteStream& stream) override;

    // Places one of the names at the target cell: an entity for a type naming an item template,
    // else the block with its instance. Nothing for an empty list or an unknown name.
    void Spawn();

    const vec2i& GetOffset() const { return m_offset; }
    const vec2f& GetPeriod() const { return m_period; }
    const std::vector<String>& GetSpawnNames() const { return m_spawnNames; }
    int32_t GetDestroyMode() const { return m_destroyMode; }
    int32_t GetAnchorBlock() const { return m_anchorBlock; }
    bool IsSpawnOnce() const { return m_spawnOnce; }
    bool IsSpawnPending() const { return m_spawnPending; }
    bool IsRestored() const { return m_restored; }

private:
    World* GetWorld() const;
    // The object's cell plus the offset; false without a world or outside the grid.
    bool TargetCell(CellPos& out) const;
    // The front block of the object's own cell; -1 without a world or outside.
    int32_t OwnCellBlock() const;
    void ApplyDestroyMode();
    void Check();

    vec2i m_offset;
    vec2f m_period;
    std::vector<String> m_spawnNames;
    int32_t m_destroyMode = kDestroyObject;
    int32_t m_anchorBlock = -1;
    bool m_spawnOnce = false;
    bool m_spawnPending = false;
    bool m_restored = false;
};
