// The catalogue of skeletal animations, found by name.
// Stand-in: holds no skeletons yet, so every look-up finds none; reading the skeleton list and
// making and advancing instances come with the catalogue.
#pragma once

#include "core/HashString.h"
#include "core/Singleton.h"

class SpineAnimation;

class SpineAnimator : public IInstance<SpineAnimator>
{
public:
    // Null when no skeleton has the name.
    SpineAnimation* FindAnimation(const HashString& name) const
    {
        (void)name;
        return nullptr;
    }
};
