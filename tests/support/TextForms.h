// The forms a text data file arrives in from other systems' editors: as written in the test (line
// feeds, no mark), with a UTF-8 byte-order mark, with Windows line ends, and with both. Every
// loader of text data reads the four alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport
{
struct TextForm
{
    const char* name;
    std::string bytes;
};

// The four forms of a text written with line feeds.
inline std::vector<TextForm> TextForms(std::string_view plain)
{
    std::string crlf;
    for (char c : plain)
    {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const std::string mark = "\xEF\xBB\xBF";
    return {{"plain", std::string(plain)},
            {"byte-order mark", mark + std::string(plain)},
            {"CRLF", crlf},
            {"byte-order mark and CRLF", mark + crlf}};
}
} // namespace testsupport
