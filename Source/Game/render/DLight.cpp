// The point light's registration and the setters that keep the registry's view up to date.
#include "Source/Game/render/DLight.h"

#include "Source/Game/render/DynamicLighting.h"

// Keeps a light's values and reports every change of them to DynamicLighting, so that what the
// registry has cached is not used when out of date. Registration is optional, but each setter
// reports whether or not the light is registered.
DLight::DLight(int32_t range, float intensity, const Color3i& colour, bool registerLight)
    : m_range(range), m_intensity(intensity), m_colour(colour)
{
    if (registerLight)
        DynamicLighting::Instance()->Add(this);
}

DLight::~DLight()
{
    // The registry may already be gone when a light is destroyed, and then there is nothing to
    // remove it from.
    if (DynamicLighting* lighting = DynamicLighting::InstanceIfExists())
        lighting->Remove(this);
}

vec2i DLight::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    return vec2i(0, 0);
}

void DLight::Changed() { DynamicLighting::MarkChanged(); }

void DLight::SetRange(int32_t range)
{
    m_range = range;
    Changed();
}

void DLight::SetIntensity(float intensity)
{
    m_intensity = intensity;
    Changed();
}

void DLight::SetColour(const Color3i& colour)
{
    m_colour = colour;
    Changed();
}

void DLight::SetExplore(bool explore)
{
    m_explore = explore ? 1 : 0;
    Changed();
}
