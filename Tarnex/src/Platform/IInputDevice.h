// An input device: turns the platform's events of its kind into engine events.
#pragma once

#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/Log/ILogger.h"

#include <memory>

union SDL_Event;

namespace Tarnex
{
// Kinds as the looper numbers its device slots.
enum InputDeviceKind : int
{
    kDeviceKeyboard = 0,
    kDeviceMouse = 1,
    kDeviceTouch = 2,
    kDeviceGamepad = 3,
    kDeviceKindCount = 4,
};

class IInputDevice
{
public:
    virtual ~IInputDevice() = default;
    virtual int GetKind() = 0;
    virtual bool IsEnabled() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // True when the device consumed the event.
    virtual bool HandleEvent(const SDL_Event& event) = 0;
};

// The enabled flag: only the transitions open and close the device.
class AbstractInputDevice : public IInputDevice
{
public:
    AbstractInputDevice(std::shared_ptr<ILogger> logger, std::shared_ptr<EventQueue> queue)
        : m_logger(std::move(logger)), m_queue(std::move(queue))
    {
    }

    bool IsEnabled() override { return m_enabled; }
    void Enable() override
    {
        if (!m_enabled)
            m_enabled = Open();
    }
    void Disable() override
    {
        if (m_enabled)
        {
            Close();
            m_enabled = false;
        }
    }

protected:
    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<EventQueue> m_queue;

private:
    bool m_enabled = false;
};
} // namespace Tarnex
