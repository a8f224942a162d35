// Which kind of video driver SDL runs: one that shows windows on a display, or a headless one; and
// the start of SDL's video, tried again while a display that the environment names does not answer.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <cstdint>
#include <functional>

namespace Tarnex
{
// True for SDL's drivers that show nothing: "dummy" and "offscreen".
bool IsHeadlessVideoDriver(const char* name);
// True when SDL's video runs on a headless driver that nobody asked for: SDL falls back on one
// when it finds no display, and a window there would stay invisible. Asking for a driver (the
// SDL_VIDEODRIVER variable, as the tests do) makes any driver count as wanted.
bool RunsHeadlessWithoutAsking();

// How often and after what pauses the video start is tried.
struct VideoStartTries
{
    int tries = 4;
    // The pause before the second try; each later pause is twice the one before.
    uint32_t firstPauseMs = 250;
    // Waits the pause (SDL_Delay when empty); the tests pass their own.
    std::function<void(uint32_t ms)> pause;
};

// Starts SDL's video subsystem. A display that the environment names (DISPLAY, WAYLAND_DISPLAY)
// may fail to answer for a moment: an X server under load refuses or drops a connection, and SDL
// then falls back on its headless driver without an error, or fails. So while video does not
// start, or starts headless without being asked while a display is named, the try is logged
// (the display, the driver SDL chose and SDL's own error text) and video is stopped and started
// again after a pause, up to tries times in all. Without a named display there is nothing to
// wait for: one try. False when video did not start (logged with SDL's error); a headless start
// that the tries did not mend is left to the window's creation, which says no display was found.
bool StartVideo(ILogger* logger, const VideoStartTries& tries = {});
} // namespace Tarnex
