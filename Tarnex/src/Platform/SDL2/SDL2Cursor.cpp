// A mouse cursor owning its SDL cursor.
#include "Tarnex/src/Platform/SDL2/SDL2Cursor.h"

#include <SDL.h>

namespace Tarnex
{
SDL2Cursor::~SDL2Cursor()
{
    if (m_cursor)
        SDL_FreeCursor(m_cursor);
}
} // namespace Tarnex
