// The ALSA library's message handler, replaced through the dynamic loader: SDL loads the library
// itself at run time, so the engine neither links it nor needs its headers.
#include "Tarnex/src/Sound/SDL/AlsaMessages.h"

#include <dlfcn.h>

namespace Tarnex
{
namespace
{
// The library's handler type: file, line, function, error number, printf format and arguments.
using AlsaMessageHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetHandler = int (*)(AlsaMessageHandler);

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
} // namespace

void SilenceAlsaMessages()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    // The name SDL opens; the handle is kept, so the library and its handler stay loaded when
    // SDL closes its own handle.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    auto setHandler = reinterpret_cast<AlsaSetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (setHandler)
        setHandler(&IgnoreAlsaMessage);
}
} // namespace Tarnex
