// The catalogue of frame animations, found by name.
// Stand-in: holds no animations yet, so every look-up finds none (the update only records that
// it ran for the frame's order); the animation files and the playing of animations come with the
// catalogue.
#pragma once

#include "core/HashString.h"
#include "core/Singleton.h"

class Animation;

class Animator : public IInstance<Animator>
{
public:
    // Null when no animation has the name.
    Animation* FindAnimation(const HashString& name) const
    {
        (void)name;
        return nullptr;
    }
    void Update(float dt);
};
