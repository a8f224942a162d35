// A logger that writes each line to the debug console in the colour of its level.
#pragma once

#include "Tarnex/src/Log/ILogger.h"

#include <memory>

namespace Tarnex
{
class IConsole;

class ConsoleLogger : public AbstractLogger
{
public:
    explicit ConsoleLogger(std::shared_ptr<IConsole> console);

    // Console colour of a level: info white, debug grey, warning yellow, error light red;
    // unknown levels are written like info.
    static int LevelColor(int level);

    // Sets the colour (on black), then writes the text as one console line; returns the
    // console's result, 0 without a console.
    int Log(int level, std::u16string_view text) override;

    const std::shared_ptr<IConsole>& Console() const { return m_console; }

private:
    std::shared_ptr<IConsole> m_console;
};
} // namespace Tarnex
