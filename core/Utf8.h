// Conversions between UTF-8 and wide (16-bit) text for the game side.
#pragma once

#include "core/BaseString.h"

#include <string_view>

// The two halves of a UTF-16 surrogate pair.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text without its leading UTF-8 byte-order mark (EF BB BF), if it has one.
std::string_view WithoutByteOrderMark(std::string_view text);
// The offset of the first byte that begins no valid UTF-8 sequence (a stray continuation byte, a
// lead byte without its continuation bytes, an overlong form, a surrogate or a code point above
// U+10FFFF); npos when the whole text is valid.
size_t FirstInvalidUtf8(std::string_view text);
// Skips a leading byte-order mark; text that is not valid UTF-8 gives the empty text.
WString Utf8ToWide(std::string_view text);
// Text that cannot be converted (a lone surrogate) gives the empty text.
String WideToUtf8(std::u16string_view text);
// WideToUtf8's text into out, whose storage is reused: for a text converted every time it is shown.
void WideToUtf8Into(std::u16string_view text, String& out);
