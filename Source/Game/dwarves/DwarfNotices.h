// What the dwarves show the player through the HUD above them: speech bubbles over a dwarf and
// lines of the on-screen message list. The HUD installs the services before the program's entry
// runs; until it does, a bubble is not shown (id -1) and a message line goes nowhere.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>

class DwarfNotices
{
public:
    // Shows the UTF-8 text in the HUD element named by the element name followed by "Hint",
    // pointing at the world point, for the seconds; the bubble's id, -1 when none was made.
    using AddBubbleFn = int32_t (*)(const String& element, const String& text, const vec2f& point, float seconds);
    // Removes the bubble; an unknown id (-1 among them) is ignored.
    using RemoveBubbleFn = void (*)(int32_t id);
    // Puts the line on the message list with its id and category.
    using AddMessageFn = void (*)(const String& text, int32_t id, int32_t category);

    static void Install(AddBubbleFn addBubble, RemoveBubbleFn removeBubble, AddMessageFn addMessage)
    {
        s_addBubble = addBubble;
        s_removeBubble = removeBubble;
        s_addMessage = addMessage;
    }
    static int32_t AddBubble(const String& element, const String& text, const vec2f& point, float seconds)
    {
        return s_addBubble ? s_addBubble(element, text, point, seconds) : -1;
    }
    static void RemoveBubble(int32_t id)
    {
        if (s_removeBubble)
            s_removeBubble(id);
    }
    static void AddMessage(const String& text, int32_t id, int32_t category)
    {
        if (s_addMessage)
            s_addMessage(text, id, category);
    }
    // Moves a bubble to point at the world point; an unknown id (-1 among them) is ignored.
    using MoveBubbleFn = void (*)(int32_t id, const vec2f& point);
    static void InstallMoveBubble(MoveBubbleFn moveBubble) { s_moveBubble = moveBubble; }
    static void MoveBubble(int32_t id, const vec2f& point)
    {
        if (s_moveBubble)
            s_moveBubble(id, point);
    }

private:
    static inline AddBubbleFn s_addBubble = nullptr;
    static inline RemoveBubbleFn s_removeBubble = nullptr;
    static inline AddMessageFn s_addMessage = nullptr;
    static inline MoveBubbleFn s_moveBubble = nullptr;
};
