// Result codes of the audio system's loading and file callbacks, and their log texts.
#pragma once

#include <string>

namespace Tarnex
{
enum AudioResult : int
{
    kAudioOk = 0,
    kAudioErrFileBad = 13,
    kAudioErrFileCouldNotSeek = 14,
    kAudioErrFileNotFound = 18,
    kAudioErrFormat = 19,
    kAudioErrOutput = 28,
    kAudioErrMemory = 38,
};

// "Error " + the code + ":" + its description; "Unknown error." for codes without one.
std::u16string AudioErrorText(int code);
} // namespace Tarnex
