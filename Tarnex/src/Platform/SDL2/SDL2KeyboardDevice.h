// Keyboard: mapped keys with the modifier state, and typed text one UTF-16 unit at a time.
#pragma once

#include "Tarnex/src/Platform/SDL2/SDL2InputDevice.h"

namespace Tarnex
{
class SDL2KeyboardDevice final : public SDL2InputDevice
{
public:
    using SDL2InputDevice::SDL2InputDevice;
    int GetKind() override { return kDeviceKeyboard; }
    bool HandleEvent(const SDL_Event& event) override;
};
} // namespace Tarnex
