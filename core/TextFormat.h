// Filling numbered placeholders ("%1" to "%19") and turning numbers and durations into text.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <string>

// Each fills every occurrence of the lowest-numbered placeholder present, in place, and returns
// the text; callers call once per argument, in argument order. The search is plain text, so "%1"
// also matches the start of "%10" to "%19".
std::string& ReplaceArg(std::string& text, const std::string& value);
std::string& ReplaceArgInt(std::string& text, int32_t number);
std::string& ReplaceArgFloat(std::string& text, float number);
std::u16string& ReplaceArgW(std::u16string& text, const std::u16string& value);
std::u16string& ReplaceArgIntW(std::u16string& text, int32_t number);

// Radix 2 to 36, lower-case digits; a minus sign only in radix 10, other radices show the 32-bit
// two's-complement bits. Another radix gives the empty text.
String IntToString(int32_t value, int radix);
WString IntToWString(int32_t value, int radix);
String UInt32ToString(uint32_t value, int radix);
String UInt64ToString(uint64_t value, int radix);
// A whole value without a decimal point, else "%f" (six decimals).
String FloatToText(float value);
// Below 1000 the plain value; else thousands with the hundreds digit cut: 1000 "1k", 12345 "12.3k".
String FormatThousands(int32_t value);
// Hours, minutes and seconds with two digits each and the localised unit suffixes of the key
// "TimeString" (default "h ", "m ", "s"); seconds are left out from one hour on.
WString TimeString(int32_t seconds);
// printf-style wide formatting of at most 4095 characters; a longer result is logged and empty.
// "%s" takes 16-bit wide text and "%hs" narrow UTF-8 text (see EngVswprintf).
WString FormatWide(const char16_t* format, ...);

// Draws text four times at the position moved diagonally by d, passing a and b through to the
// font's DrawText; the caller then draws the text itself on top, so the copies form an outline.
template <class Font, class Position, class Text, class A, class B, class D>
void DrawTextOutline(Font& font, const Position& position, const Text& text, A a, B b, D d)
{
    static constexpr int kOffsets[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const auto& o : kOffsets)
    {
        Position p = position;
        p.x += o[0] * d;
        p.y += o[1] * d;
        font.DrawText(p, text, a, b);
    }
}
