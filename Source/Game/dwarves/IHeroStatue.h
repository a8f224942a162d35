// A hero statue: the placed entity that summons and keeps one hero. Statues are listed under this
// interface in the object manager's registry of behaviours.
#pragma once

#include "core/BaseString.h"

class IHero;

class IHeroStatue
{
public:
    virtual ~IHeroStatue() = default;
    // The linked hero; null when none.
    virtual IHero* GetHero() const = 0;
    // Links the hero when it is a hero behaviour; any other object leaves the link as it is.
    virtual void SetHero(IHero* hero) = 0;
    // The game-object name of the hero this statue summons.
    virtual const String& GetHeroName() const = 0;
    // Replaces the statue by its broken remains and takes it out of the world.
    virtual void Break() = 0;
};
