// Marker of objects and behaviours that keep a creature from taking damage while they exist; found
// on an object, its behaviours or its children by GameObject::FindInvulnerable.
#pragma once

class IInvulnerable
{
public:
    virtual ~IInvulnerable() = default;
};
