// The platform's modal error message box, for the messages that must reach the player even when
// the engine can no longer draw (the crash report).
#pragma once

namespace Tarnex
{
// True when a message box can be shown: SDL's video runs on a driver with a display, or, before
// it runs, the environment names a display and no headless driver is chosen.
bool CanShowMessageBox();
// Shows a modal error box without owner window and waits until it is closed. Texts are UTF-8.
// False when no box could be shown.
bool ShowErrorMessageBox(const char* title, const char* text);
} // namespace Tarnex
