// Anything that can tell how many more creatures it can take (a monster colony).
#pragma once

#include <cstdint>

class IMaximum
{
public:
    virtual ~IMaximum() = default;
    virtual int32_t GetFreePlaces() = 0;
};
