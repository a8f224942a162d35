// Terminal console: ANSI colours, one line per write.
#include "Tarnex/src/System/PosixConsole.h"

#include "Tarnex/portable/Portable.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace Tarnex
{
namespace
{
// The ANSI colour index (red bit 0, green bit 1, blue bit 2) and brightness of an attribute.
int AnsiIndex(int attribute)
{
    // Red and blue swap ends: attribute 12 (bright red) gives 1 and attribute 9 (bright blue)
    // gives 4. Bit 3 is dropped here; AnsiColor turns it into the bright range.
    return ((attribute & 4) ? 1 : 0) | ((attribute & 2) ? 2 : 0) | ((attribute & 1) ? 4 : 0);
}
} // namespace

PosixConsole::PosixConsole() : PosixConsole(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1, STDIN_FILENO) { EnterKeyMode(); }

PosixConsole::PosixConsole(int fd, bool ansi, int inputFd) : m_fd(fd), m_ansi(ansi), m_inputFd(inputFd)
{
    // A fresh console starts empty with the cursor in the top-left corner.
    if (m_ansi)
        WriteAll("\x1b[0m\x1b[2J\x1b[H");
}

PosixConsole::~PosixConsole()
{
    if (m_ansi)
        WriteAll("\x1b[0m");
    if (!m_savedTerminal.empty())
    {
        termios saved{};
        std::memcpy(&saved, m_savedTerminal.data(), sizeof saved);
        ::tcsetattr(m_inputFd, TCSANOW, &saved);
    }
}

void PosixConsole::EnterKeyMode()
{
    if (m_inputFd < 0 || isatty(m_inputFd) != 1)
        return;
    termios settings{};
    if (::tcgetattr(m_inputFd, &settings) != 0)
        return;
    // Kept as raw bytes before the edits below, for the destructor to copy back.
    m_savedTerminal.assign(reinterpret_cast<const char*>(&settings), sizeof settings);
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0, a read returns at once even when no key is waiting.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // Nothing was changed, so the destructor must have nothing to restore.
    if (::tcsetattr(m_inputFd, TCSANOW, &settings) != 0)
        m_savedTerminal.clear();
}

int PosixConsole::ReadKey()
{
    if (m_inputFd < 0)
        return 0;
    // The zero timeout keeps the read below from blocking on an input that never entered key mode,
    // such as a pipe.
    pollfd waiting{m_inputFd, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0)
        return 0;
    unsigned char byte = 0;
    // The end of the input can also poll as readable; read then gives 0 bytes and no key is
    // reported.
    if (::read(m_inputFd, &byte, 1) != 1)
        return 0;
    return byte == '\n' ? 13 : byte;
}

int PosixConsole::Write(std::u16string_view text) { return WriteAll(TerminalText(text)) ? 1 : 0; }

std::string PosixConsole::AnsiColor(int foreground, int background)
{
    int fg = ConsoleColor(foreground);
    int bg = ConsoleColor(background);
    // Colours 3 on 0 become attributes 12 and 0, so the codes are 90 + 1 and 40 + 0:
    // "\x1b[91;40m".
    return "\x1b[" + std::to_string(((fg & 8) ? 90 : 30) + AnsiIndex(fg)) + ";" +
           std::to_string(((bg & 8) ? 100 : 40) + AnsiIndex(bg)) + "m";
}

std::string PosixConsole::TerminalText(std::u16string_view text)
{
    std::u16string clean(text);
    for (size_t i = 0; i < clean.size(); ++i)
    {
        const char16_t u = clean[i];
        // A valid pair is stepped over whole, otherwise its low half would be taken for an
        // unpaired one on the next turn.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF)
            ++i;
        else if (u >= 0xD800 && u <= 0xDFFF)
            clean[i] = 0xFFFD;
        else if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0))
            clean[i] = u'?';
    }
    // Every surrogate left is paired, so the conversion cannot fail.
    return WideToUtf8String(clean);
}

int PosixConsole::SetColor(int foreground, int background)
{
    // Without escape sequences there is nothing to send, which counts as success.
    if (!m_ansi)
        return 1;
    return WriteAll(AnsiColor(foreground, background)) ? 1 : 0;
}

int PosixConsole::WriteLine(std::u16string_view text)
{
    // Text and line feed are joined first, so that they normally go out in a single write.
    m_buffer = TerminalText(text);
    m_buffer.push_back('\n');
    return WriteAll(m_buffer) ? 1 : 0;
}

bool PosixConsole::WriteAll(std::string_view bytes)
{
    while (!bytes.empty())
    {
        // write may take only part of the bytes; the loop sends the rest.
        ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
} // namespace Tarnex
