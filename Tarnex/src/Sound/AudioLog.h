// Writes the audio loggers' lines in the engine's shape: "File.cpp:123 Operation - message".
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <memory>
#include <source_location>
#include <string_view>

namespace Tarnex
{
// One line: the source file's name and line, the operation, " - " and the message. A missing
// logger drops the line.
void LogAudioLine(const std::shared_ptr<ILogger>& logger, int level, std::string_view operation,
                  std::u16string_view message,
                  std::source_location where = std::source_location::current());
// "Argument 'NAME' is null" at error level.
void LogAudioNullArgument(const std::shared_ptr<ILogger>& logger, std::string_view operation,
                          std::string_view argument,
                          std::source_location where = std::source_location::current());
} // namespace Tarnex
