// A flickering lightning bolt stretched between two screen points for a limited time: one quad cut
// from a strip of seven lightning frames, a random frame every 0.04 seconds.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>

class SparkEffect : public ReferenceCount
{
public:
    static constexpr int32_t kFrameCount = 7;
    static constexpr float kFrameWidthU = 0.14285715f;
    static constexpr float kFrameSeconds = 0.04f;
    static constexpr const char16_t* kPicture = u"gfx/particles/lightining";

    // Loads the strip through the engine (the handle is not released: the engine keeps its
    // pictures) and starts on a random frame.
    explicit SparkEffect(float life);

    // Counts the life down; while it lasts, a new random frame once more than 0.04 s have
    // gathered.
    void Update(float dt);
    // While alive and loaded, draws the bolt from from to to (screen points already scaled by
    // the zoom). A bolt whose two ends are the same point has no direction and is not drawn.
    void Draw(const vec2f& from, const vec2f& to, float zoom) const;

    // The four corners (top-left, top-right, bottom-right, bottom-left of the frame) on the
    // screen and their texture coordinates; false when nothing is to be drawn.
    struct Quad
    {
        std::array<vec2f, 4> corners;
        std::array<vec2f, 4> uvs;
    };
    bool BuildQuad(const vec2f& from, const vec2f& to, float zoom, Quad& quad) const;

    float GetLife() const { return m_life; }
    int32_t GetFrame() const { return m_frame; }
    int32_t GetImage() const { return m_image; }
    vec2i GetImageSize() const { return {m_imageWidth, m_imageHeight}; }

private:
    int32_t m_image = -1;
    float m_life;
    int32_t m_frame;
    float m_frameTime = 0.0f;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
};
