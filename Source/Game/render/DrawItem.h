// One queued draw of a draw layer: a quad (textured or plain), a particle emitter or a Drawer.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class Drawer;
class engParticleEmitterRef;

struct DrawItem
{
    // User-provided, so that a new item is not zero-filled before the defaults below are set (a
    // frame pushes tens of thousands).
    DrawItem() noexcept {}

    // Top-left corner and size, in view units (world units shifted by the camera offset) when
    // zoom is set, else in screen pixels.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Flips the texture horizontally (an emitter is mirrored as a whole).
    bool mirror = false;
    // Engine image handle; -1 draws a plain coloured quad.
    int32_t texture = -1;
    // Position and size are multiplied by the current zoom when drawn.
    bool zoom = true;
    // Degrees about the quad's centre.
    float rotation = 0.0f;
    // Drawn instead of a quad when set; not owned.
    engParticleEmitterRef* emitter = nullptr;
    // Drawn instead of a quad or an emitter when set; owned by the layer.
    Drawer* drawer = nullptr;
    // x, y, width, height in screen pixels; all zero: no clipping.
    int32_t clip[4] = {0, 0, 0, 0};
    // The corner colours come from the world's light when drawn.
    bool lit = false;
    // Scale of an emitter.
    float scale = 1.0f;
    // Texture coordinates of the shown region; both (0, 0): the whole texture.
    vec2f regionStart;
    vec2f regionEnd;
    // Top-left, top-right, bottom-right, bottom-left, each 0xAARRGGBB.
    uint32_t colors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    bool HasClip() const { return (clip[0] | clip[1] | clip[2] | clip[3]) != 0; }
    // Both corners (0, 0) (-0 counts as 0) mean the whole texture. Tested without branches: it is
    // asked for every quad of a frame.
    bool HasRegion() const
    {
        return !((regionStart.x == 0.0f) & (regionStart.y == 0.0f) & (regionEnd.x == 0.0f) & (regionEnd.y == 0.0f));
    }
};
