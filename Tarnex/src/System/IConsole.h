// The engine's debug console: a text sink with colours that writes one line at a time.
#pragma once

#include <string_view>

namespace Tarnex
{
// Colour numbers of the console.
enum ConsoleColorNumber : int
{
    kConsoleBlack = 0,
    kConsoleWhite = 1,
    kConsoleGrey = 2,
    kConsoleLightRed = 3,
    kConsoleLightGreen = 4,
    kConsoleLightBlue = 5,
    kConsoleLightCyan = 6,
    kConsoleLightMagenta = 7,
    kConsoleYellow = 8,
    kConsoleRed = 9,
    kConsoleGreen = 10,
    kConsoleBlue = 11,
    kConsoleCyan = 12,
    kConsoleMagenta = 13,
    kConsoleDarkYellow = 14,
};

// The character attribute of a colour number: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
// Numbers outside the table are black.
constexpr int ConsoleColor(int number)
{
    constexpr int kAttributes[] = {0, 15, 7, 12, 10, 9, 11, 13, 14, 4, 2, 1, 3, 5, 6};
    return number >= 0 && number < 15 ? kAttributes[number] : 0;
}

class IConsole
{
public:
    virtual ~IConsole() = default;
    // Text colour for the following writes, both given as colour numbers.
    virtual int SetColor(int foreground, int background) = 0;
    // The same operation as SetColor.
    virtual int SetColors(int foreground, int background) = 0;
    // Writes the text, then moves to the start of the next line. Non-zero on success.
    virtual int WriteLine(std::u16string_view text) = 0;
    // Writes the text where the cursor stands, without a line end. Non-zero on success.
    virtual int Write(std::u16string_view text) = 0;
    // The next key typed into the console, without waiting and without echo; 0 when none is
    // waiting. Enter reads as 13.
    virtual int ReadKey() = 0;
};

// A console that writes lines and takes no typed keys unless a subclass says otherwise.
class AbstractConsole : public IConsole
{
public:
    int SetColors(int foreground, int background) override { return SetColor(foreground, background); }
    int Write(std::u16string_view) override { return 0; }
    int ReadKey() override { return 0; }
};
} // namespace Tarnex
