// Locale, system information and the terminal console.
#include "Tarnex/src/System/PosixConsole.h"
#include "Tarnex/src/System/PosixLocale.h"
#include "Tarnex/src/System/PosixSystemInfo.h"

#include "tests/Tarnex/System/ScopedEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace Tarnex;

namespace
{
// A pipe whose read end collects what a console writes.
class Pipe
{
public:
    // The constructor uses EXPECT because googletest's ASSERT macros return from the function,
    // which a constructor does not allow.
    Pipe()
    {
        EXPECT_EQ(pipe(m_fds), 0);
        // The write end is still open while Drain runs, so a blocking read of an empty pipe would
        // hang the test. Non-blocking, it returns -1 and ends the loop.
        fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    // The descriptor still belongs to the Pipe, which closes it, so a Pipe is declared before the
    // console that writes to it.
    int WriteEnd() const { return m_fds[1]; }
    // Reading removes the bytes from the pipe, so each call returns just what was written since
    // the last one.
    std::string Drain()
    {
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(m_fds[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

private:
    // If pipe() fails, the destructor closes -1, which merely fails, instead of closing descriptor
    // 0, the standard input.
    int m_fds[2] = {-1, -1};
};
} // namespace

TEST(PosixLocale, LanguageOfLocaleNames)
{
    struct Case
    {
        // The language is the part before the underscore, dot or end, in lower case: "FR" gives
        // "fr". "C" and "POSIX" name no language, and "e1" is turned down for its digit.
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "en"},
        {"de_DE", "de"},
        {"pt_BR.utf8@euro", "pt"},
        {"FR", "fr"},
        {"fil_PH", "fil"},
        {"ru", "ru"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
        {"e1_XX", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosixLocale::LanguageOfLocaleName(c.name), c.code) << c.name;
}

TEST(PosixLocale, LanguageCodeFollowsLocaleVariablesInOrder)
{
    PosixLocale locale;
    {
        // All three are set here, so the result shows which one is asked first: LC_ALL, then
        // LC_MESSAGES, then LANG.
        ScopedEnv all("LC_ALL", "de_DE.UTF-8"), messages("LC_MESSAGES", "fr_FR"), lang("LANG", "es_ES");
        EXPECT_EQ(locale.GetLanguageCode(), "de");
    }
    {
        // An empty LC_ALL counts as no setting and must not hide the variables after it.
        ScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", "fr_FR"), lang("LANG", "es_ES");
        EXPECT_EQ(locale.GetLanguageCode(), "fr");
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", "es_ES");
        EXPECT_EQ(locale.GetLanguageCode(), "es");
    }
    {
        // "C.UTF-8" yields no language from LanguageOfLocaleName; GetLanguageCode then answers
        // "en", as it does with no variable to go by.
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", "C.UTF-8");
        EXPECT_EQ(locale.GetLanguageCode(), "en");
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
        EXPECT_EQ(locale.GetLanguageCode(), "en");
    }
}

TEST(PosixLocale, Utf8ToWide)
{
    PosixLocale locale;
    char16_t out[8];
    // The result counts UTF-16 units with the terminator: a, b, é and the zero make 4.
    EXPECT_EQ(locale.Utf8ToWide("ab\xc3\xa9", out, 8), 4);
    EXPECT_EQ(std::u16string(out), u"ab\u00e9");
    EXPECT_EQ(locale.Utf8ToWide("abc", out, 4), 4) << "exact fit with the terminator";
    EXPECT_EQ(locale.Utf8ToWide("abcd", out, 4), 0) << "no room for the terminator";
    // The literal is split because a hex escape takes every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(locale.Utf8ToWide("a\xff"
                                "b",
                                out, 8),
              0)
        << "invalid byte";
    EXPECT_EQ(locale.Utf8ToWide("\xc3", out, 8), 0) << "cut sequence";
    EXPECT_EQ(locale.Utf8ToWide("\xf0\x9f\x98\x80", out, 8), 3) << "a pair of surrogates and the terminator";
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    // Empty text succeeds with 1 for the terminator, which leaves 0 free to mean failure.
    EXPECT_EQ(locale.Utf8ToWide("", out, 1), 1);
    EXPECT_EQ(locale.Utf8ToWide(nullptr, out, 8), 0);
    EXPECT_EQ(locale.Utf8ToWide("a", nullptr, 8), 0);
}

TEST(PosixLocale, WideToUtf8)
{
    PosixLocale locale;
    char out[8];
    EXPECT_EQ(locale.WideToUtf8(u"x\u00e9", out, 8), 4);
    EXPECT_STREQ(out, "x\xc3\xa9");
    // One byte for x, two for é and the terminator need 4 bytes, so 3 is refused rather than cut.
    EXPECT_EQ(locale.WideToUtf8(u"x\u00e9", out, 3), 0);
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(locale.WideToUtf8(pair, out, 8), 5);
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(locale.WideToUtf8(lone, out, 8), 0) << "an unpaired surrogate is an error";
    EXPECT_EQ(locale.WideToUtf8(nullptr, out, 8), 0);
}

TEST(PosixSystemInfo, DescribesTheMachine)
{
    PosixSystemInfo info;
    EXPECT_GE(info.GetProcessorCount(), 1);
    EXPECT_EQ(info.GetModel(), "Unknown");
    EXPECT_EQ(info.GetValue(), 0);
}

TEST(ConsoleColor, AttributesOfColourNumbers)
{
    // The index is the colour number and the value its attribute. Numbers outside 0 to 14 give 0,
    // the same attribute as colour 0.
    const int attributes[] = {0, 15, 7, 12, 10, 9, 11, 13, 14, 4, 2, 1, 3, 5, 6};
    for (int n = 0; n < 15; ++n)
        EXPECT_EQ(ConsoleColor(n), attributes[n]) << n;
    for (int n : {15, 16, -1, -100})
        EXPECT_EQ(ConsoleColor(n), 0) << n;
}

TEST(PosixConsole, AnsiColours)
{
    struct Case
    {
        int fg, bg;
        const char* seq;
    };
    // In ANSI sequences 30 to 37 are the normal text colours and 90 to 97 the bright ones;
    // backgrounds are 10 higher, so a white background is 107. Unknown numbers such as 99 and -3
    // fall back to black, 30 and 40.
    const Case cases[] = {
        {kConsoleWhite, kConsoleBlack, "\x1b[97;40m"},
        {kConsoleGrey, kConsoleBlack, "\x1b[37;40m"},
        {kConsoleYellow, kConsoleBlack, "\x1b[93;40m"},
        {kConsoleLightRed, kConsoleBlack, "\x1b[91;40m"},
        {kConsoleBlue, kConsoleWhite, "\x1b[34;107m"},
        {kConsoleDarkYellow, kConsoleCyan, "\x1b[33;46m"},
        {99, -3, "\x1b[30;40m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosixConsole::AnsiColor(c.fg, c.bg), c.seq) << c.fg << " " << c.bg;
}

TEST(PosixConsole, OpensClearedAndWritesLineByLine)
{
    Pipe pipe;
    {
        // The console lives in an inner block so that its destructor has written the reset before
        // the last Drain. The pipe outlives it.
        PosixConsole console(pipe.WriteEnd(), true);
        // This also takes the opening sequences out of the pipe, so the later comparison sees the
        // lines alone.
        EXPECT_EQ(pipe.Drain(), "\x1b[0m\x1b[2J\x1b[H") << "a new console starts cleared at the top left";
        EXPECT_EQ(console.SetColor(kConsoleYellow, kConsoleBlack), 1);
        EXPECT_NE(console.WriteLine(u"first"), 0);
        EXPECT_EQ(console.SetColors(kConsoleWhite, kConsoleBlack), 1);
        EXPECT_NE(console.WriteLine(u"second \u00e9"), 0);
        EXPECT_EQ(pipe.Drain(), "\x1b[93;40mfirst\n\x1b[97;40msecond \xc3\xa9\n");
    }
    EXPECT_EQ(pipe.Drain(), "\x1b[0m") << "closing restores the terminal's colours";
}

TEST(PosixConsole, PlainOutputHasNoEscapes)
{
    Pipe pipe;
    PosixConsole console(pipe.WriteEnd(), false);
    // The colour call is still made on a plain console; it just must leave nothing in the output.
    console.SetColor(kConsoleLightRed, kConsoleBlack);
    console.WriteLine(u"plain");
    EXPECT_EQ(pipe.Drain(), "plain\n");
}

TEST(PosixConsole, LoggedTextCannotControlTheTerminal)
{
    const char16_t lone[] = {u'x', 0xDC00, u'y', 0};
    struct Case
    {
        // Control characters become "?", line breaks included, and only the tab passes. U+009B is
        // a one-character form of escape and bracket, so it is replaced too. A lone surrogate
        // turns into U+FFFD, the bytes EF BF BD.
        std::u16string text;
        std::string shown;
    };
    const Case cases[] = {
        {u"\x1b]0;title\x07", "?]0;title?"},
        {u"a\rb\nc\td", "a?b?c\td"},
        {u"\u009b31m", "?31m"},
        {lone, "x\xef\xbf\xbdy"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosixConsole::TerminalText(c.text), c.shown);
}

TEST(PosixConsole, FailedWriteReportsZero)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With no reader left, a write to the pipe fails with EPIPE.
    close(fds[0]);
    // The default action of SIGPIPE would end the whole test program before the write could return
    // its error. The setting stays in force for the tests that run after this one.
    signal(SIGPIPE, SIG_IGN);
    PosixConsole console(fds[1], false);
    EXPECT_EQ(console.WriteLine(u"nobody reads"), 0);
    close(fds[1]);
}

TEST(PosixConsole, KeysAreReadOneAtATimeWithoutWaiting)
{
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    Pipe output;
    // The input end is left in blocking mode here, so it is up to the console not to wait when
    // nothing has been typed.
    PosixConsole console(output.WriteEnd(), false, input[0]);
    EXPECT_EQ(console.ReadKey(), 0) << "nothing typed yet";
    ASSERT_EQ(write(input[1], "a1 \n\x7f", 5), 5);
    std::vector<int> keys;
    // Six reads for five bytes: the last one shows that a drained input gives 0 again.
    for (int i = 0; i < 6; ++i)
        keys.push_back(console.ReadKey());
    // The line feed of Enter reads as 13; backspace comes through as it is.
    EXPECT_EQ(keys, (std::vector<int>{'a', '1', ' ', 13, 0x7f, 0}));
    close(input[1]);
    EXPECT_EQ(console.ReadKey(), 0) << "the end of the input reads as no key";
    close(input[0]);
    // Without an input the console reads no keys.
    PosixConsole silent(output.WriteEnd(), false);
    EXPECT_EQ(silent.ReadKey(), 0);
}

TEST(PosixConsole, WriteLeavesTheCursorOnTheLine)
{
    Pipe pipe;
    PosixConsole console(pipe.WriteEnd(), false);
    EXPECT_EQ(console.Write(u"he"), 1);
    // Write adds no line feed, so both parts join on one line, and the carriage return is shown as
    // "?" just as in TerminalText.
    EXPECT_EQ(console.Write(u"lp\r"), 1);
    EXPECT_EQ(pipe.Drain(), "help?");
}
