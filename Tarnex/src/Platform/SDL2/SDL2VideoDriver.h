// Which kind of video driver SDL runs: one that shows windows on a display, or a headless one.
#pragma once

namespace Tarnex
{
// True for SDL's drivers that show nothing: "dummy" and "offscreen".
bool IsHeadlessVideoDriver(const char* name);
// True when SDL's video runs on a headless driver that nobody asked for: SDL falls back on one
// when it finds no display, and a window there would stay invisible. Asking for a driver (the
// SDL_VIDEODRIVER variable, as the tests do) makes any driver count as wanted.
bool RunsHeadlessWithoutAsking();
} // namespace Tarnex
