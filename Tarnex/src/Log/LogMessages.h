// The engine's standard log lines: argument errors, unimplemented enum values, operation
// messages (all with the reporting source location) and lifecycle lines (without it).
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace Tarnex
{
// "<file>:<line> <operation> - Argument '<argument>' is invalid (<value>)", level 3.
int LogInvalidArgument(ILogger* logger, std::string_view operation, std::string_view argument, int64_t value,
                       std::source_location where = std::source_location::current());
// "<file>:<line> <operation> - Argument '<argument>' is null", level 3.
int LogNullArgument(ILogger* logger, std::string_view operation, std::string_view argument,
                    std::source_location where = std::source_location::current());
// "<file>:<line> <operation> - Unimplemented enum value '<enumerator>'", level 3.
int LogUnimplementedEnum(ILogger* logger, std::string_view operation, std::string_view enumerator,
                         std::source_location where = std::source_location::current());
// "<file>:<line> <operation> - <message>" at the chosen level.
int LogOperation(ILogger* logger, int level, std::string_view operation, std::u16string_view message,
                 std::source_location where = std::source_location::current());
// "<file>:<line> <message>" at the chosen level, for lines that name no operation.
int LogAtSource(ILogger* logger, int level, std::u16string_view message,
                std::source_location where = std::source_location::current());
// before + what + after: the text of a message that names something in quotes.
std::u16string Quoted(std::u16string_view before, std::u16string_view what, std::u16string_view after);
// A lifecycle line ("Init started", "Shutdown" ...): the bare text at level 0.
int LogLifecycle(ILogger* logger, std::u16string_view text);
} // namespace Tarnex
