// A drawing program: colour only, or texture times colour.
#pragma once

namespace Tarnex
{
class IShader
{
public:
    virtual ~IShader() = default;
};
} // namespace Tarnex
