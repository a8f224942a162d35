// Which kind of video driver SDL runs, and the start of SDL's video.
#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Platform/SDL2/SDL2Error.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Tarnex
{
namespace
{
// The display the environment names, X11's first; empty when it names none.
std::string NamedDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(variable);
        if (value && value[0] != '\0')
            return std::string(variable) + "=" + value;
    }
    return {};
}
} // namespace

bool IsHeadlessVideoDriver(const char* name)
{
    return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

bool RunsHeadlessWithoutAsking()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()))
        return false;
    // The hint also reads the environment variable of the same name.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !asked || asked[0] == '\0';
}

bool StartVideo(ILogger* logger, const VideoStartTries& tries)
{
    const std::string display = NamedDisplay();
    uint32_t pause = tries.firstPauseMs;
    for (int attempt = 1;; ++attempt)
    {
        SDL_ClearError();
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        const bool answered = started && !RunsHeadlessWithoutAsking();
        if (answered || display.empty() || attempt >= tries.tries)
        {
            if (!started)
                LogSDLError(logger, "StartVideo");
            return started;
        }
        // SDL's text of the failure; a fallback on a headless driver sets none of its own, and
        // what the text holds then is whatever SDL's last probe left.
        const char* error = SDL_GetError();
        std::string text = "The display (" + display + ") did not answer: ";
        text += started ? "SDL started its '" + std::string(SDL_GetCurrentVideoDriver()) + "' driver instead"
                        : std::string("SDL's video did not start");
        text += "; SDL's last error: '" + std::string(error ? error : "") + "'. Trying again in " +
                std::to_string(pause) + " ms (try " + std::to_string(attempt + 1) + " of " +
                std::to_string(tries.tries) + ")";
        LogOperation(logger, kLogError, "StartVideo", Utf8ToWideString(text));
        if (started)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (tries.pause)
            tries.pause(pause);
        else
            SDL_Delay(pause);
        pause *= 2;
    }
}
} // namespace Tarnex
