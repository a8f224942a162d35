// Touch: finger down, motion and up at display pixel positions.
#include "Tarnex/src/Platform/SDL2/SDL2TouchDevice.h"

#include <SDL.h>

#include <cstdint>

namespace Tarnex
{
namespace
{
// Truncated toward zero; a position far outside the display is held to the int range.
int ToPixel(int size, float fraction)
{
    double value = double(size) * double(fraction);
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return int(value);
}
} // namespace

bool SDL2TouchDevice::HandleEvent(const SDL_Event& event)
{
    uint32_t phase = 0;
    switch (event.type)
    {
    case SDL_FINGERDOWN: phase = kTouchDown; break;
    case SDL_FINGERMOTION: phase = kTouchMoved; break;
    case SDL_FINGERUP: phase = kTouchUp; break;
    default: return false;
    }
    // Finger positions are fractions of the display.
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
        mode.w = mode.h = 0;
    int x = ToPixel(mode.w, event.tfinger.x);
    int y = ToPixel(mode.h, event.tfinger.y);
    m_queue->PostTouch(phase, uint32_t(event.tfinger.fingerId), float(x), float(y));
    return true;
}
} // namespace Tarnex
