// Texts of the audio system's result codes.
#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include "Tarnex/portable/Portable.h"

namespace Tarnex
{
// Builds the log text for a result code by joining the number and a description picked in the
// switch, so kAudioErrFileBad gives "Error 13:Error loading file." without a space after the
// colon. Codes not listed return from the switch directly, so the description is never null when
// it is joined.
std::u16string AudioErrorText(int code)
{
    const char* description = nullptr;
    switch (code)
    {
    case kAudioOk: description = "No errors."; break;
    case kAudioErrFileBad: description = "Error loading file."; break;
    case kAudioErrFileCouldNotSeek: description = "Couldn't perform seek operation."; break;
    case kAudioErrFileNotFound: description = "File not found."; break;
    case kAudioErrFormat: description = "Unsupported file or audio format."; break;
    case kAudioErrOutput: description = "Error initializing output device."; break;
    case kAudioErrMemory: description = "Not enough memory or resources."; break;
    default: return u"Unknown error.";
    }
    return u"Error " + Utf8ToWideString(std::to_string(code)) + u":" + Utf8ToWideString(description);
}
} // namespace Tarnex
