// Splitting text data into lines, whatever system's line ends it was saved with.
#include "core/TextLines.h"

#include "core/Utf8.h"

TextLines::TextLines(std::string_view text) : m_rest(WithoutByteOrderMark(text)) {}

bool TextLines::Next(std::string_view& line)
{
    if (m_rest.empty())
        return false;
    const size_t end = m_rest.find('\n');
    line = m_rest.substr(0, end);
    m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    ++m_number;
    return true;
}
