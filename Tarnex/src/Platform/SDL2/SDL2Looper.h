// The event pump over SDL's event queue.
#pragma once

#include "Tarnex/src/Platform/ILooper.h"

#include <memory>
#include <vector>

namespace Tarnex
{
class SDL2Looper final : public AbstractLooper
{
public:
    // Creates the keyboard, mouse, touch and gamepad devices, all disabled.
    SDL2Looper(std::shared_ptr<ILogger> logger, std::shared_ptr<EventQueue> queue);
    ~SDL2Looper() override;

    bool PumpEvent() override;
    void RequestQuit() override { m_quit = true; }
    bool IsQuitRequested() override { return m_quit; }

private:
    void AddDevice(std::shared_ptr<IInputDevice> device);

    bool m_quit = false;
    std::vector<std::shared_ptr<IInputDevice>> m_deviceList;
};
} // namespace Tarnex
