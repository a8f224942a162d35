// A dynamic buffer of 16-bit indices.
#pragma once

#include "Tarnex/src/Render/IRenderBuffer.h"

namespace Tarnex
{
class IIndexBuffer : public IRenderBuffer
{
};
} // namespace Tarnex
