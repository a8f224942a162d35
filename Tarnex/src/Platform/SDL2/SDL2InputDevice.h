// Base of the SDL input devices: opening and closing do nothing unless a device needs them.
#pragma once

#include "Tarnex/src/Platform/IInputDevice.h"

namespace Tarnex
{
class SDL2InputDevice : public AbstractInputDevice
{
public:
    using AbstractInputDevice::AbstractInputDevice;
    bool Open() override { return true; }
    void Close() override {}
};
} // namespace Tarnex
