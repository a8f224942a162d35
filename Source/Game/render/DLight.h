// A point light of the dynamic lighting: reach, strength and colour, and whether it reveals the
// hidden cells around it. Its kinds say where it is: fixed at a cell or following a point.
#pragma once

#include "core/Color3i.h"
#include "core/Vec2.h"

#include <cstdint>

class DLight
{
public:
    // With registerLight set the light appends itself to DynamicLighting.
    DLight(int32_t range, float intensity, const Color3i& colour, bool registerLight);
    // Removes the light from the registry.
    virtual ~DLight();
    DLight(const DLight&) = delete;
    DLight& operator=(const DLight&) = delete;

    // The light's cell for the world's cell size; (0, 0) here.
    virtual vec2i GetCell(int32_t cellSize) const;
    // The light's world position for the world's cell size. Every kind supplies it. A kind whose
    // position or activity changes by other ways than the setters here calls Changed(), so that
    // the registry's cached view of the lights stays true.
    virtual vec2f GetPosition(int32_t cellSize) const = 0;
    virtual bool IsActive() const { return true; }

    int32_t GetRange() const { return m_range; }
    void SetRange(int32_t range);
    float GetIntensity() const { return m_intensity; }
    void SetIntensity(float intensity);
    const Color3i& GetColour() const { return m_colour; }
    void SetColour(const Color3i& colour);
    bool IsExplore() const { return m_explore != 0; }
    void SetExplore(bool explore);

protected:
    // Tells the registry that a light changed.
    static void Changed();

private:
    // Reach in cells.
    int32_t m_range;
    // 1 = full strength.
    float m_intensity;
    Color3i m_colour;
    // When set, the light reveals hidden cells around it.
    uint8_t m_explore = 0;
};
