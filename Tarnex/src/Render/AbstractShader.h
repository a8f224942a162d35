// Base of drawing programs.
#pragma once

#include "Tarnex/src/Render/IShader.h"

namespace Tarnex
{
class AbstractShader : public IShader
{
};
} // namespace Tarnex
