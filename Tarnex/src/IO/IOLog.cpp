// Builds the file layer's log lines.
#include "Tarnex/src/IO/IOLog.h"

#include "Tarnex/src/Portable/Portable.h"

#include <cstring>

namespace Tarnex::IOLog
{
// Builds UTF-16 log lines and hands them to an ILogger. NullArgument words its text and passes it
// to Op; Op and At both begin with SourcePrefix, which uses Wide for the file name and Decimal for
// the line number. No state is kept between calls.
std::u16string SourcePrefix(const char* file, int line)
{
    const char* name = file ? file : "";
    // Each separator moves name just past it, so "src/IO/a.cpp" ends as "a.cpp"; a null file gives
    // an empty name.
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    std::u16string out = Wide(name);
    out += u':';
    out += Decimal(line);
    out += u' ';
    return out;
}

std::u16string Wide(std::string_view utf8)
{
    bool ok = false;
    std::u16string w = Utf8ToWideString(utf8, &ok);
    if (ok)
        return w;
    // Bytes that are not UTF-8 (a raw name from an archive) are shown one unit per byte.
    std::u16string raw;
    // Going through unsigned char keeps byte 0xE9 as 0x00E9; a signed char would be sign-extended
    // to 0xFFE9.
    for (char c : utf8)
        raw.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return raw;
}

std::u16string Decimal(long long value)
{
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

void Op(ILogger* logger, int level, const char* file, int line, std::u16string_view operation,
        std::u16string_view text)
{
    // Checked first, so a null logger costs no string building.
    if (!logger)
        return;
    std::u16string out = SourcePrefix(file, line);
    out.append(operation);
    out += u" - ";
    out.append(text);
    logger->Log(level, out);
}

void At(ILogger* logger, int level, const char* file, int line, std::u16string_view text)
{
    if (!logger)
        return;
    std::u16string out = SourcePrefix(file, line);
    out.append(text);
    logger->Log(level, out);
}

void NullArgument(ILogger* logger, const char* file, int line, std::u16string_view operation,
                  std::u16string_view argument)
{
    std::u16string text = u"Argument '";
    text.append(argument);
    text += u"' is null";
    Op(logger, kLogError, file, line, operation, text);
}
} // namespace Tarnex::IOLog
