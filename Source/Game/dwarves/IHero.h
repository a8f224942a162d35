// The mark of a hero dwarf: a behaviour of the dwarf's object that implements it makes the dwarf
// a hero. Stand-in: no operations yet; the hero behaviours give it theirs as they come.
#pragma once

class IHero
{
public:
    virtual ~IHero() = default;
};
