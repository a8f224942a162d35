// The input state and its listeners.
#include "framework/engInput.h"

#include "framework/TouchToMouseListener.h"

#include <algorithm>

using namespace Tarnex;

namespace
{
// Turns engine events into listener calls and into state that can be polled. HandleEvent unpacks
// an event's words by position, calls the listeners of the matching kind, and only then updates
// the stored state, so a listener that polls during its callback still sees the state from before
// the event. Listeners are kept in one list per kind, and the touch list starts out with an object
// that the input itself owns.
int32_t Word(const EngineEvent& e, int i) { return static_cast<int32_t>(e.words[i]); }
} // namespace

engInput* engInput::Instance()
{
    // Made on the first call and held by a plain pointer, so it is not destroyed with the other
    // statics at exit.
    static engInput* s_instance = new engInput();
    return s_instance;
}

engInput::engInput() : m_touchToMouse(std::make_unique<TouchToMouseListener>())
{
    // The list holds a plain pointer while m_touchToMouse keeps ownership; being first, it stands
    // ahead of touch listeners added later.
    m_listeners[kTouch].push_back(m_touchToMouse.get());
}

engInput::~engInput() = default;

void engInput::AddListener(Listener* listener, int kind)
{
    if (!listener || kind < 0 || kind >= kListenerKinds)
        return;
    auto& list = m_listeners[kind];
    // A listener is listed once per kind but may be in several kinds. The lists do not own it, so
    // it must be removed from each before it is destroyed.
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void engInput::RemoveListener(Listener* listener, int kind)
{
    if (kind < 0 || kind >= kListenerKinds)
        return;
    auto& list = m_listeners[kind];
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

// The stored value is the masked down flag, so test it for nonzero, not for 1. Codes outside the
// table answer 0.
int32_t engInput::GetKeyState(int32_t keyCode) const { return keyCode >= 0 && keyCode < kKeyCount ? keys[keyCode] : 0; }

int32_t engInput::GetMouseButton(int32_t button) const { return button >= 0 && button < 3 ? buttons[button] : 0; }

void engInput::HandleEvent(const EngineEvent& e)
{
    switch (e.Type())
    {
    case kEventPointer:
    {
        int32_t code = Word(e, 2), x = Word(e, 3), y = Word(e, 4);
        ForEach(kMouse, [&](Listener* l) { l->OnMouse(code, x, y); });
        switch (code)
        {
        case kPointerLeftUp:
        case kPointerRightUp:
        // The subtraction needs the left, right and middle codes to be consecutive in that order,
        // giving 0, 1 and 2; the down and double-click cases need the same.
        case kPointerMiddleUp: buttons[code - kPointerLeftUp] = 0; break;
        case kPointerLeftDown:
        case kPointerRightDown:
        case kPointerMiddleDown: buttons[code - kPointerLeftDown] = 1; break;
        case kPointerLeftDoubleClick:
        case kPointerRightDoubleClick:
        // A double click counts as a press, so the button reads as held until its up event.
        case kPointerMiddleDoubleClick: buttons[code - kPointerLeftDoubleClick] = 1; break;
        case kPointerMove:
        case kPointerDrag:
            cursor[0] = x;
            cursor[1] = y;
            break;
        case kPointerWheel:
            // For the wheel, x and y are amounts and not a position; they add up, so 120 followed
            // by -40 leaves 80.
            wheel[0] += x;
            wheel[1] += y;
            break;
        default: break;
        }
        break;
    }
    case kEventKey:
    {
        int32_t key = Word(e, 2), flags = Word(e, 4);
        ForEach(kKeys, [&](Listener* l) { l->OnKey(key, flags & kKeyDown); });
        // The modifiers are replaced on each key event, even when the key code is outside the
        // table and its own state is not stored.
        shift = flags & kKeyShift;
        ctrl = flags & kKeyCtrl;
        alt = flags & kKeyAlt;
        if (key >= 0 && key < kKeyCount)
            keys[key] = flags & kKeyDown;
        break;
    }
    case kEventTouch:
    {
        int32_t phase = Word(e, 2), id = Word(e, 3), x = Word(e, 4), y = Word(e, 5);
        ForEach(kTouch, [&](Listener* l) { l->OnEvent(id, phase, x, y); });
        // A move with an unknown id starts an entry, and an up or a cancel drops it, so touches
        // holds just the contacts still down.
        if (phase == kTouchDown || phase == kTouchMoved)
            touches[id] = vec2i(x, y);
        else if (phase == kTouchUp || phase == kTouchCancelled)
            touches.erase(id);
        break;
    }
    case kFifthEventType:
    {
        float code = static_cast<float>(Word(e, 2)), value = static_cast<float>(Word(e, 3));
        // The one value is passed for both later arguments, and no state is kept for this kind.
        ForEach(kFifth, [&](Listener* l) { l->OnFifthEvent(code, value, value); });
        break;
    }
    case kEventGamepad:
    {
        int32_t code = Word(e, 2), pad = Word(e, 3), index = Word(e, 4), value = Word(e, 5);
        // Only the low 16 bits count, read as signed: 0xFFFF becomes -1 and 0x8000 becomes -32768.
        int16_t axisValue = static_cast<int16_t>(e.words[5] & 0xFFFFu);
        ForEach(kGamepad, [&](Listener* l) {
            if (code == kGamepadAxis)
                l->OnGamepadAxis(pad, index, axisValue);
            else if (code == kGamepadButtonDown)
                l->OnGamepadButton(pad, index, 1);
            else if (code == kGamepadButtonUp)
                l->OnGamepadButton(pad, index, 0);
            // Called for every gamepad code, also after the specific call, with the full value.
            // Touch events use the same method with id, phase and position, so a listener in both
            // lists must tell them apart.
            l->OnEvent(pad, code, index, value);
        });
        // Stored by index alone: pads share the entries and the latest event wins. An index
        // outside the table still reached the listeners above.
        if (code == kGamepadAxis && index >= 0 && index < kPadAxisCount)
            padAxes[index] = axisValue;
        else if (code == kGamepadButtonDown && index >= 0 && index < kPadButtonCount)
            padButtons[index] = 1;
        else if (code == kGamepadButtonUp && index >= 0 && index < kPadButtonCount)
            padButtons[index] = 0;
        break;
    }
    default: break;
    }
}
