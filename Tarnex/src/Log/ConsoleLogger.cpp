// Console logger of the debug console.
#include "Tarnex/src/Log/ConsoleLogger.h"

#include "Tarnex/src/System/IConsole.h"

#include <utility>

namespace Tarnex
{
// Picks a console colour from each line's level and writes the line in it, holding shared
// ownership of the console.
ConsoleLogger::ConsoleLogger(std::shared_ptr<IConsole> console) : m_console(std::move(console)) {}

int ConsoleLogger::LevelColor(int level)
{
    switch (level)
    {
    case kLogDebug: return kConsoleGrey;
    case kLogWarning: return kConsoleYellow;
    case kLogError: return kConsoleLightRed;
    default: return kConsoleWhite;
    }
}

int ConsoleLogger::Log(int level, std::u16string_view text)
{
    if (!m_console)
        return 0;
    // Set for every line, so none depends on the colour an earlier one left.
    m_console->SetColor(LevelColor(level), kConsoleBlack);
    return m_console->WriteLine(text);
}
} // namespace Tarnex
