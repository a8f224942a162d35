// Interface of behaviours that decide whether the player may remove the object they sit on.
#pragma once

class IRemovable
{
public:
    virtual ~IRemovable() = default;
    // Whether the player may remove the object now.
    virtual bool IsRemovable() = 0;
};
