// The lightning bolt of the spark spell.
#include "Source/Game/render/SparkEffect.h"

#include "Tarnex/src/IEngine.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engQuad.h"

#include <algorithm>
#include <cmath>

// Draws a flickering bolt as one textured quad turned and stretched between two points. Update
// runs the life down and changes the frame; Draw lets BuildQuad work out corners and texture
// coordinates and draws nothing when that refuses. A picture that failed to load, or whose size is
// unknown, makes BuildQuad refuse.
SparkEffect::SparkEffect(float life) : m_life(life), m_frame(Random::Int(kFrameCount))
{
    if (IEngine* engine = engGetEngine())
    {
        m_image = engine->CreateImage(kPicture, 0);
        if (m_image != -1 && !engine->GetImageSize(m_image, &m_imageWidth, &m_imageHeight))
            m_imageWidth = m_imageHeight = 0;
    }
}

void SparkEffect::Update(float dt)
{
    m_life -= dt;
    if (m_life <= 0.0f)
        return;
    m_frameTime += dt;
    if (m_frameTime > kFrameSeconds)
    {
        // Surplus time is dropped, so one long update changes the frame only once.
        m_frameTime = 0.0f;
        m_frame = Random::Int(kFrameCount);
    }
}

bool SparkEffect::BuildQuad(const vec2f& from, const vec2f& to, float zoom, Quad& quad) const
{
    // The negated comparisons also turn away a life or zoom that is not a number.
    if (!(m_life > 0.0f) || m_image == -1 || m_imageHeight <= 0 || !(zoom > 0.0f))
        return false;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // Two equal ends give no direction (and a division by zero); nothing is drawn then.
    if (!(dist > 0.0f) || !std::isfinite(dist))
        return false;
    const float fw = static_cast<float>(m_imageWidth) / static_cast<float>(kFrameCount);
    // The bolt reaches past both ends in proportion to its length: 300 long with a picture 256
    // high gives about 11.7, before the zoom.
    const float overhang = dist / static_cast<float>(m_imageHeight) * 10.0f;
    const float length = dist / zoom;
    // The angle is measured from the downward y axis. acos gives only 0 to pi, so the sign comes
    // from the side on which the target lies.
    float angle = std::acos(std::clamp(dy / dist, -1.0f, 1.0f));
    if (to.x < from.x)
        angle = -angle;
    const float c = std::cos(angle), s = std::sin(angle);
    const float u0 = static_cast<float>(m_frame) * kFrameWidthU;
    const float u1 = u0 + kFrameWidthU;
    const vec2f local[4] = {{-fw / 2.0f, -overhang},
                            {fw / 2.0f, -overhang},
                            {fw / 2.0f, length + overhang},
                            {-fw / 2.0f, length + overhang}};
    quad.uvs = {vec2f(u0, 0.0f), vec2f(u1, 0.0f), vec2f(u1, 1.0f), vec2f(u0, 1.0f)};
    for (size_t i = 0; i < 4; ++i)
    {
        const float x = c * local[i].x + s * local[i].y;
        const float y = -s * local[i].x + c * local[i].y;
        // The length was divided by the zoom, so multiplying here makes the unextended bolt end
        // exactly at the target, while width and overhang grow with the zoom.
        quad.corners[i] = vec2f(from.x + x * zoom, from.y + y * zoom);
    }
    return true;
}

void SparkEffect::Draw(const vec2f& from, const vec2f& to, float zoom) const
{
    Quad quad;
    if (!BuildQuad(from, to, zoom, quad))
        return;
    engDraw* draw = engDraw::Instance();
    draw->SetColorRGBA(255, 255, 255, 255);
    draw->DrawQuad(engQuad(engVertex(quad.corners[0], quad.uvs[0]), engVertex(quad.corners[1], quad.uvs[1]),
                           engVertex(quad.corners[2], quad.uvs[2]), engVertex(quad.corners[3], quad.uvs[3]), m_image));
}
