// Mouse: buttons with double clicks, motion, drags and the wheel.
#include "Tarnex/src/Platform/SDL2/SDL2MouseDevice.h"

#include <SDL.h>

namespace Tarnex
{
namespace
{
// Turns SDL mouse events into pointer messages on the shared queue. HandleEvent keeps state per
// button: the held flags, written on press and release, decide whether motion goes out as a drag
// or a move, and the press times decide double clicks. Those times come from the replaceable tick
// source, which starts as this wrapper, and not from the event's own timestamp. The result tells
// whether the event was consumed.
uint32_t SdlTicks() { return SDL_GetTicks(); }
} // namespace

SDL2MouseDevice::SDL2MouseDevice(std::shared_ptr<ILogger> logger, std::shared_ptr<EventQueue> queue)
    : SDL2InputDevice(std::move(logger), std::move(queue)), m_ticks(&SdlTicks)
{
}

bool SDL2MouseDevice::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    {
        // Side buttons are tracked in m_pressed too but do not turn motion into a drag.
        bool held = m_pressed[SDL_BUTTON_LEFT] || m_pressed[SDL_BUTTON_MIDDLE] || m_pressed[SDL_BUTTON_RIGHT];
        m_queue->PostMouse(held ? kPointerDrag : kPointerMove, float(event.motion.x), float(event.motion.y));
        return true;
    }
    case SDL_MOUSEWHEEL: m_queue->PostMouse(kPointerWheel, float(event.wheel.x), float(event.wheel.y)); return true;
    case SDL_MOUSEBUTTONUP:
    {
        int button = event.button.button;
        if (button >= kButtonCount)
            return false;
        float x = float(event.button.x), y = float(event.button.y);
        m_pressed[button] = false;
        if (button == SDL_BUTTON_LEFT)
            m_queue->PostMouse(kPointerLeftUp, x, y);
        else if (button == SDL_BUTTON_RIGHT)
            m_queue->PostMouse(kPointerRightUp, x, y);
        else if (button == SDL_BUTTON_MIDDLE)
            m_queue->PostMouse(kPointerMiddleUp, x, y);
        // Posted after the up message and whatever other buttons are still held; a side button's
        // release posts just this.
        m_queue->PostMouse(kPointerMove, x, y);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    {
        int button = event.button.button;
        if (button >= kButtonCount)
            return false;
        float x = float(event.button.x), y = float(event.button.y);
        // Read before the new time overwrites it. The unsigned difference survives the counter's
        // wrap: presses at 1000 and 1250 pair up, at 1000 and 1251 they do not.
        uint32_t previous = m_pressTime[button];
        bool pressedBefore = m_pressedBefore[button];
        m_pressed[button] = true;
        m_pressedBefore[button] = true;
        m_pressTime[button] = m_ticks();
        uint32_t down = 0, doubleClick = 0;
        if (button == SDL_BUTTON_LEFT)
            down = kPointerLeftDown, doubleClick = kPointerLeftDoubleClick;
        else if (button == SDL_BUTTON_RIGHT)
            down = kPointerRightDown, doubleClick = kPointerRightDoubleClick;
        else if (button == SDL_BUTTON_MIDDLE)
            down = kPointerMiddleDown, doubleClick = kPointerMiddleDoubleClick;
        if (down)
            m_queue->PostMouse(down, x, y);
        // A button's first press has no earlier press to pair with, however early it comes.
        if (doubleClick && pressedBefore && m_pressTime[button] - previous <= kDoubleClickMs)
            m_queue->PostMouse(doubleClick, x, y);
        return true;
    }
    default: return false;
    }
}
} // namespace Tarnex
