// Conversion between UTF-8 and wide text through the engine.
// Stand-in: only the two conversions that files and paths need so far; the text converter's other
// services (its CRC-32 table and the font-side conversions) are not here yet.
#pragma once

#include "framework/engBaseObject.h"

#include <string>
#include <string_view>

class engTextConv : public engBaseObject
{
public:
    // Created on first use; lives until the process ends.
    static engTextConv* Instance();

    // Empty when the engine converts nothing (the text does not fit in 20,479 bytes).
    std::string ToUtf8(std::u16string_view text);
    // Skips a leading byte-order mark; empty when the engine converts nothing (invalid UTF-8, or
    // more than 10,239 characters).
    std::u16string ToWide(std::string_view text);

private:
    static constexpr int kNarrowCapacity = 20479;
    static constexpr int kWideCapacity = 10239;
    char m_narrow[kNarrowCapacity + 1] = {};
    char16_t m_wide[kWideCapacity + 1] = {};
};
