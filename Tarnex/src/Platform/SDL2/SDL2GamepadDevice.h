// Game controllers: connection, axis and button events.
#pragma once

#include "Tarnex/src/Platform/SDL2/SDL2InputDevice.h"

#include <set>

struct _SDL_GameController;

namespace Tarnex
{
class SDL2GamepadDevice final : public SDL2InputDevice
{
public:
    using SDL2InputDevice::SDL2InputDevice;
    ~SDL2GamepadDevice() override;

    int GetKind() override { return kDeviceGamepad; }
    // Opens every controller present and posts a connection event for each.
    bool Open() override;
    // Closes every controller this device opened.
    void Close() override;
    bool HandleEvent(const SDL_Event& event) override;

    size_t OpenCount() const { return m_open.size(); }

private:
    // Opens the controller at the joystick index; true when it is open afterwards.
    bool OpenController(int joystickIndex);

    std::set<_SDL_GameController*> m_open;
};
} // namespace Tarnex
