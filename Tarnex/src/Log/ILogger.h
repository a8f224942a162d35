// The engine's logger interface. Loggers form chains that end in the root logger, which turns
// every line into a log event.
#pragma once

#include <string>
#include <string_view>

namespace Tarnex
{
enum LogLevel : int
{
    kLogInfo = 0,
    kLogDebug = 1,
    kLogWarning = 2,
    kLogError = 3,
};

class ILogger
{
public:
    virtual ~ILogger() = default;
    virtual int Info(std::u16string_view text) = 0;
    virtual int Debug(std::u16string_view text) = 0;
    virtual int Warning(std::u16string_view text) = 0;
    virtual int Error(std::u16string_view text) = 0;
    // Writes one line (no line end) at level 0 to 3; the result is the implementation's.
    virtual int Log(int level, std::u16string_view text) = 0;
};

// Supplies the four level shortcuts; a logger only implements Log.
class AbstractLogger : public ILogger
{
public:
    int Info(std::u16string_view text) override { return Log(kLogInfo, text); }
    int Debug(std::u16string_view text) override { return Log(kLogDebug, text); }
    int Warning(std::u16string_view text) override { return Log(kLogWarning, text); }
    int Error(std::u16string_view text) override { return Log(kLogError, text); }
};
} // namespace Tarnex
