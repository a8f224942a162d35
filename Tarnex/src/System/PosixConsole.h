// The debug console on a terminal: lines go to an output descriptor (standard output by
// default), colours as ANSI escape sequences when the output is a terminal; keys typed into the
// terminal (standard input by default) are read one at a time without waiting.
#pragma once

#include "Tarnex/src/System/IConsole.h"

#include <string>

namespace Tarnex
{
class PosixConsole : public AbstractConsole
{
public:
    // Standard output and standard input; colours and clearing only when the output is a
    // terminal. While the console lives, a terminal on standard input hands over each key as it
    // is typed and does not echo it (its settings come back when the console goes).
    PosixConsole();
    // The descriptors stay open after the console; ansi selects escape sequences; inputFd -1
    // reads no keys. A given input descriptor keeps its settings.
    PosixConsole(int fd, bool ansi, int inputFd = -1);
    ~PosixConsole() override;
    PosixConsole(const PosixConsole&) = delete;
    PosixConsole& operator=(const PosixConsole&) = delete;

    int SetColor(int foreground, int background) override;
    int WriteLine(std::u16string_view text) override;
    int Write(std::u16string_view text) override;
    // One byte of the input when one is waiting; a line feed reads as 13 (Enter); 0 at the end of
    // the input, on an error or when nothing is waiting.
    int ReadKey() override;

    // The escape sequence that selects the two colour numbers.
    static std::string AnsiColor(int foreground, int background);
    // The text as UTF-8 for the terminal: control characters (other than tab) become "?" so
    // that logged data cannot move the cursor or reprogram the terminal, unpaired surrogates
    // become U+FFFD.
    static std::string TerminalText(std::u16string_view text);

private:
    bool WriteAll(std::string_view bytes);

    // Switches a terminal input to key-at-a-time without echo, remembering its settings.
    void EnterKeyMode();

    int m_fd;
    bool m_ansi;
    int m_inputFd;
    // The terminal settings to restore; empty when they were not changed.
    std::string m_savedTerminal;
    std::string m_buffer;
};
} // namespace Tarnex
