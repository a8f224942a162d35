// The world's effect spots: cells that show a looping particle effect of their kind while they are
// in view, each effect stopped as soon as its cell leaves the view, so that effects far off the
// screen cost nothing.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Frustum;

// A cell that shows a looping particle effect of its kind while it is in view.
struct WorldEffectSpot
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t kind = 0;
    // The index of the running effect in the effect registry; -1 while none runs.
    int32_t effect = -1;
    uint8_t active = 1;
};

// The spots of one world, read like a list of WorldEffectSpot. The effects run in the effect
// registry (Effecter); without one nothing starts.
class WorldEffectSpots
{
public:
    // The effect names of the kinds: 0 to 4 the five tree areas, any other the spell light.
    static const char* GetName(int32_t kind);

    // Appends an active spot; its index.
    size_t Add(const CellPos& cell, int32_t kind);
    // Switches a spot on or off; switching it off stops its running effect. Nothing for an index
    // outside the list.
    void SetActive(size_t index, bool active);
    // Stops every running effect and forgets the spots.
    void RemoveAll();
    // The grid pass's step: each active spot whose cell the frustum sees starts its effect (looping,
    // at the cell's centre, above the blocks and the entities, not dimmed by the light) unless it
    // runs; each whose cell it does not see stops it. Nothing without spots or an effect registry.
    void Show(const Frustum& frustum, int32_t cellSize);

    bool empty() const { return m_spots.empty(); }
    size_t size() const { return m_spots.size(); }
    const WorldEffectSpot& operator[](size_t index) const { return m_spots[index]; }

private:
    std::vector<WorldEffectSpot> m_spots;
};
