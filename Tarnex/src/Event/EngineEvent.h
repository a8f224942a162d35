// The engine's 32-byte event record: eight 32-bit words, word 0 the type.
#pragma once

#include <cstdint>

namespace Tarnex
{
enum EngineEventType : uint32_t
{
    kEventWindow = 1,
    kEventPointer = 2,
    kEventKey = 3,
    kEventTouch = 4,
    kEventLog = 6,
    kEventGamepad = 7,
};

enum WindowEventSubType : uint32_t
{
    kWindowResized = 0,
    kWindowFocusLost = 1,
    kWindowFocusGained = 2,
    kWindowLowMemory = 3,
    kWindowEngineInitialised = 4,
    kWindowTerminating = 5,
    kWindowWillEnterBackground = 6,
    kWindowDidEnterBackground = 7,
    kWindowWillEnterForeground = 8,
    kWindowDidEnterForeground = 9,
};

enum PointerKind : uint32_t
{
    kPointerLeftUp = 1,
    kPointerRightUp = 2,
    kPointerMiddleUp = 3,
    kPointerLeftDown = 4,
    kPointerRightDown = 5,
    kPointerMiddleDown = 6,
    kPointerLeftDoubleClick = 7,
    kPointerRightDoubleClick = 8,
    kPointerMiddleDoubleClick = 9,
    kPointerMove = 10,
    kPointerWheel = 11,
    kPointerDrag = 12,
};

enum KeyFlags : uint32_t
{
    kKeyDown = 1,
    kKeyShift = 2,
    kKeyCtrl = 4,
    kKeyAlt = 8,
};

enum TouchPhase : uint32_t
{
    kTouchDown = 0,
    kTouchMoved = 1,
    kTouchUp = 2,
    // Never posted by this engine; input listeners treat it like a lifted finger.
    kTouchCancelled = 3,
};

enum GamepadSubType : uint32_t
{
    kGamepadConnected = 0,
    kGamepadDisconnected = 1,
    kGamepadAxis = 2,
    kGamepadButtonDown = 3,
    kGamepadButtonUp = 4,
};

struct EngineEvent
{
    uint32_t words[8] = {};

    uint32_t Type() const { return words[0]; }
    // Log events: word 2 is a handle of the line's text, kept by the queue that posted it until
    // that queue is cleared (a pointer does not fit a 32-bit word on a 64-bit build).
    const char16_t* LogText() const;
};
static_assert(sizeof(EngineEvent) == 32);
} // namespace Tarnex
