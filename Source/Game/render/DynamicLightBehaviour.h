// Gives a game object a point light from its data: a light that follows the object's position,
// on while the object is active.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include <array>
#include <cstdint>
#include <memory>

class DLightPos;

class DynamicLightBehaviour : public GameBehaviour
{
public:
    DynamicLightBehaviour();
    ~DynamicLightBehaviour() override;

    // Reads the parameters, then the configuration is in force.
    void Awake() override;
    // Makes the light at (0, 0), registered, its colour converted to 0..255 per channel, on while
    // the object is active in its hierarchy.
    void Start() override;
    // Moves the light to the object's world position and copies the object's activity, the radius,
    // the intensity and the explore switch into it (the colour stays as started).
    void Update(float dt) override;
    // Deletes the light, which leaves the registry.
    void OnDestroy() override;

    // From the parameters: "radius" as an integer and "intensity" as a float (0 or missing keeps
    // the current value); "color" split at "|" into at least three floats (an unreadable part is
    // 0; fewer than three parts keep the colour); "explore" true only for exactly "true", false
    // for any other text, unchanged when missing.
    void LoadParameters();
    // Deletes the light and forgets it.
    void ReleaseLight();

    int32_t GetRadius() const { return m_radius; }
    float GetIntensity() const { return m_intensity; }
    // Red, green, blue, 0..1.
    const std::array<float, 3>& GetColour() const { return m_colour; }
    bool IsExplore() const { return m_explore; }
    DLightPos* GetLight() const { return m_light.get(); }

private:
    int32_t m_radius = 3;
    float m_intensity = 1.0f;
    std::array<float, 3> m_colour{1.0f, 1.0f, 1.0f};
    bool m_explore = false;
    std::unique_ptr<DLightPos> m_light;
};
