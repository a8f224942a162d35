// The registry of the point lights: the colour that they give a point is the clamped sum of the
// active lights in range, starting from black. Lights reveal the hidden cells around them when
// they explore. The world's light queries ask it many times a frame, so it keeps, for each patch
// of one cell row by eight cell columns, the lights that can reach the patch, rebuilt only after a
// light changed.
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

    // A drawing pass over the world, in which its cells are only ever revealed, never hidden
    // again: an exploring light whose cells were all found explored is not asked again until the
    // pass ends.
    void BeginPass(const ILightWorld& world);
    void EndPass() { m_passWorld = nullptr; }

private:
    // A light as the patches see it, taken when they are built.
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
        // The pass in which the light's cells were found explored.
        uint32_t exploredPass = 0;
    };

    // The full sum over the given entries, in order.
    Color3i Sum(ILightWorld& world, const vec2f& point, const uint32_t* first, const uint32_t* last);
    // Rebuilds the entries and the patches when a light changed or the cell size differs.
    void Refresh(int32_t cellSize)
    {
        if (m_builtGeneration != s_generation || m_builtCellSize != cellSize)
            Rebuild(cellSize);
    }
    void Rebuild(int32_t cellSize);

    static inline uint64_t s_generation = 1;

    std::vector<DLight*> m_lights;

    // The patch view: entries of the active lights in list order; for each patch (row r covers
    // the world units r x cell size to (r + 1) x cell size, column k the units k x 8 x cell size
    // to (k + 1) x 8 x cell size, both widened by one unit), the indices of the entries that can
    // reach it, in list order: m_patchEntries[m_patchStart[i] .. m_patchStart[i + 1]).
    uint64_t m_builtGeneration = 0;
    int32_t m_builtCellSize = 0;
    std::vector<Entry> m_entries;
    int64_t m_firstRow = 0, m_firstColumn = 0, m_rows = 0, m_columns = 0;
    float m_inverseRow = 0.0f, m_inverseColumn = 0.0f;
    std::vector<uint32_t> m_patchStart;
    std::vector<uint32_t> m_patchEntries;
    // Every entry in order, for points off the patches and for lights spread too wide to patch.
    std::vector<uint32_t> m_allEntries;
    bool m_patched = false;
    const ILightWorld* m_passWorld = nullptr;
    uint32_t m_pass = 0;
};
