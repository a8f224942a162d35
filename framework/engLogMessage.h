// One message for the application log: its level bit and its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct engLogMessage
{
    // The narrow text is UTF-8; it is converted in pieces, so a long text is never lost.
    engLogMessage(int32_t level, std::string_view text);
    engLogMessage(int32_t level, std::u16string text) : level(level), text(std::move(text)) {}

    // The wide text a message of the narrow text holds, appended to out.
    static void AppendText(std::string_view source, std::u16string& out);

    int32_t level;
    std::u16string text;
};
