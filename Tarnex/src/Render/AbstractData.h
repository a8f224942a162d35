// Base of the byte blocks.
#pragma once

#include "Tarnex/src/Render/IData.h"

namespace Tarnex
{
class AbstractData : public IData
{
};
} // namespace Tarnex
