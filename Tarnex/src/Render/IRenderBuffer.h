// A dynamic buffer of vertices or 16-bit indices that draws can bind.
#pragma once

#include "Tarnex/src/Render/RenderTypes.h"

namespace Tarnex
{
class IRenderBuffer
{
public:
    virtual ~IRenderBuffer() = default;
    virtual int GetCount() const = 0;
    virtual int GetFlags() const = 0;
    virtual BufferParams GetParams() const = 0;
    // Writes count elements from data starting at element first.
    virtual void Update(const void* data, int count, int first) = 0;
};
} // namespace Tarnex
