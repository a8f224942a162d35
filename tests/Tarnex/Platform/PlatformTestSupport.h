// Shared pieces of the platform tests: the recording logger with its text search, and SDL event builders.
#pragma once

#include "Tarnex/src/Log/ILogger.h"
#include "tests/Tarnex/IO/LogSearch.h"
#include "tests/support/RecordingLogger.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace Tarnex::Test
{
// Builds SDL events by value, without touching SDL's queue. Each builder zeroes the whole event
// first, so the fields it leaves out, such as the timestamp and window ID, read as 0, and then
// fills the members of one event kind. For keys and buttons the pressed state follows from the
// type: anything but the down event counts as released.
inline SDL_Event KeyEvent(Uint32 type, SDL_Keycode key)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

inline SDL_Event TextEvent(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Text longer than the event's fixed array is cut to fit and still ends in a zero byte.
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    return e;
}

inline SDL_Event ButtonEvent(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event MotionEvent(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event WindowEvent(Uint8 sub)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = sub;
    return e;
}

inline SDL_Event TypeEvent(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}
} // namespace Tarnex::Test
