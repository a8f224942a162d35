// The game's hidden debug mode, asked by the windows that offer debug tools (the recipe editor):
// the application switches it and keeps it here, low in the order, so that any folder can ask.
#pragma once

namespace DebugMode
{
inline bool& Flag()
{
    static bool s_on = false;
    return s_on;
}
inline bool IsOn() { return Flag(); }
inline void Set(bool on) { Flag() = on; }
} // namespace DebugMode
