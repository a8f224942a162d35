// Forwards the application log's messages to the engine's console logger (shown only while a
// console window is open).
#pragma once

#include "framework/engLog.h"
#include "framework/engObject.h"

class NativeLogListener : public engObject, public engLog::Listener
{
public:
    void OnLogMessage(const std::u16string& text, int32_t level) override;

    // The console level of a log level: debug 1, warning 2, error and critical 3, others 0.
    static int ConsoleLevel(int32_t level);
};
