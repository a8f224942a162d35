// Filling numbered placeholders with numbers formatted by a printf-style format of one integer.
#pragma once

#include <cstdint>
#include <string>

class engString
{
public:
    // Formats value with format and fills the lowest-numbered placeholder of text; returns text
    // so that calls chain.
    static std::u16string& Arg(std::u16string& text, const char16_t* format, uint8_t value);
    static std::u16string& Arg(std::u16string& text, const char16_t* format, uint16_t value);
    static std::string& Arg(std::string& text, const char* format, uint16_t value);
};
