// The mark of a hero dwarf: a behaviour of the dwarf's object that implements it makes the dwarf
// a hero. Heroes are listed under this interface in the object manager's registry of behaviours.
#pragma once

class IHeroStatue;

class IHero
{
public:
    virtual ~IHero() = default;
    // The statue of the linked hero; null when there is no link or the statue is gone.
    virtual IHeroStatue* GetStatue() const = 0;
    // The hero has a dwarf that is neither dead (state 22) nor dying.
    virtual bool IsAlive() const = 0;
};
