// Starts SDL and makes the looper, the timer and the platform object.
#pragma once

#include "Tarnex/src/Event/EventQueue.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Platform/ILooper.h"
#include "Tarnex/src/Platform/IModule.h"
#include "Tarnex/src/Platform/IPlatform.h"
#include "Tarnex/src/Platform/ITimer.h"

#include <memory>

namespace Tarnex
{
class SDL2Module final : public IModule
{
public:
    // Starts SDL's timer, video and game-controller subsystems; a failure is logged and shows
    // later as failing windows or events.
    explicit SDL2Module(std::shared_ptr<ILogger> logger);
    ~SDL2Module() override;
    SDL2Module(const SDL2Module&) = delete;
    SDL2Module& operator=(const SDL2Module&) = delete;

    // Empty when SDL's event subsystem does not start.
    std::shared_ptr<ILooper> CreateLooper(std::shared_ptr<EventQueue> queue);
    std::shared_ptr<ITimer> CreateTimer();
    std::shared_ptr<IPlatform> CreatePlatform();

private:
    std::shared_ptr<ILogger> m_logger;
};
} // namespace Tarnex
