// A behaviour that moves its creature along the creature's path itself (flying monsters).
#pragma once

class IPathAgent
{
public:
    virtual ~IPathAgent() = default;
    // Makes the path point the creature has reached current.
    virtual void AdvanceAlongPath() = 0;
};
