// The key, axis and button tables and their names.
#include "Tarnex/src/Platform/SDL2/SDL2KeyMaps.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace Tarnex;

namespace
{
// Gives -1 for a key that isn't in the table, so the cases below can list unmapped keys next to
// mapped ones.
int KeyCode(int32_t sdlKey)
{
    auto found = KeyCodeMap.find(sdlKey);
    return found == KeyCodeMap.end() ? -1 : found->second;
}
} // namespace

// The cases below only sample the tables. The exact sizes also catch an entry added or lost
// elsewhere, so they must change together with the tables.
TEST(KeyMaps, TableSizes)
{
    EXPECT_EQ(KeyCodeMap.size(), 108u);
    EXPECT_EQ(KeyNames.size(), 81u);
    EXPECT_EQ(GamepadAxisMap.size(), 6u);
    EXPECT_EQ(GamepadButtonMap.size(), 15u);
    EXPECT_EQ(GamepadButtonNames.size(), 15u);
}

TEST(KeyMaps, SdlKeysToEngineCodes)
{
    struct Case
    {
        int32_t sdl;
        int engine;
    };
    // Letters use their uppercase ASCII code: SDLK_a is 97 in SDL but gives 65. Several keys may
    // share a code, as Return and keypad Enter do with 13. Page up is 34 and page down 33, and the
    // names table has to agree with that order.
    const Case cases[] = {
        {SDLK_SPACE, 32},
        {SDLK_0, 48},
        {SDLK_9, 57},
        {SDLK_a, 65},
        {SDLK_j, 74},
        {SDLK_k, 75},
        {SDLK_z, 90},
        {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 13},
        {SDLK_KP_0, 96},
        {SDLK_KP_1, 97},
        {SDLK_KP_9, 105},
        {SDLK_PAGEUP, 34},
        {SDLK_PAGEDOWN, 33},
        {SDLK_LSHIFT, 227},
        {SDLK_RSHIFT, 228},
        {SDLK_LCTRL, 229},
        {SDLK_RALT, 232},
        {SDLK_LGUI, 91},
        {SDLK_MENU, 18},
        {SDLK_F1, 112},
        {SDLK_F12, 123},
        {SDLK_CAPSLOCK, 222},
        {SDLK_NUMLOCKCLEAR, 224},
        {SDLK_BACKQUOTE, 240},
        {SDLK_AUDIOPREV, 246},
        {SDLK_SEMICOLON, 59},
        {SDLK_RIGHTBRACKET, 221},
        {SDLK_KP_MINUS, 109},
        {SDLK_KP_DIVIDE, 111},
        {SDLK_ESCAPE, 27},
        {SDLK_DELETE, 46},
        // Keys without an engine code.
        {SDLK_F13, -1},
        {SDLK_COLON, -1},
        {SDLK_KP_EQUALS, -1},
        {SDLK_MUTE, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCode(c.sdl), c.engine) << SDL_GetKeyName(c.sdl);
}

TEST(KeyMaps, NoKeyGivesThePlainModifierCodes)
{
    // Shift and Ctrl have codes of their own for each side, such as 227 and 228 for the Shift
    // keys, so 16 and 17 must not turn up as values.
    for (const auto& [sdl, engine] : KeyCodeMap)
    {
        EXPECT_NE(engine, 16) << sdl;
        EXPECT_NE(engine, 17) << sdl;
    }
}

TEST(KeyMaps, Names)
{
    EXPECT_EQ(KeyNames.at(34), "page up");
    EXPECT_EQ(KeyNames.at(33), "page down");
    EXPECT_EQ(KeyNames.at(18), "alt");
    EXPECT_EQ(KeyNames.at(48), "0");
    EXPECT_EQ(KeyNames.at(65), "A");
    EXPECT_EQ(KeyNames.at(96), "numpad0");
    EXPECT_EQ(KeyNames.at(105), "numpad9");
    EXPECT_EQ(KeyNames.at(58), "colon");
    EXPECT_EQ(KeyNames.at(123), "F12");
    // Some of these codes are produced by real keys, for example 91 by the left GUI key and 222 by
    // Caps Lock. A mapped key can thus lack a name, and at() would throw for it.
    for (int code : {91, 92, 219, 221, 222, 230, 246})
        EXPECT_EQ(KeyNames.count(code), 0u) << code;
    EXPECT_EQ(GamepadButtonNames.at(0), "A");
    EXPECT_EQ(GamepadButtonNames.at(9), "Left Shoulder");
    EXPECT_EQ(GamepadButtonNames.at(14), "DPad Right");
}

TEST(KeyMaps, ControllerAxesAndButtonsMapToThemselves)
{
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GamepadAxisMap.at(i), i);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(GamepadButtonMap.at(i), i);
    // 6 and 15 are the first indices past the end of each table.
    EXPECT_EQ(GamepadAxisMap.count(6), 0u);
    EXPECT_EQ(GamepadButtonMap.count(15), 0u);
    EXPECT_EQ(GamepadAxisMap.at(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 4);
}
