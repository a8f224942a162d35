// The werewolf disease of a dwarf: how the werewolf bite and others read and change it.
#pragma once

class ILycanthropy
{
public:
    virtual ~ILycanthropy() = default;
    // infection = clamp(infection + delta, 0, 1); a level brought from above 0 to exactly 0
    // turns a changed dwarf back.
    virtual void AddInfection(float delta) = 0;
    virtual bool IsInfected() const = 0;
    virtual float GetInfection() const = 0;
};
