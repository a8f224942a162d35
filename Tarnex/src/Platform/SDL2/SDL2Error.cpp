// Error lines of the SDL platform classes.
#include "Tarnex/src/Platform/SDL2/SDL2Error.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/LogMessages.h"

#include <SDL.h>

namespace Tarnex
{
void LogSDLError(ILogger* logger, std::string_view operation, std::source_location where)
{
    LogOperation(logger, kLogError, operation, CStrToWide(SDL_GetError()), where);
}
} // namespace Tarnex
