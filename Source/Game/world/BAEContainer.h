// The world's block animation effects, by cell: added effects (announced to the peers of a
// network game), advanced every frame and asked for by the block drawing.
#pragma once

#include "Source/Game/world/BlocksAniEffect.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class World;

class BAEContainer : public ReferenceCount
{
public:
    using EffectList = std::vector<Ref<BlocksAniEffect>>;

    // An effect to announce to the peers while no second-layer client exists: queued for the
    // running game's batch of world changes, which sends and empties the queue.
    struct PendingEffect
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t kind = 0;
    };

    // The peers' message of a new effect: id, cell x, cell y, kind (int32 each after the id).
    static constexpr uint8_t kEffectMessage = 33;
    static constexpr size_t kEffectMessageSize = 13;

    // The cells shaking at once that the lists have room for from the start: one a digging dwarf
    // of a large colony.
    static constexpr size_t kSlotsRoom = 256;

    explicit BAEContainer(const World& world);

    // Announces the effect, stores the cell in it and appends it to the cell's list (made when the
    // cell has none). Nothing for a null effect.
    void AddEffect(const CellPos& cell, const Ref<BlocksAniEffect>& effect);
    // The cell's effects, or a shared empty list.
    const EffectList& GetEffectsAt(const CellPos& cell) const;
    // Drops the cell's list with every effect in it.
    void RemoveAt(const CellPos& cell);
    // Advances every effect; a cell whose list holds an effect that has ended loses the whole list.
    void Update(float dt);
    // Applies a peer's effect message (a shake of the received kind at the received cell) with the
    // send switch off; false, changing nothing, for a message of another id or size or with a
    // cell outside the grid.
    bool ApplyEffectMessage(const uint8_t* data, size_t size);

    // The effects waiting to be announced by the host's network layer, which empties the list.
    std::vector<PendingEffect>& GetEffectsToSend() { return m_effectsToSend; }
    size_t GetSlotCount() const { return m_slots.size(); }
    // The slot number of the cell; -1 when it has none.
    int32_t GetSlotOf(const CellPos& cell) const;

private:
    int32_t GridIndex(const CellPos& cell) const;
    void RemoveSlot(size_t slot);

    using SlotMap = std::map<int32_t, int32_t>;

    const World& m_world;
    // Grid index -> slot number; the slot numbers are dense.
    SlotMap m_slotByIndex;
    std::vector<EffectList> m_slots;
    // Every blow of a digging dwarf shakes its cell anew and the shake ends half a second later:
    // the map entries and the lists of ended slots are kept for the next cells.
    std::vector<SlotMap::node_type> m_keptEntries;
    std::vector<EffectList> m_keptLists;
    // The grid index of every slot.
    std::vector<int32_t> m_slotIndices;
    std::vector<PendingEffect> m_effectsToSend;
};
