// The interface of a projectile launched in a direction: a cannon hands the direction of its
// barrel to what it fires.
#pragma once

#include "core/Vec2.h"

class IProjectile
{
public:
    virtual ~IProjectile() = default;
    // The unit direction of the launch; given before the projectile's own Start runs.
    virtual void SetDirection(const vec2f& direction) = 0;
};
