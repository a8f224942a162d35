// Operation lines of the render layer with narrow texts (driver and decoder messages among them).
#pragma once

#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"

#include <memory>
#include <source_location>
#include <string>
#include <string_view>

namespace Tarnex
{
// "<file>:<line> <operation> - <text>"; without an operation "<file>:<line> <text>". Text that
// is not UTF-8 is kept byte by byte.
inline void RenderLogLine(const std::shared_ptr<ILogger>& logger, int level, std::string_view operation,
                          std::string_view text, std::source_location where = std::source_location::current())
{
    if (!logger)
        return;
    LogRecord wide;
    wide.AppendNarrow(text);
    if (operation.empty())
        LogAtSource(logger.get(), level, wide.Text(), where);
    else
        LogOperation(logger.get(), level, operation, wide.Text(), where);
}

inline void RenderLogNull(const std::shared_ptr<ILogger>& logger, std::string_view operation, std::string_view argument,
                          std::source_location where = std::source_location::current())
{
    LogNullArgument(logger.get(), operation, argument, where);
}

// The argument error whose text ends right after the argument's name.
inline void RenderLogBadArgument(const std::shared_ptr<ILogger>& logger, std::string_view operation,
                                 std::string_view argument,
                                 std::source_location where = std::source_location::current())
{
    RenderLogLine(logger, kLogError, operation, "Argument '" + std::string(argument), where);
}
} // namespace Tarnex
