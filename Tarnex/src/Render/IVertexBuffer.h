// A dynamic buffer of 24-byte engine vertices.
#pragma once

#include "Tarnex/src/Render/IRenderBuffer.h"

namespace Tarnex
{
class IVertexBuffer : public IRenderBuffer
{
};
} // namespace Tarnex
