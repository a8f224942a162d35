// What the engine knows about the machine.
#pragma once

#include <cstdint>
#include <string>

namespace Tarnex
{
class ISystemInfo
{
public:
    virtual ~ISystemInfo() = default;
    // A value kept for the interface; 0 on this platform.
    virtual int32_t GetValue() const = 0;
    virtual uint16_t GetProcessorCount() const = 0;
    // The machine's model name.
    virtual const std::string& GetModel() const = 0;
};

class AbstractSystemInfo : public ISystemInfo
{
};
} // namespace Tarnex
