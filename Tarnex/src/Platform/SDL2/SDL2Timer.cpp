// The platform timer over SDL's millisecond tick counter.
#include "Tarnex/src/Platform/SDL2/SDL2Timer.h"

#include <SDL.h>

namespace Tarnex
{
SDL2Timer::SDL2Timer() : m_start(SDL_GetTicks()) {}

int64_t SDL2Timer::GetTime()
{
    // Unsigned subtraction keeps the difference right across the counter's wrap.
    uint32_t elapsed = SDL_GetTicks() - m_start;
    return int64_t(elapsed) * 1000000;
}
} // namespace Tarnex
