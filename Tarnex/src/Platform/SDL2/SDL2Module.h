// Starts SDL and makes the services over it: looper, timer, platform object, render system and
// audio system.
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
    // Starts SDL's timer, video and game-controller subsystems, the video tried again for a
    // moment while a named display does not answer (StartVideo); a failure is logged and shows
    // later as failing windows or events.
    explicit SDL2Module(std::shared_ptr<ILogger> logger);
    ~SDL2Module() override;
    SDL2Module(const SDL2Module&) = delete;
    SDL2Module& operator=(const SDL2Module&) = delete;

    // Empty when SDL's event subsystem does not start.
    std::shared_ptr<ILooper> CreateLooper(std::shared_ptr<EventQueue> queue) override;
    std::shared_ptr<ITimer> CreateTimer() override;
    std::shared_ptr<IPlatform> CreatePlatform() override;
    std::vector<std::string> GetSupportedRenderers() override;
    // The SDL render system over the window's SDL window.
    std::shared_ptr<IRenderSystem> CreateRenderSystem(IWindow& window, uint8_t flags, int rendererId,
                                                      const RenderOptions& options, std::shared_ptr<IProfiler> profiler,
                                                      std::shared_ptr<ILogger> logger) override;
    // The SDL audio system with the engine's own mixer.
    std::shared_ptr<IAudioSystem> CreateAudioSystem(std::shared_ptr<ILogger> logger) override;

private:
    std::shared_ptr<ILogger> m_logger;
};
} // namespace Tarnex
