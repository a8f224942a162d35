// The block instances of the running world, keyed by grid index: their creation when a block is
// placed, removal when it goes, moves, attacks, the per-frame update and their drawing.
#pragma once

#include "Source/Game/world/BlockInstance.h"
#include "core/Singleton.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class BlockType;
class IEnemyBase;
class World;

class BlocksManager : public IInstance<BlocksManager>
{
public:
    // An attack on a block cell waiting to be sent to the peers by the network layer.
    struct PendingAttack
    {
        // The attacker's position; zeros without an attacker.
        std::array<uint32_t, 2> attacker{};
        std::array<int32_t, 2> zero{};
        int32_t cellX = 0;
        int32_t cellY = 0;
        std::array<uint32_t, 4> spare{};
    };

    // The peers' message that moves a block instance: id, old cell x, y, new cell x, y.
    static constexpr uint8_t kMoveMessage = 93;
    static constexpr size_t kMoveMessageSize = 17;

    // Makes the instance of a block kind that lives in a folder above the world (the bed).
    using KindMaker = Ref<BlockInstance> (*)(const CellPos& cell, int32_t blockType);
    // The buildings install the bed's maker at program start; until then a bed is a plain
    // instance with kind byte 1.
    static void SetBedMaker(KindMaker maker) { s_bedMaker = maker; }
    // The buildings install the rail's maker likewise; until then a rail is a plain instance.
    static void SetRailMaker(KindMaker maker) { s_railMaker = maker; }
    // Makes a kind that needs the world it lives in (the pyramid trap).
    using WorldKindMaker = Ref<BlockInstance> (*)(World* world, const CellPos& cell, int32_t blockType);
    // Combat installs the pyramid trap's maker at program start; until then a trap is a plain
    // instance.
    static void SetPyramidTrapMaker(WorldKindMaker maker) { s_pyramidTrapMaker = maker; }
    // The species install the predator plant's maker at program start; until then a predator
    // plant is a plain instance.
    static void SetPredatorPlantMaker(WorldKindMaker maker) { s_predatorPlantMaker = maker; }
    // The items install the farm's maker at program start; until then a farm is a plain instance.
    static void SetFarmMaker(KindMaker maker) { s_farmMaker = maker; }

    // Takes the current world; also starts a new creeping-plants manager.
    BlocksManager();
    ~BlocksManager() override;
    BlocksManager(const BlocksManager&) = delete;
    BlocksManager& operator=(const BlocksManager&) = delete;

    // Creates and registers the instance a newly placed block needs. Nothing when the cell has an
    // instance already or another instance claims it; fromNetwork marks the replay of a peer's
    // change, which is not reported back.
    void OnBlockPlaced(const CellPos& cell, int32_t typeIndex, bool fromNetwork);
    // The instance kind for the type's properties (first match of the factory's order); null for
    // a null type or one without an instance property.
    Ref<BlockInstance> CreateInstance(const BlockType* type, const CellPos& cell) const;
    // The cell's own instance, or an empty reference.
    const Ref<BlockInstance>& GetInstanceAt(const CellPos& cell) const;
    // Unless quiet, the first instance claiming the cell is asked whether its block may go; a no
    // keeps everything and returns false. Otherwise the cell's own instance (if any) is dropped
    // and the result is true.
    bool RemoveInstance(const CellPos& cell, bool quiet);
    // The same name as the other subsystems call it.
    bool OnBlockRemoved(const CellPos& cell, bool quiet) { return RemoveInstance(cell, quiet); }
    // For a replaced front block: only a replaceable instance of the cell's own is removed (as
    // RemoveInstance); false otherwise.
    bool TryReplaceInstance(const CellPos& cell, bool quiet);
    // Moves the instance of one cell to another (replacing any there); announced to the peers by
    // a running server.
    void MoveInstance(const CellPos& from, const CellPos& to);
    // Applies a peer's move message; false (nothing changes) for a message of another id or size
    // or with a cell outside the grid.
    bool ApplyMoveMessage(const uint8_t* data, size_t size);
    // Forwards an attack on the cell to the instance that claims it; the attacker may be null.
    void OnAttack(IEnemyBase* attacker, const CellPos& cell);
    // Appends the cell (or the instance) of every instance whose block type has the property.
    void CollectCellsWithProperty(int32_t bit, std::vector<CellPos>& out) const;
    void CollectInstancesWithProperty(int32_t bit, std::vector<Ref<BlockInstance>>& out) const;
    // Draws the instances on cells that are not hidden, in list order.
    void DrawInstances(float x, float y, int32_t pass);
    void DrawInstancesOnTop();
    // Once a frame with the game-speed-scaled frame time: every instance's update, the tick about
    // once a second, and the removal of dead instances.
    void Update(float dt);

    // Stores an instance made outside the factory under its own cell, replacing one there.
    void Register(const Ref<BlockInstance>& instance)
    {
        if (instance)
            Store(instance->GetCell(), instance);
    }
    // The instances in creation order.
    const std::vector<Ref<BlockInstance>>& GetInstances() const { return m_instances; }
    size_t GetInstanceCount() const { return m_instances.size(); }
    float GetTickAccumulator() const { return m_tickAccumulator; }
    // The attacks the network layer sends and then empties.
    std::vector<PendingAttack>& GetPendingAttacks() { return m_pendingAttacks; }
    // Whether the manager is being torn down with its world: the instances' destructors then
    // leave the other managers alone.
    bool IsDestroying() const { return m_destroying != 0; }

private:
    int32_t GridIndex(const CellPos& cell) const;
    // Drops the list entry at the position and renumbers the map.
    void RemoveAtPosition(size_t position);
    void Store(const CellPos& cell, const Ref<BlockInstance>& instance);

    // Grid index -> position in m_instances.
    std::map<int32_t, int32_t> m_cellMap;
    std::vector<Ref<BlockInstance>> m_instances;
    Ref<BlockInstance> m_nullInstance;
    std::vector<PendingAttack> m_pendingAttacks;
    World* m_world = nullptr;
    float m_tickAccumulator = 0.0f;
    uint8_t m_destroying = 0;
    static inline KindMaker s_bedMaker = nullptr;
    static inline KindMaker s_railMaker = nullptr;
    static inline WorldKindMaker s_predatorPlantMaker = nullptr;
    static inline WorldKindMaker s_pyramidTrapMaker = nullptr;
    static inline KindMaker s_farmMaker = nullptr;
};
