// The registry of the point lights: the colour that they give a point is the clamped sum of the
// active lights in range, starting from black. Lights reveal the hidden cells around them when
// they explore. The world's light queries ask it many times a frame, so it keeps, per band of one
// cell row, the lights that can reach the band, rebuilt only after a light changed.
#pragma once

#include "core/Color3i.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class DLight;
class ILightWorld;

class DynamicLighting : public IInstance<DynamicLighting>
{
public:
    DynamicLighting() = default;
    // Empties the list; the lights stay with their owners.
    ~DynamicLighting() override;

    // The lights in range of the point, summed in list order: each adds colour x weight / 255 with
    // weight = trunc(f - f x d2 / R), f = intensity x 200, R = (cell size x range)^2, d2 the
    // squared distance; a light counts only while d2 < R. An exploring light in range first
    // reveals the cells within its range when its cell or one of the four cells at its range
    // straight left, right, above or below is hidden. Stops at white.
    Color3i ColorAt(ILightWorld& world, const vec2f& point);

    // Appends a light (not owned).
    void Add(DLight* light);
    // Takes the light out, putting the last light in its place; nothing when it is not there.
    void Remove(DLight* light);
    const std::vector<DLight*>& GetLights() const { return m_lights; }

    // Called whenever a light is added, removed, moved or changed.
    static void MarkChanged() { ++s_generation; }

private:
    // A light as the bands see it, taken when they are built.
    struct Entry
    {
        float x, y;
        // (cell size x range)^2, an integer compared as a float.
        float reach;
        // intensity x 200.
        float strength;
        Color3i colour;
        int32_t range;
        vec2i cell;
        bool explore;
    };

    // The full sum over the given entries, in order.
    Color3i Sum(ILightWorld& world, const vec2f& point, const uint32_t* first, const uint32_t* last);
    // Rebuilds the entries and the bands when a light changed or the cell size differs.
    void Refresh(int32_t cellSize);

    static inline uint64_t s_generation = 1;

    std::vector<DLight*> m_lights;

    // The band view: entries of the active lights in list order; for each band of rows (band b
    // covers the world rows b x cell size to (b + 1) x cell size, widened by one unit), the
    // indices of the entries that can reach it, in list order.
    uint64_t m_builtGeneration = 0;
    int32_t m_builtCellSize = 0;
    std::vector<Entry> m_entries;
    int64_t m_firstBand = 0;
    std::vector<uint32_t> m_bandStart;
    std::vector<uint32_t> m_bandEntries;
    // Every entry in order, for points outside the bands' span and for spans too wide to band.
    std::vector<uint32_t> m_allEntries;
    bool m_banded = false;
};
