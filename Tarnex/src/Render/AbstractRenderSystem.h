// Base of render systems.
#pragma once

#include "Tarnex/src/Render/IRenderSystem.h"

namespace Tarnex
{
class AbstractRenderSystem : public IRenderSystem
{
};
} // namespace Tarnex
