// The on-screen message lines of the running game.
// Stand-in: AddMessage only writes the message to the log as a warning; the lines on screen, their
// colours and fading, and what the id selects come with the heads-up display.
#pragma once

#include "core/BaseString.h"

#include <cstdint>

class Messager
{
public:
    // id -1 is an ordinary message line.
    static void AddMessage(const String& text, int32_t id);
};
