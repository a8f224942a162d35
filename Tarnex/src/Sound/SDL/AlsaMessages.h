// The ALSA library's own messages: without a sound card it prints a page of "ALSA lib ..." lines
// to the terminal while SDL looks for an output device; SDL's error text already says why the
// device could not be opened, and the audio log keeps that.
#pragma once

namespace Tarnex
{
// Keeps the ALSA library, when it is installed, from writing its messages to the standard error
// stream from now on. Safe to call again.
void SilenceAlsaMessages();
} // namespace Tarnex
