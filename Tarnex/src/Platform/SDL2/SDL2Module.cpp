// SDL start-up and the factory of the platform services.
#include "Tarnex/src/Platform/SDL2/SDL2Module.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Platform/SDL2/SDL2Error.h"
#include "Tarnex/src/Platform/SDL2/SDL2Looper.h"
#include "Tarnex/src/Platform/SDL2/SDL2Memory.h"
#include "Tarnex/src/Platform/SDL2/SDL2Platform.h"
#include "Tarnex/src/Platform/SDL2/SDL2Timer.h"
#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"
#include "Tarnex/src/Render/SDL/SDLRenderSystem.h"
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"

#include <SDL.h>

#include <string>

namespace Tarnex
{
SDL2Module::SDL2Module(std::shared_ptr<ILogger> logger) : m_logger(std::move(logger))
{
    // Before SDL allocates anything: its texture pixels then come in blocks aligned to a large
    // page. A process that started SDL before keeps SDL's own functions.
    UseEngineMemoryForSDL();
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_TIMER) != 0)
    {
        LogSDLError(m_logger.get(), "SDL2Module");
        return;
    }
    // Video on its own, so that a display that does not answer at once is tried again; it logs
    // its own failure.
    if (!StartVideo(m_logger.get()))
        return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        LogSDLError(m_logger.get(), "SDL2Module");
        return;
    }
    if (m_logger)
    {
        SDL_version v;
        SDL_GetVersion(&v);
        std::u16string line = u"SDL Version ";
        line += Utf8ToWideString(std::to_string(v.major) + "." + std::to_string(v.minor));
        if (v.patch != 0)
            line += Utf8ToWideString("." + std::to_string(v.patch));
        m_logger->Info(line);
    }
}

SDL2Module::~SDL2Module() { SDL_Quit(); }

std::shared_ptr<ILooper> SDL2Module::CreateLooper(std::shared_ptr<EventQueue> queue)
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
    {
        LogSDLError(m_logger.get(), "CreateLooper");
        return {};
    }
    return std::make_shared<SDL2Looper>(m_logger, std::move(queue));
}

std::shared_ptr<ITimer> SDL2Module::CreateTimer() { return std::make_shared<SDL2Timer>(); }

std::shared_ptr<IPlatform> SDL2Module::CreatePlatform() { return std::make_shared<SDL2Platform>(m_logger); }

std::vector<std::string> SDL2Module::GetSupportedRenderers() { return SDLRenderSystem::GetSupportedRenderers(); }

std::shared_ptr<IRenderSystem> SDL2Module::CreateRenderSystem(IWindow& window, uint8_t flags, int rendererId,
                                                              const RenderOptions& options,
                                                              std::shared_ptr<IProfiler> profiler,
                                                              std::shared_ptr<ILogger> logger)
{
    return SDLRenderSystem::Create(flags, rendererId, RenderAdapter{}, options,
                                   static_cast<SDL_Window*>(window.GetHandle()), std::move(profiler),
                                   std::move(logger));
}

std::shared_ptr<IAudioSystem> SDL2Module::CreateAudioSystem(std::shared_ptr<ILogger> logger)
{
    return SDLAudioSystem::Create(std::move(logger));
}
} // namespace Tarnex
