// Which kind of video driver SDL runs.
#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"

#include <SDL.h>

#include <cstring>

namespace Tarnex
{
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
} // namespace Tarnex
