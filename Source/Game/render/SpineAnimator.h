// The catalogue of skeletal animations, found by name.
// Stand-in: holds no skeletons yet, so every look-up finds none and no entity can be made (the
// update only records that it ran for the frame's order); reading the skeleton list and making
// and advancing instances come with the catalogue.
#pragma once

#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"

class SpineAnimation;
class SpineAnimationEntity;

class SpineAnimator : public IInstance<SpineAnimator>
{
public:
    // Null when no skeleton has the name.
    SpineAnimation* FindAnimation(const HashString& name) const
    {
        (void)name;
        return nullptr;
    }
    // A new instance of the skeleton of that name; null when there is none.
    Ref<SpineAnimationEntity> CreateEntity(const HashString& name, int32_t flag) const;
    void Update(float dt);
};
