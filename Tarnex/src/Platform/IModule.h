// The platform module: the engine's single doorway to the platform library.
#pragma once

namespace Tarnex
{
class IModule
{
public:
    virtual ~IModule() = default;
};
} // namespace Tarnex
