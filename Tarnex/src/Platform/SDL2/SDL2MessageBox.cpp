// The platform's modal error message box, through SDL.
#include "Tarnex/src/Platform/SDL2/SDL2MessageBox.h"

#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"

#include <SDL.h>

#include <cstdlib>

namespace Tarnex
{
namespace
{
// Decides from SDL's running driver, or from the environment while video is down, whether a box
// can appear; an empty variable counts as unset.
bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && value[0] != '\0';
}
} // namespace

bool CanShowMessageBox()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return !IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver());
    // Checked first because DISPLAY may be set even when a headless driver is chosen.
    if (IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
        return false;
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool ShowErrorMessageBox(const char* title, const char* text)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}
} // namespace Tarnex
