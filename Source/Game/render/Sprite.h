// The game's reference-counted sprite: a framework sprite that tweens can move, turn and fade.
#pragma once

#include "Source/Game/render/AnimationContainer.h"
#include "core/ReferenceCount.h"
#include "framework/engSprite.h"

#include <cstdint>

class MaskSprite;

// Tweens act on the sprite itself: its colour, position and angle are the framework sprite's.
// Scale tweens drive the container's own scale; the sprite's drawing scale stays as it is set.
class Sprite : public ReferenceCount, public engSprite, public AnimationContainer
{
public:
    // An empty sprite: no image, white, scale 1.
    Sprite() = default;
    ~Sprite() override = default;

    // A new mask sprite with the images of source: its image by the same name and, for a mask
    // sprite, its mask image and mask colour. Null source: null.
    static MaskSprite* Create(const Sprite* source);

    // The image's size in pixels; (0, 0) without an image.
    virtual vec2i GetSize();
    // Draws the sprite unless its alpha is below 1. With zoom, the stored position is first
    // replaced by the position times the current zoom.
    virtual void Draw(bool zoom);

    // The engine handle of the image; -1 without an image or when it is not loaded.
    int32_t GetTextureHandle() const;
    // Uniform drawing scale = scale (times the current zoom with zoom).
    void SetZoomedScale(float scale, bool zoom);
    // With an image: uniform drawing scale = height (times the zoom) / the image's height.
    void SetHeightScale(int32_t height, bool zoom);
    // With a loaded image: uniform drawing scale = size (times the zoom) / the image's smaller side.
    void FitToSize(int32_t size, bool zoom);
    // With a loaded image: uniform drawing scale = size (times the zoom) / the image's larger side.
    void ScaleToFit(float size, bool zoom);

    // The framework's per-frame hook runs the tweens.
    void Update(float dt) override { UpdateAnimations(dt); }

    void SetColor(const Color4i& colour) override { engColoredItem::SetColor(colour); }
    const Color4i* GetColor() const override { return engColoredItem::GetColor(); }
    using engColoredItem::SetColor;
    void SetPosition(const vec2f& position) override { engSprite::SetPosition(position); }
    vec2f GetPosition() const override { return engSprite::GetPosition(); }
    void SetAngle(float degrees) override { engSprite::SetAngle(degrees); }
    float GetAngle() const override { return engSprite::GetAngle(); }
    // The container's scale (see the class comment); the drawing scale is engSprite::GetScale.
    using AnimationContainer::GetScale;
    using AnimationContainer::SetScale;
    using engSprite::SetScale;

protected:
    // The image's size when it is precached (it is precached first).
    vec2i ImageSize();
    // Draws through the framework sprite unless the alpha is below 1.
    void DrawImage();
};
