// Touch: finger down, motion and up at display pixel positions.
#pragma once

#include "Tarnex/src/Platform/SDL2/SDL2InputDevice.h"

namespace Tarnex
{
class SDL2TouchDevice final : public SDL2InputDevice
{
public:
    using SDL2InputDevice::SDL2InputDevice;
    int GetKind() override { return kDeviceTouch; }
    bool HandleEvent(const SDL_Event& event) override;
};
} // namespace Tarnex
