// Operation lines of the render layer: "File.cpp:LINE Operation - text".
#pragma once

#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Portable/Portable.h"

#include <memory>
#include <source_location>
#include <string>
#include <string_view>

namespace Tarnex
{
inline void RenderLogLine(const std::shared_ptr<ILogger>& logger, int level, std::string_view operation,
                          std::string_view text, std::source_location where = std::source_location::current())
{
    if (!logger)
        return;
    std::string_view file = where.file_name();
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    std::string line(file);
    line += ':';
    line += std::to_string(where.line());
    line += ' ';
    if (!operation.empty())
    {
        line += operation;
        line += " - ";
    }
    line += text;
    bool ok = true;
    std::u16string wide = Utf8ToWideString(line, &ok);
    if (!ok)
    {
        // Text from outside (a driver message, a file name) may not be UTF-8: keep it byte by byte.
        wide.clear();
        for (unsigned char c : line)
            wide += char16_t(c);
    }
    logger->Log(level, wide);
}

inline void RenderLogNull(const std::shared_ptr<ILogger>& logger, std::string_view operation, std::string_view argument,
                          std::source_location where = std::source_location::current())
{
    RenderLogLine(logger, kLogError, operation, "Argument '" + std::string(argument) + "' is null", where);
}

// The shape that ends right after the argument's name.
inline void RenderLogBadArgument(const std::shared_ptr<ILogger>& logger, std::string_view operation,
                                 std::string_view argument, std::source_location where = std::source_location::current())
{
    RenderLogLine(logger, kLogError, operation, "Argument '" + std::string(argument), where);
}
} // namespace Tarnex
