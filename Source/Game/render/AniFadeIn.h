// A fade from the target's alpha when the tween starts up to opaque (255).
#pragma once

#include "Source/Game/render/AniFade.h"

class AniFadeIn : public AniFade
{
public:
    explicit AniFadeIn(float duration) : AniFade(0.0f, 255.0f, duration) {}

    // Takes the target's current alpha as the start, then starts as every fade does.
    void Start() override;
};
