// An object that can be told to die: it plays its death and removes itself.
#pragma once

class IDieable
{
public:
    virtual ~IDieable() = default;
    virtual void Die() = 0;
};
