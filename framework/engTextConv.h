// Conversion between UTF-8 (names, keys, paths) and 16-bit wide text (what the player reads)
// through the engine, with one shared conversion buffer.
#pragma once

#include "framework/engBaseObject.h"

#include <string>
#include <string_view>

class engTextConv : public engBaseObject
{
public:
    // Created on first use; lives until the process ends.
    static engTextConv* Instance();

    // Empty when the engine converts nothing (text that is not valid UTF-16).
    std::string ToUtf8(std::u16string_view text);
    // Skips a leading byte-order mark; empty when the engine converts nothing (invalid UTF-8).
    std::u16string ToWide(std::string_view text);
    // ToWide's text appended to out, whose storage is reused: for text converted every time it is
    // shown or logged. Appends nothing where ToWide gives the empty text.
    void AppendWide(std::string_view text, std::u16string& out);

private:
    // The shared buffer serves both directions. A text too long for it is converted whole through
    // a buffer of its own size rather than cut.
    static constexpr int kBufferBytes = 20480;
    static constexpr int kNarrowCapacity = kBufferBytes - 1;
    static constexpr int kWideCapacity = kBufferBytes / 2 - 1;
    union
    {
        char narrow[kBufferBytes];
        char16_t wide[kBufferBytes / 2];
    } m_buffer = {};
    // The zero-terminated copy of the text AppendWide converts, kept with its storage.
    std::string m_terminated;
};
