// A game sprite with a second image, the mask, drawn under the main image in a tint colour. Every
// layer of a frame animation is one.
#pragma once

#include "Source/Game/render/Sprite.h"
#include "core/Color3i.h"

#include <string>

class MaskSprite : public Sprite
{
public:
    MaskSprite() = default;

    // A new mask sprite whose image is loaded from file, with a mask sprite loaded from mask when
    // mask is not empty. Pictures that are not found leave their sprite without an image.
    static MaskSprite* Create(const std::string& file, const std::string& mask);

    // The main image's size, else the mask's, else (0, 0).
    vec2i GetSize() override;
    // The mask first, in the mask colour at the sprite's drawing scale and position, then the
    // main image as a plain sprite draws it.
    void Draw(bool zoom) override;

    // Replaces the mask by a new sprite loaded from path; the mask colour turns white again.
    void SetMask(const std::string& path);
    void SetMaskColor(int32_t red, int32_t green, int32_t blue) { m_maskColor = Color3i(red, green, blue); }
    const Color3i& GetMaskColor() const { return m_maskColor; }
    // The mask sprite; null when there is none.
    Sprite* GetMask() const { return m_mask.Get(); }

private:
    // Copies are made by Sprite::Create.
    friend class Sprite;

    Ref<Sprite> m_mask;
    Color3i m_maskColor{255, 255, 255};
};
