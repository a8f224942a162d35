// The records of a frame animation: one layer (an image strip with a move record per frame), the
// move record, and a named event at a position of the play order.
#pragma once

#include "Source/Game/render/Sprite.h"
#include "core/BaseString.h"

#include <cstdint>
#include <vector>

// Where a layer stands in one frame.
struct AnimationMove
{
    float x = 0.0f;
    float y = 0.0f;
    // Whole degrees.
    int32_t angle = 0;
    // 0 hides the layer in this frame.
    uint8_t show = 1;
    uint8_t alpha = 255;

    bool operator==(const AnimationMove&) const = default;
};

struct AnimationEvent
{
    String name;
    // 1-based position in the play order.
    int32_t frame = 0;

    bool operator==(const AnimationEvent&) const = default;
};

// One image strip of equally wide cells; each frame shows one cell with its move record.
struct AnimationLayer
{
    uint32_t nameHash = 0;
    String name;
    // A mask sprite as loaded; a player's copy may be given a plain sprite instead.
    Ref<Sprite> sprite;
    // (0, 0) means unscaled.
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    // Cells in the strip.
    int32_t frames = 0;
    bool show = true;
    // Shown only in the frame-animation editor.
    bool preview = false;
    String file;
    String mask;
    // Wanted drawn height in units; 0 for none.
    float height = 0.0f;
    bool mirror = false;
    // One record per frame, frame n at n - 1.
    std::vector<AnimationMove> moves;
    // Maps a frame to a 1-based cell of the strip; empty: frame n shows cell n.
    std::vector<int32_t> order;
    // The layer of the single-layer form, made from the animation's own element; not drawn by
    // the player's ordinary draw (it has no move records) and saved back into that element.
    bool root = false;
};
