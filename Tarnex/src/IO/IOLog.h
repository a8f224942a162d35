// Shapes of the file layer's log lines: "file:line " in front, then the operation and the text.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <string>
#include <string_view>

#define TX_IO_HERE __FILE__, __LINE__

namespace Tarnex::IOLog
{
// The source file's name (after the last separator), ":" and the line number, then a space.
std::u16string SourcePrefix(const char* file, int line);
std::u16string Wide(std::string_view utf8);
std::u16string Decimal(long long value);

// "file:line operation - text"
void Op(ILogger* logger, int level, const char* file, int line, std::u16string_view operation,
        std::u16string_view text);
// "file:line text"
void At(ILogger* logger, int level, const char* file, int line, std::u16string_view text);
// "file:line operation - Argument 'name' is null", at error level.
void NullArgument(ILogger* logger, const char* file, int line, std::u16string_view operation,
                  std::u16string_view argument);
} // namespace Tarnex::IOLog
