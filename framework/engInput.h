// The current input state (keys and modifiers, mouse buttons, cursor, wheel, touches, game
// controller) and the fan-out of the engine's input events to listeners of five kinds.
#pragma once

#include "Tarnex/src/Event/EngineEvent.h"
#include "core/Vec2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TouchToMouseListener;

class engInput
{
public:
    // Every hook is empty unless overridden.
    class Listener
    {
    public:
        virtual void OnKey(int32_t keyCode, int32_t down) { (void)keyCode, (void)down; }
        virtual void OnMouse(int32_t code, int32_t x, int32_t y) { (void)code, (void)x, (void)y; }
        // id: touch id or controller number; code: touch phase or controller code.
        virtual void OnEvent(int32_t id, int32_t code, int32_t value1, int32_t value2)
        {
            (void)id, (void)code, (void)value1, (void)value2;
        }
        virtual void OnGamepadButton(int32_t pad, int32_t button, int32_t down) { (void)pad, (void)button, (void)down; }
        virtual void OnGamepadAxis(int32_t pad, int32_t axis, int16_t value) { (void)pad, (void)axis, (void)value; }
        virtual void OnFifthEvent(float code, float value1, float value2) { (void)code, (void)value1, (void)value2; }

    protected:
        ~Listener() = default;
    };

    enum ListenerKind : int
    {
        kKeys = 0,
        kMouse = 1,
        kTouch = 2,
        kGamepad = 3,
        kFifth = 4,
        kListenerKinds = 5,
    };

    static constexpr int kKeyCount = 247;
    static constexpr int kPadButtonCount = 15;
    static constexpr int kPadAxisCount = 4;
    // The event type that only the fifth listener list hears.
    static constexpr uint32_t kFifthEventType = 5;

    // Created on first use; lives until the process ends.
    static engInput* Instance();

    // A fresh state whose touch list holds its own touch-to-mouse translator.
    engInput();
    ~engInput();
    engInput(const engInput&) = delete;
    engInput& operator=(const engInput&) = delete;

    void AddListener(Listener* listener, int kind);
    void RemoveListener(Listener* listener, int kind);

    void HandleEvent(const Tarnex::EngineEvent& event);
    // Clears the wheel gathered since the last reset; once a frame.
    void ResetFrame() { wheel[0] = wheel[1] = 0; }

    vec2i GetCursorPosition() const { return vec2i(cursor[0], cursor[1]); }
    // 1 down, 0 up; 0 for a code outside the table.
    int32_t GetKeyState(int32_t keyCode) const;
    // 0 left, 1 right, 2 middle; 0 for another index.
    int32_t GetMouseButton(int32_t button) const;
    int32_t IsShiftDown() const { return shift; }
    int32_t IsCtrlDown() const { return ctrl; }
    int32_t IsAltDown() const { return alt; }

    int32_t keys[kKeyCount] = {};
    int32_t shift = 0, ctrl = 0, alt = 0;
    int32_t buttons[3] = {};
    int32_t cursor[2] = {};
    int32_t wheel[2] = {};
    std::map<int32_t, vec2i> touches;
    int32_t padButtons[kPadButtonCount] = {};
    int16_t padAxes[kPadAxisCount] = {};

private:
    // Walks the list by position, so a listener may add or remove listeners while it is called.
    template <class F>
    void ForEach(int kind, F call)
    {
        const auto& list = m_listeners[kind];
        for (size_t i = 0; i < list.size(); ++i)
            call(list[i]);
    }

    std::vector<Listener*> m_listeners[kListenerKinds];
    std::unique_ptr<TouchToMouseListener> m_touchToMouse;
};
