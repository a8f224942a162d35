// Placeholder filling with formatted numbers, through the shared placeholder replacement.
#include "framework/engString.h"

#include "Tarnex/portable/Portable.h"
#include "core/TextFormat.h"

namespace
{
// Prints one integer into a stack buffer and lets the shared replacement put it into the text in
// place. A null format counts as an empty one, and a failed print fills the placeholder with
// nothing.
std::u16string& ArgWide(std::u16string& text, const char16_t* format, int value)
{
    char16_t buffer[4096];
    if (EngSwprintf(buffer, 4096, format ? format : u"", value) < 0)
        buffer[0] = 0;
    return ReplaceArgW(text, buffer);
}
} // namespace

std::u16string& engString::Arg(std::u16string& text, const char16_t* format, uint8_t value)
{
    // The value widens to int, so "%03d" with 7 gives "007".
    return ArgWide(text, format, value);
}

std::u16string& engString::Arg(std::u16string& text, const char16_t* format, uint16_t value)
{
    return ArgWide(text, format, value);
}

std::string& engString::Arg(std::string& text, const char* format, uint16_t value)
{
    char buffer[4096];
    if (EngSprintf(buffer, sizeof buffer, format ? format : "", value) < 0)
        buffer[0] = 0;
    return ReplaceArg(text, buffer);
}
