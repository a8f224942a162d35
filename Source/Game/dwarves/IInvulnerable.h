// Marker of objects and behaviours that keep a dwarf from taking damage while they exist.
#pragma once

class IInvulnerable
{
public:
    virtual ~IInvulnerable() = default;
};
