// Shakes the camera once when its object starts in view, then removes itself.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class AnimationContainer;

class EarthQuakeBehaviour : public GameBehaviour
{
public:
    // The running game's camera animations; null while no game runs. The game's folder names the
    // source at program start, since the drawing code cannot see the game.
    using CameraSource = AnimationContainer* (*)();
    static void SetCameraSource(CameraSource source) { s_camera = source; }
    static AnimationContainer* GetCamera() { return s_camera ? s_camera() : nullptr; }

    // When the object's cell is visible, adds a shake of "freq", "amp" and "duration" to the
    // camera; in every case the behaviour then removes itself.
    void Start() override;

private:
    static inline CameraSource s_camera = nullptr;
};
