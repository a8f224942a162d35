// The running game's camera as the folders beneath app reach it (a shake, a glide to a point).
// The game registers it while it lives.
#pragma once

#include "core/Vec2.h"

class AnimationContainer;

class IGameCamera
{
public:
    virtual ~IGameCamera() = default;
    // The animations that move the camera (a shake, a glide).
    virtual AnimationContainer& GetCameraAnimation() = 0;
    // Glides the camera to centre a point in world units; unless forced, a point in view stays.
    virtual void ScrollCameraTo(const vec2f& point, bool force) = 0;

    // The registered camera, or null.
    static IGameCamera* Get() { return s_camera; }
    static void Set(IGameCamera* camera) { s_camera = camera; }

private:
    static inline IGameCamera* s_camera = nullptr;
};
