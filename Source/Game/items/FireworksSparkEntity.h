// One burst of fireworks: a placed entity with a white light whose brightness follows the
// launcher's curve over the burst's life; it is finished when its life is over.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/DLight.h"

#include <vector>

class FireworksSparkEntity : public ItemEntity, public DLight
{
public:
    // A white light of range 1 and full strength, registered with the dynamic lighting.
    FireworksSparkEntity(float explodeDuration, std::vector<float> lightCurve);
    ~FireworksSparkEntity() override;

    // While the burst lives, the light's strength is the curve at the share of its life passed
    // (an empty curve keeps the strength it has); at the end of its life the burst is finished
    // and marked removed.
    void Update(float dt) override;
    void SetPosition(const vec2f& position) override;
    void SetPosition(float x, float y) override;

    float GetExplodeDuration() const { return m_explodeDuration; }
    float GetElapsed() const { return m_elapsed; }
    const std::vector<float>& GetLightCurve() const { return m_lightCurve; }

    vec2i GetCell(int32_t cellSize) const override;
    vec2f GetPosition(int32_t cellSize) const override;
    // Lit for as long as the burst lives.
    bool IsActive() const override { return !IsFinished(); }

private:
    float m_explodeDuration;
    float m_elapsed = 0.0f;
    std::vector<float> m_lightCurve;
};
