// The platform module: the engine's single doorway to the platform library. It starts the
// library and makes every service that depends on it, so that the engine's own code names only
// the services' interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tarnex
{
class EventQueue;
class IAudioSystem;
class ILogger;
class ILooper;
class IPlatform;
class IProfiler;
class IRenderSystem;
class ITimer;
class IWindow;
struct RenderOptions;

class IModule
{
public:
    virtual ~IModule() = default;

    // Empty when the platform's event handling does not start.
    virtual std::shared_ptr<ILooper> CreateLooper(std::shared_ptr<EventQueue> queue) = 0;
    virtual std::shared_ptr<ITimer> CreateTimer() = 0;
    virtual std::shared_ptr<IPlatform> CreatePlatform() = 0;
    // Names of the render back ends the machine offers.
    virtual std::vector<std::string> GetSupportedRenderers() = 0;
    // The render system drawing into the window (flags: bit 0 full screen, bit 1 vertical sync)
    // on the back end of rendererId, falling back to what the machine has; null when it cannot be
    // made, with the reason logged. It must go before the window.
    virtual std::shared_ptr<IRenderSystem> CreateRenderSystem(IWindow& window, uint8_t flags, int rendererId,
                                                              const RenderOptions& options,
                                                              std::shared_ptr<IProfiler> profiler,
                                                              std::shared_ptr<ILogger> logger) = 0;
    // The audio system on the default output device; null (logged) when audio cannot start.
    virtual std::shared_ptr<IAudioSystem> CreateAudioSystem(std::shared_ptr<ILogger> logger) = 0;
};
} // namespace Tarnex
