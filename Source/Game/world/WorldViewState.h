// The world's view: the screen size, the camera offset and the values UpdateView derives from the
// zoom, the scroll the pointer asks for and the pointer's position.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

struct WorldViewState
{
    // A camera offset no real camera takes: the previous offset until the first view refresh.
    static constexpr float kUnsetOffset = -3.4e38f;

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    vec2f cameraOffset;
    // Refreshed by UpdateView.
    vec2f previousCameraOffset{kUnsetOffset, kUnsetOffset};
    vec2f viewSize{0.0f, 0.0f};
    vec2f cameraOffsetZoomed{0.0f, 0.0f};
    float cellSizeZoomed = 0.0f;
    // Screen pixels the world update scrolls by.
    vec2f pendingScroll{0.0f, 0.0f};
    // Screen pixels of every scroll step applied.
    vec2f scrollTotal{0.0f, 0.0f};
    vec2i pointerPosition{0, 0};
    // Set for the world of a running game (the camera is clamped to its edges).
    uint8_t gameWorldFlag = 0;
};
