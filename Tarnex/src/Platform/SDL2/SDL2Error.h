// Logs "file:line operation - <SDL's error text>" at error level.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <source_location>
#include <string_view>

namespace Tarnex
{
void LogSDLError(ILogger* logger, std::string_view operation,
                 std::source_location where = std::source_location::current());
} // namespace Tarnex
