// Destroys the SDL renderer, and with it every texture still made on it.
#include "Tarnex/src/Render/SDL/SDLRenderDevice.h"

#include <SDL2/SDL.h>

namespace Tarnex
{
SDLRenderDevice::~SDLRenderDevice()
{
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
}
} // namespace Tarnex
