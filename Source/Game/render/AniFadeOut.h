// A fade from the target's alpha when the tween starts down to 0.
#pragma once

#include "Source/Game/render/AniFade.h"

class AniFadeOut : public AniFade
{
public:
    // Every value but the duration starts at 0.
    explicit AniFadeOut(float duration) : AniFade(0.0f, 0.0f, duration) {}

    // Takes the target's current alpha as the start, then starts as every fade does.
    void Start() override;
};
