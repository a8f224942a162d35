// The sprite of one health heart: a sprite that, once left visible without a running animation,
// fades itself out within 2 s.
#pragma once

#include "Source/Game/render/Sprite.h"

class HeartSprite : public Sprite
{
public:
    // The seconds of the fade that a heart left visible starts on its own.
    static constexpr float kIdleFade = 2.0f;

    // The sprite's update, then the fade when nothing runs on it and it is not fully transparent.
    void Update(float dt) override;
};
