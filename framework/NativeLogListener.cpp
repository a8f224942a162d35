// The console forwarder of the application log.
#include "framework/NativeLogListener.h"

#include "Tarnex/src/IEngine.h"

// Hands each message of the application log to the engine's console after mapping its level to a
// console number; without an engine the message is dropped.
int NativeLogListener::ConsoleLevel(int32_t level)
{
    switch (level)
    {
    case engLogDebug: return 1;
    case engLogWarning: return 2;
    case engLogError:
    case engLogCritical: return 3;
    default: return 0;
    }
}

void NativeLogListener::OnLogMessage(const std::u16string& text, int32_t level)
{
    if (IEngine* engine = engGetEngine())
        engine->ConsoleLog(ConsoleLevel(level), text.c_str());
}
