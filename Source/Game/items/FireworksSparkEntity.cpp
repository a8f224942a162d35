// A burst of fireworks and its fading light.
#include "Source/Game/items/FireworksSparkEntity.h"

#include "core/CurveSample.h"

#include <utility>

// Ages one burst from creation to removal: Update adds up the time, samples the light curve at the
// share of life passed, and marks the entity finished and removed once the duration is reached.
FireworksSparkEntity::FireworksSparkEntity(float explodeDuration, std::vector<float> lightCurve)
    : DLight(1, 1.0f, Color3i(255, 255, 255), true),
      m_explodeDuration(explodeDuration),
      m_lightCurve(std::move(lightCurve))
{
}

FireworksSparkEntity::~FireworksSparkEntity() = default;

void FireworksSparkEntity::Update(float dt)
{
    if (IsFinished())
        return;
    PrecacheMedia();
    ItemEntity::Update(dt);
    if (m_elapsed < m_explodeDuration)
    {
        // Time is added before sampling, so with a duration of 2 and a dt of 0.5 the first sample
        // is at 0.25.
        m_elapsed += dt;
        // No curve leaves the light as bright as it was made.
        if (!m_lightCurve.empty())
            SetIntensity(CurveSample(m_lightCurve, m_elapsed / m_explodeDuration));
    }
    // Tested apart from the block above, so the update that reaches the end also finishes the
    // burst. A duration of 0 skips the division and finishes at once.
    if (m_elapsed >= m_explodeDuration)
    {
        m_finished = 1;
        MarkRemoved();
        Changed();
    }
}

void FireworksSparkEntity::SetPosition(const vec2f& position)
{
    ItemEntity::SetPosition(position);
    Changed();
}

void FireworksSparkEntity::SetPosition(float x, float y)
{
    ItemEntity::SetPosition(x, y);
    Changed();
}

vec2i FireworksSparkEntity::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    return GetCellPos();
}

vec2f FireworksSparkEntity::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    return GetTransform()->GetPosition();
}
