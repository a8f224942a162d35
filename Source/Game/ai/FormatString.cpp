// Narrow printf-style formatting into the shared buffer.
#include "Source/Game/ai/FormatString.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Formats into one static buffer and returns a copy, which later calls leave alone.
char s_buffer[4096];
} // namespace

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(s_buffer, sizeof s_buffer, format, args);
    va_end(args);
    // Negative means formatting failed, so the buffer is not read.
    if (written < 0)
        return std::string();
    return std::string(s_buffer);
}
