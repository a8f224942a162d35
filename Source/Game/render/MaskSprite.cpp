// Mask sprites: a main image drawn over a tinted mask image.
#include "Source/Game/render/MaskSprite.h"

#include "Source/Game/render/Scale.h"

MaskSprite* MaskSprite::Create(const std::string& file, const std::string& mask)
{
    // An empty mask name leaves m_mask null, which GetSize and Draw test before they use it.
    auto* sprite = new MaskSprite();
    sprite->SetImage(file);
    if (!mask.empty())
    {
        sprite->m_mask = new Sprite();
        sprite->m_mask->SetImage(mask);
    }
    return sprite;
}

vec2i MaskSprite::GetSize()
{
    const vec2i size = ImageSize();
    if (!size.IsZero())
        return size;
    return m_mask ? m_mask->GetSize() : vec2i(0, 0);
}

void MaskSprite::Draw(bool zoom)
{
    // The zoomed position is written back to the sprite, so that the mask below and DrawImage both
    // start from it.
    if (zoom)
        engSprite::m_position = engSprite::m_position * Scale::GetZoom();
    if (m_mask)
    {
        m_mask->SetColor(Color4i(m_maskColor.r, m_maskColor.g, m_maskColor.b, 255));
        m_mask->engSprite::SetScale(engSprite::m_scale);
        m_mask->SetPosition(engSprite::m_position);
        // The position handed over is zoomed already, hence false here.
        m_mask->Draw(false);
    }
    Precache();
    DrawImage();
}

void MaskSprite::SetMask(const std::string& path)
{
    m_mask = new Sprite();
    m_mask->SetImage(path);
    // The tint starts over, so SetMaskColor has to follow SetMask, not precede it.
    m_maskColor = Color3i(255, 255, 255);
}
