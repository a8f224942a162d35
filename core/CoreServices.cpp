// Fallbacks of the services that the upper layers install for core.
#include "core/CoreServices.h"

#include <cstdio>

// Forwards each request to the function that an upper layer installed, or answers with a fixed
// fallback while that pointer is null.
void CoreServices::Log(int level, std::string_view text)
{
    if (s_log)
    {
        s_log(level, text);
        return;
    }
    static const char* const kTags[] = {"info", "debug", "warning", "error"};
    // Level 4 would index past the table, so it is tagged "log".
    const char* tag = level >= 0 && level <= 3 ? kTags[level] : "log";
    // A string_view need not end in a zero, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
}

std::u16string CoreServices::Localize(std::string_view key, bool* found)
{
    if (s_localize)
        return s_localize(key, found);
    if (found)
        *found = false;
    return {};
}

void CoreServices::DrawColor(int rgba[4])
{
    if (s_drawColor)
    {
        s_drawColor(rgba);
        return;
    }
    for (int i = 0; i < 4; ++i)
        rgba[i] = 255;
}

std::u16string CoreServices::UserFolder() { return s_userFolder ? s_userFolder() : std::u16string(); }
