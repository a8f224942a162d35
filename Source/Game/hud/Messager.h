// The on-screen message lines of the running game.
// Stand-in: AddMessage writes the message to the log as a warning and keeps it in the list of
// lines (the last 30); the lines on screen, their categories, ageing, replacement by id, colours and fading
// come with the heads-up display.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class Messager
{
public:
    // One message line.
    struct MessageLine
    {
        // -1 is an ordinary line.
        int32_t id = -1;
        String text;
    };

    // id -1 is an ordinary message line.
    static void AddMessage(const String& text, int32_t id);
    // The lines added since the last Clear, oldest first (the last 30).
    static const std::vector<MessageLine>& GetLines();
    // Removes every line.
    static void Clear();
};
