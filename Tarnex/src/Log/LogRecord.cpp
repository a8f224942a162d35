// Line builder of the engine log.
#include "Tarnex/src/Log/LogRecord.h"

#include "Tarnex/portable/EngineVersion.h"
#include "Tarnex/portable/Portable.h"

namespace Tarnex
{
namespace
{
// Decimal digits of an unsigned magnitude, appended as wide units.
void AppendDecimal(std::u16string& out, bool negative, uint64_t magnitude)
{
    char16_t digits[24];
    size_t n = 0;
    do
    {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        out.push_back(u'-');
    while (n > 0)
        out.push_back(digits[--n]);
}
} // namespace

LogRecord& LogRecord::Begin(ILogger* logger, int level)
{
    m_logger = logger;
    m_level = level;
    m_text.clear();
    return *this;
}

LogRecord& LogRecord::AppendSource(std::string_view path, int line)
{
    size_t cut = path.find_last_of("/\\");
    AppendNarrow(cut == std::string_view::npos ? path : path.substr(cut + 1));
    m_text.push_back(u':');
    return AppendInt(line);
}

LogRecord& LogRecord::AppendNarrow(const char* text)
{
    if (text)
        AppendNarrow(std::string_view(text));
    return *this;
}

LogRecord& LogRecord::AppendNarrow(std::string_view text)
{
    // Plain ASCII (operation and argument names, file names) needs no decoding.
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
        {
            ascii = false;
            break;
        }
    if (ascii)
    {
        m_text.append(text.begin(), text.end());
        return *this;
    }
    bool ok = false;
    std::u16string wide = Utf8ToWideString(text, &ok);
    if (ok)
        m_text.append(wide);
    else
    {
        // Bytes that are not UTF-8 (a raw name from a file or an archive) are shown one unit per
        // byte rather than lost.
        for (char c : text)
            m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return *this;
}

LogRecord& LogRecord::AppendWide(const char16_t* text)
{
    if (text)
        m_text.append(text);
    return *this;
}

LogRecord& LogRecord::AppendWide(std::u16string_view text)
{
    m_text.append(text);
    return *this;
}

LogRecord& LogRecord::AppendInt(int64_t value)
{
    // The magnitude is taken in unsigned arithmetic so that the most negative value works too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    AppendDecimal(m_text, value < 0, magnitude);
    return *this;
}

LogRecord& LogRecord::AppendUShort(uint16_t value)
{
    AppendDecimal(m_text, false, value);
    return *this;
}

LogRecord& LogRecord::AppendByte(uint8_t value)
{
    AppendDecimal(m_text, false, value);
    return *this;
}

LogRecord& LogRecord::AppendVersion(const EngineVersion& version) { return AppendNarrow(version.ShortText()); }

int LogRecord::Emit()
{
    int result = 0;
    if (m_logger)
        result = m_logger->Log(m_level, m_text);
    m_text.clear();
    return result;
}
} // namespace Tarnex
