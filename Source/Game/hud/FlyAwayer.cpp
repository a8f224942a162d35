// The floating text's flight, fade and the places its text and icon are drawn at.
#include "Source/Game/hud/FlyAwayer.h"

#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "core/Utf8.h"

#include <algorithm>

// Adds a tweened offset to a start point to get the place of a fading text. The setters with a
// text or a start end in StartFlight, which adds the tweens once; Update then feeds time to
// m_motion, and the position and alpha getters read their values from it. Because the tweens hold
// only an offset, the start may move in mid-flight. The icon methods share m_imageSize, filled
// from the picture while it is 0.
FlyAwayer::~FlyAwayer() = default;

void FlyAwayer::StartFlight(bool up)
{
    m_gain = up;
    if (m_started)
        return;
    m_started = true;
    m_motion.AddAnimation(new AniSineOutMove(vec2f(0.0f, 0.0f), vec2f(0.0f, up ? -kTravel : kTravel), kTravelTime));
    m_motion.AddAnimation(new AniFadeOut(kFadeTime), kFadeDelay);
}

void FlyAwayer::SetText(const std::u16string& text, bool up)
{
    m_text = WideToUtf8(text);
    StartFlight(up);
}

void FlyAwayer::SetTextWithImage(const std::u16string& text, const std::string& imagePath, bool up)
{
    m_text = WideToUtf8(text);
    m_image = String(imagePath);
    m_icon = nullptr;
    StartFlight(up);
}

void FlyAwayer::SetStart(const vec2f& position, const String& image, bool rising, bool worldPoint)
{
    m_position = position;
    // An unchanged name keeps the picture already made, so a caller may repeat this every frame to
    // follow a dwarf.
    if (image != m_image)
    {
        m_image = image;
        m_icon = nullptr;
    }
    m_worldSpace = worldPoint;
    StartFlight(rising);
}

void FlyAwayer::Update(float dt)
{
    if (m_removal)
        return;
    if (m_motion.IsEmptied())
    {
        m_removal = true;
        return;
    }
    m_lifetime -= dt;
    m_age += dt;
    m_motion.UpdateAnimations(dt);
}

bool FlyAwayer::IsFinished() const { return m_removal || m_motion.IsEmptied() || (m_limited && m_lifetime <= 0.0f); }

float FlyAwayer::GetAlpha() const
{
    return std::clamp(static_cast<float>(m_motion.GetColor()->a) / 255.0f, 0.0f, 1.0f);
}

Color4i FlyAwayer::GetDrawColour() const
{
    const int32_t fade = std::clamp(m_motion.GetColor()->a, 0, 255);
    // Multiplying before the integer division keeps the fraction: alpha 128 at fade 127 gives
    // 16256 / 255 = 63.
    return Color4i(m_colour.r, m_colour.g, m_colour.b, m_colour.a * fade / 255);
}

vec2f FlyAwayer::GetScreenPosition(const vec2f& camera, float zoom) const
{
    const vec2f at = GetCurrentPosition();
    if (!m_worldSpace)
        return at;
    // The offset is scaled too, so at zoom 2 the 60 pixel flight covers 120 on the screen.
    return vec2f((camera.x + at.x) * zoom, (camera.y + at.y) * zoom);
}

qoMPImage* FlyAwayer::GetIcon()
{
    if (!m_icon && !m_image.empty())
        m_icon = qoMPImage::Create(m_image);
    return m_icon.Get();
}

namespace
{
vec2i IconPictureSize(qoMPImage* icon)
{
    if (!icon)
        return vec2i(0, 0);
    icon->Precache();
    return icon->GetSize();
}
} // namespace

vec2f FlyAwayer::GetIconCentre(const vec2f& screen, float textWidth, float lineHeight)
{
    if (m_imageSize == 0.0f)
    {
        const vec2i size = IconPictureSize(GetIcon());
        m_imageSize = static_cast<float>(std::max(size.x, size.y));
    }
    // With text width 100, line height 30 and image size 20, the centre lies 10 + 40 right and 6 +
    // 4 below.
    return vec2f(screen.x + m_imageSize * 0.5f + textWidth * kTextScale,
                 screen.y + lineHeight * kTextScale * 0.5f + 4.0f);
}

vec2f FlyAwayer::GetIconDrawSize(float zoom)
{
    const vec2i size = IconPictureSize(GetIcon());
    const int32_t shorter = std::min(size.x, size.y);
    if (shorter <= 0)
        return vec2f(0.0f, 0.0f);
    if (m_imageSize == 0.0f)
        m_imageSize = static_cast<float>(std::max(size.x, size.y));
    const float side = m_imageSize * (m_zoomImage ? zoom : 1.0f);
    // A 64x32 picture with image size 20 and no zoom gets factor 0.625 and is drawn 40x20.
    const float factor = side / static_cast<float>(shorter);
    return vec2f(static_cast<float>(size.x) * factor, static_cast<float>(size.y) * factor);
}
