// The debug console on a terminal: lines go to an output descriptor (standard output by
// default), colours as ANSI escape sequences when the output is a terminal.
#pragma once

#include "Tarnex/src/System/IConsole.h"

#include <string>

namespace Tarnex
{
class PosixConsole : public AbstractConsole
{
public:
    // Standard output; colours and clearing only when it is a terminal.
    PosixConsole();
    // The descriptor stays open after the console; ansi selects escape sequences.
    PosixConsole(int fd, bool ansi);
    ~PosixConsole() override;
    PosixConsole(const PosixConsole&) = delete;
    PosixConsole& operator=(const PosixConsole&) = delete;

    int SetColor(int foreground, int background) override;
    int WriteLine(std::u16string_view text) override;

    // The escape sequence that selects the two colour numbers.
    static std::string AnsiColor(int foreground, int background);
    // The text as UTF-8 for the terminal: control characters (other than tab) become "?" so
    // that logged data cannot move the cursor or reprogram the terminal, unpaired surrogates
    // become U+FFFD.
    static std::string TerminalText(std::u16string_view text);

private:
    bool WriteAll(std::string_view bytes);

    int m_fd;
    bool m_ansi;
    std::string m_buffer;
};
} // namespace Tarnex
