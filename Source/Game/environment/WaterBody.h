// A connected mass of block water found by a breadth-first search from one unit: its surface units
// (open above), its capped units (under a blocked cell) and all its units. It lives within one call
// of the flow and rises or sinks as a whole by marking its surface cells.
#pragma once

#include "Source/Game/environment/Water.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class WaterBody
{
public:
    explicit WaterBody(Water& owner) : m_owner(&owner) {}

    // Shrinks an uneven body to its lowest open surface.
    void TrimToLowestSurface();
    // Marks up to n surface cells falling; when every surface cell carries the mark, the surface
    // layer is removed. Answers the number marked.
    int32_t Lower(int32_t n);
    // Clears the surface layer and the capped units above the new top.
    void LowerSurface();
    // Marks up to n surface cells rising and spreads over the rim where a top unit finds a target;
    // raises the whole surface when no mark is left to place and nothing spread.
    int32_t Raise(int32_t n);

    vec2i start;
    std::vector<vec2i> cappedUnits;
    std::vector<vec2i> surfaceUnits;
    std::vector<vec2i> units;
    int32_t minColumn = 99999;
    int32_t maxColumn = 0;
    int32_t top = 0;
    int32_t lowest = 99999;

private:
    Water* m_owner;
};

// A body of the owner's pool for the length of one scope: the flow holds at most a few at once
// (a body that rises, and the column it then drains), and reusing them keeps a step from allocating.
struct Water::BodyLease
{
    explicit BodyLease(Water& water) : m_water(water)
    {
        if (m_water.m_bodiesInUse == m_water.m_bodies.size())
            m_water.m_bodies.push_back(std::make_unique<WaterBody>(water));
        m_body = m_water.m_bodies[m_water.m_bodiesInUse++].get();
    }
    ~BodyLease() { --m_water.m_bodiesInUse; }
    BodyLease(const BodyLease&) = delete;
    BodyLease& operator=(const BodyLease&) = delete;
    WaterBody& Get() { return *m_body; }

private:
    Water& m_water;
    WaterBody* m_body = nullptr;
};
