// Interface of objects and behaviours that carry a skeletal-animation entity.
#pragma once

class SpineAnimationEntity;

class ISpineEntityable
{
public:
    virtual ~ISpineEntityable() = default;
    // The entity, or null when there is none at the moment.
    virtual SpineAnimationEntity* GetSpineEntity() = 0;
};
