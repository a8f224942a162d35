// An object that draws trees to it: new saplings prefer places near it and the nearest growing
// tree grows first. The trees find the magnets through the object manager's list of this type.
#pragma once

#include "core/Vec2.h"

class ITreeMagnet
{
public:
    // The cell of the owner object.
    virtual vec2i GetCell() const = 0;

protected:
    ~ITreeMagnet() = default;
};
