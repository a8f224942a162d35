// Base of render systems.
#pragma once

#include "Tarnex/src/Render/IRenderSystem.h"

namespace Tarnex
{
class AbstractRenderSystem : public IRenderSystem
{
public:
    // Both resolution getters of the engine's interface answer the same.
    RenderResolution GetResolution() const override = 0;
};
} // namespace Tarnex
