// Game sprites: copies by image name, drawing with the zoom, and the scale helpers.
#include "Source/Game/render/Sprite.h"

#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/Scale.h"
#include "framework/engImage.h"

#include <algorithm>

// Copies sprites by picture path, draws them with or without the zoom, and turns wanted sizes into
// a uniform scale. Draw and ImageSize call Precache before they use the picture, and the fitting
// helpers divide the wanted length by a side taken from ImageSize. Create returns a new
// MaskSprite, with a mask of its own if the source has one with an image, and the caller owns it.
MaskSprite* Sprite::Create(const Sprite* source)
{
    if (!source)
        return nullptr;
    auto* copy = new MaskSprite();
    const auto* maskSource = dynamic_cast<const MaskSprite*>(source);
    if (maskSource && maskSource->m_mask && maskSource->m_mask->GetImage())
    {
        copy->m_mask = new Sprite();
        copy->m_mask->SetImage(maskSource->m_mask->GetImage()->GetPath());
    }
    if (source->GetImage())
    {
        copy->SetImage(source->GetImage()->GetPath());
        if (maskSource)
            copy->m_maskColor = maskSource->m_maskColor;
    }
    return copy;
}

vec2i Sprite::ImageSize()
{
    Precache();
    return engSprite::GetSize();
}

vec2i Sprite::GetSize() { return ImageSize(); }

void Sprite::Draw(bool zoom)
{
    Precache();
    if (zoom)
        engSprite::m_position = engSprite::m_position * Scale::GetZoom();
    DrawImage();
}

void Sprite::DrawImage()
{
    if (engColoredItem::m_color.a < 1)
        return;
    engSprite::Draw();
}

// Does not precache: -1 means no picture or one not loaded yet.
int32_t Sprite::GetTextureHandle() const { return m_image && m_image->IsLoaded() ? m_image->GetHandle() : -1; }

void Sprite::SetZoomedScale(float scale, bool zoom) { SetUniformScale(zoom ? scale * Scale::GetZoom() : scale); }

void Sprite::SetHeightScale(int32_t height, bool zoom)
{
    const vec2i size = ImageSize();
    // Without a height the scale stays as it was, which also avoids dividing by zero.
    if (size.y <= 0)
        return;
    const float wanted = zoom ? static_cast<float>(height) * Scale::GetZoom() : static_cast<float>(height);
    SetUniformScale(wanted / static_cast<float>(size.y));
}

void Sprite::ScaleToFit(float size, bool zoom)
{
    const vec2i image = ImageSize();
    // The longer side sets the scale, so the whole picture fits: 200 x 100 with size 50 becomes 50
    // x 25.
    const int32_t side = std::max(image.x, image.y);
    if (side <= 0)
        return;
    const float wanted = zoom ? size * Scale::GetZoom() : size;
    SetUniformScale(wanted / static_cast<float>(side));
}

void Sprite::FitToSize(int32_t size, bool zoom)
{
    const vec2i image = ImageSize();
    // The shorter side sets the scale, so the picture covers the square: 200 x 100 with size 50
    // becomes 100 x 50.
    const int32_t side = std::min(image.x, image.y);
    if (side <= 0)
        return;
    const float wanted = zoom ? static_cast<float>(size) * Scale::GetZoom() : static_cast<float>(size);
    SetUniformScale(wanted / static_cast<float>(side));
}
