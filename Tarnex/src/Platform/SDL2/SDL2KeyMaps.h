// Translation tables from SDL's key codes, controller axes and buttons to the engine's codes,
// and display names of the engine's key and button codes. Read-only after program start.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Tarnex
{
// SDL keycode -> engine key code (Windows virtual-key numbering, with the engine's own codes
// 222-246 for lock, modifier, punctuation and media keys).
extern const std::map<int32_t, int32_t> KeyCodeMap;
// SDL controller axis -> engine axis.
extern const std::map<int32_t, int32_t> GamepadAxisMap;
// SDL controller button -> engine button.
extern const std::map<int32_t, int32_t> GamepadButtonMap;
// Engine key code -> display name.
extern const std::map<int32_t, std::string> KeyNames;
// Engine button -> display name.
extern const std::map<int32_t, std::string> GamepadButtonNames;

// Engine key codes the engine reads itself or that differ from the virtual-key numbers.
enum EngineKeyCode : int32_t
{
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyMenu = 18,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageDown = 33,
    kKeyPageUp = 34,
    kKeyCapsLock = 222,
    kKeyScrollLock = 223,
    kKeyNumLock = 224,
    kKeyPrintScreen = 225,
    kKeyPause = 226,
    kKeyLeftShift = 227,
    kKeyRightShift = 228,
    kKeyLeftCtrl = 229,
    kKeyRightCtrl = 230,
    kKeyLeftAlt = 231,
    kKeyRightAlt = 232,
    kKeyEquals = 233,
    kKeySlash = 234,
    kKeyBackslash = 235,
    kKeyMinus = 236,
    kKeyComma = 237,
    kKeyPeriod = 238,
    kKeyQuote = 239,
    kKeyBackquote = 240,
    kKeyMediaPlay = 243,
    kKeyMediaStop = 244,
    kKeyMediaNext = 245,
    kKeyMediaPrevious = 246,
};
} // namespace Tarnex
