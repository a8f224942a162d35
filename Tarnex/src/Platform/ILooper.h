// The event pump: drains the platform's events, owns the quit flag and the input devices.
#pragma once

#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Platform/IInputDevice.h"

#include <array>
#include <memory>

namespace Tarnex
{
class ILooper
{
public:
    virtual ~ILooper() = default;
    // Handles at most one platform event; false when none was pending.
    virtual bool PumpEvent() = 0;
    virtual void PumpEvents() = 0;
    virtual void RequestQuit() = 0;
    virtual bool IsQuitRequested() = 0;
    // Kinds 0-3 (InputDeviceKind); empty for any other kind.
    virtual std::shared_ptr<IInputDevice> GetInputDevice(int kind) = 0;
};

class AbstractLooper : public ILooper
{
public:
    AbstractLooper(std::shared_ptr<ILogger> logger, std::shared_ptr<EventQueue> queue)
        : m_logger(std::move(logger)), m_queue(std::move(queue))
    {
    }

    void PumpEvents() override
    {
        while (PumpEvent())
        {
        }
    }
    std::shared_ptr<IInputDevice> GetInputDevice(int kind) override
    {
        if (kind < 0 || kind >= kDeviceKindCount)
            return {};
        return m_devices[kind];
    }

protected:
    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<EventQueue> m_queue;
    std::array<std::shared_ptr<IInputDevice>, kDeviceKindCount> m_devices;
};
} // namespace Tarnex
