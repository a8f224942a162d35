// A game object for trying out the simple rigid body: the numeric pad's arrow keys push it about
// and the running game's camera follows it. Made by its class name; never saved.
#pragma once

#include "Source/Game/objects/GameObject.h"

#include <cstdint>

class Debug_TestRigidbody : public GameObject
{
public:
    // Engine key codes of the numeric pad's 4, 6, 8 and 2.
    static constexpr int32_t kKeyPadLeft = 100;
    static constexpr int32_t kKeyPadRight = 102;
    static constexpr int32_t kKeyPadUp = 104;
    static constexpr int32_t kKeyPadDown = 98;
    // The speed a held key gives, in world units per second.
    static constexpr float kSpeed = 50.0f;
    static constexpr float kSize = 120.0f;

    Debug_TestRigidbody();

    // Gives the object a rigid body when it has none, without bounce or gravity and with a strong
    // damping, and a size of 120 by 120.
    void Instantiate() override;
    // Sets the body's velocity from the keys held now and sends the camera to the object. The
    // behaviours get no per-frame step from it.
    void Update(float dt) override;
};
