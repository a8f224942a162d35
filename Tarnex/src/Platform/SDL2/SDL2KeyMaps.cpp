// Translation tables from SDL's key codes, controller axes and buttons to the engine's codes.
#include "Tarnex/src/Platform/SDL2/SDL2KeyMaps.h"

#include <SDL.h>

#include <initializer_list>
#include <utility>

namespace Tarnex
{
namespace
{
// Rows go in table order; a key that appears twice keeps its first value.
template <class V>
std::map<int32_t, V> BuildMap(std::initializer_list<std::pair<int32_t, V>> rows)
{
    std::map<int32_t, V> map;
    for (const auto& row : rows)
        map.emplace(row.first, row.second);
    return map;
}

// Irregular keys come from the table, while digits, letters and function keys come from the loops,
// which rely on SDL numbering each run without gaps. A key left out here is not found by
// SDL2KeyboardDevice, which then reports the event as not handled.
std::map<int32_t, int32_t> BuildKeyCodeMap()
{
    // Return and keypad Enter both give 13, so a listener cannot tell them apart. Page Down is 33
    // and Page Up 34, the numbers BuildKeyNames labels too, so change both together.
    std::map<int32_t, int32_t> map = BuildMap<int32_t>({
        {SDLK_SPACE, 32},
        {SDLK_SEMICOLON, 59},
        {SDLK_LEFTBRACKET, 219},
        {SDLK_RIGHTBRACKET, 221},
        {SDLK_ESCAPE, 27},
        {SDLK_RETURN, 13},
        {SDLK_TAB, 9},
        {SDLK_BACKSPACE, 8},
        {SDLK_INSERT, 45},
        {SDLK_DELETE, 46},
        {SDLK_LEFT, 37},
        {SDLK_UP, 38},
        {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},
        {SDLK_PAGEUP, kKeyPageUp},
        {SDLK_PAGEDOWN, kKeyPageDown},
        {SDLK_END, 35},
        {SDLK_HOME, 36},
        {SDLK_CAPSLOCK, kKeyCapsLock},
        {SDLK_SCROLLLOCK, kKeyScrollLock},
        {SDLK_NUMLOCKCLEAR, kKeyNumLock},
        {SDLK_KP_MULTIPLY, 106},
        {SDLK_KP_PLUS, 107},
        {SDLK_KP_MINUS, 109},
        {SDLK_KP_DECIMAL, 110},
        {SDLK_KP_DIVIDE, 111},
        {SDLK_KP_ENTER, kKeyEnter},
        {SDLK_PRINTSCREEN, kKeyPrintScreen},
        {SDLK_PAUSE, kKeyPause},
        {SDLK_LSHIFT, kKeyLeftShift},
        {SDLK_RSHIFT, kKeyRightShift},
        {SDLK_LCTRL, kKeyLeftCtrl},
        {SDLK_RCTRL, kKeyRightCtrl},
        {SDLK_LALT, kKeyLeftAlt},
        {SDLK_RALT, kKeyRightAlt},
        {SDLK_LGUI, 91},
        {SDLK_RGUI, 92},
        {SDLK_MENU, kKeyMenu},
        {SDLK_EQUALS, kKeyEquals},
        {SDLK_SLASH, kKeySlash},
        {SDLK_BACKSLASH, kKeyBackslash},
        {SDLK_MINUS, kKeyMinus},
        {SDLK_COMMA, kKeyComma},
        {SDLK_PERIOD, kKeyPeriod},
        {SDLK_QUOTE, kKeyQuote},
        {SDLK_BACKQUOTE, kKeyBackquote},
        {SDLK_AUDIOPLAY, kKeyMediaPlay},
        {SDLK_AUDIOSTOP, kKeyMediaStop},
        {SDLK_AUDIONEXT, kKeyMediaNext},
        {SDLK_AUDIOPREV, kKeyMediaPrevious},
    });
    // For i = 5 the top-row key gives 53 and the keypad key, SDLK_KP_1 + 4, gives 101. For i = 0
    // the same sum would land on the code before SDLK_KP_1, leaving keypad 0 unmapped.
    for (int i = 0; i < 10; ++i)
    {
        map.emplace(SDLK_0 + i, 48 + i);
        // SDL numbers the keypad digits 1 to 9 and then 0.
        map.emplace(i == 0 ? SDLK_KP_0 : SDLK_KP_1 + i - 1, 96 + i);
    }
    // SDL's letter codes are lowercase ASCII and the engine's are uppercase: SDLK_c, 99, becomes
    // 67.
    for (int i = 0; i < 26; ++i)
        map.emplace(SDLK_a + i, 65 + i);
    for (int i = 0; i < 12; ++i)
        map.emplace(SDLK_F1 + i, 112 + i);
    return map;
}

// Keyed by the engine's codes, not SDL's. Codes 222 to 246 have no name here, so a lookup must
// cope with a missing entry.
std::map<int32_t, std::string> BuildKeyNames()
{
    std::map<int32_t, std::string> map = BuildMap<std::string>({
        {8, "backspace"},  {9, "tab"},      {13, "enter"},     {18, "alt"},      {27, "escape"},  {32, "space"},
        {33, "page down"}, {34, "page up"}, {35, "end"},       {36, "home"},     {37, "left"},    {38, "up"},
        {39, "right"},     {40, "down"},    {45, "insert"},    {46, "delete"},   {58, "colon"},   {59, "semicolon"},
        {106, "multiply"}, {107, "add"},    {109, "subtract"}, {110, "decimal"}, {111, "divide"},
    });
    // Both digit ranges need distinct names: 53 reads "5" and 101 reads "numpad5".
    for (int i = 0; i < 10; ++i)
    {
        map.emplace(48 + i, std::string(1, char('0' + i)));
        map.emplace(96 + i, "numpad" + std::to_string(i));
    }
    for (int i = 0; i < 26; ++i)
        map.emplace(65 + i, std::string(1, char('A' + i)));
    // Codes count from 0 but names from 1, so 112 is "F1" and 123 is "F12".
    for (int i = 0; i < 12; ++i)
        map.emplace(112 + i, "F" + std::to_string(i + 1));
    return map;
}

// Holds 0 to count - 1, each mapped to itself; a count of zero or less gives an empty map.
std::map<int32_t, int32_t> BuildIdentityMap(int32_t count)
{
    std::map<int32_t, int32_t> map;
    for (int32_t i = 0; i < count; ++i)
        map.emplace(i, i);
    return map;
}
} // namespace

// The builders use constants only, so the order of these tables does not matter. Initializers of
// globals in other source files must not read them, as they may run first.
const std::map<int32_t, int32_t> KeyCodeMap = BuildKeyCodeMap();
const std::map<int32_t, int32_t> GamepadAxisMap = BuildIdentityMap(SDL_CONTROLLER_AXIS_MAX);
// Covers buttons 0 to 14, the same bound SDL2GamepadDevice checks and the last row of
// GamepadButtonNames; extend all three together.
const std::map<int32_t, int32_t> GamepadButtonMap = BuildIdentityMap(15);
const std::map<int32_t, std::string> KeyNames = BuildKeyNames();
const std::map<int32_t, std::string> GamepadButtonNames = BuildMap<std::string>({
    {0, "A"},
    {1, "B"},
    {2, "X"},
    {3, "Y"},
    {4, "Back"},
    {5, "Guide"},
    {6, "Start"},
    {7, "Left Stick"},
    {8, "Right Stick"},
    {9, "Left Shoulder"},
    {10, "Right Shoulder"},
    {11, "DPad Up"},
    {12, "DPad Down"},
    {13, "DPad Left"},
    {14, "DPad Right"},
});
} // namespace Tarnex
