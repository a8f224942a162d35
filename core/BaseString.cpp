// Shared string operations.
#include "core/BaseString.h"

#include <cstdlib>

namespace
{
// strtod skips leading blanks, reads the longest numeric prefix and ignores the rest: "3px" gives
// 3, "abc" gives 0.
float ParseFloat(const std::string& s) { return static_cast<float>(std::strtod(s.c_str(), nullptr)); }
float ParseFloat(const std::u16string& s)
{
    std::string narrow;
    narrow.reserve(s.size());
    // A unit outside ASCII becomes '?', which can't continue a number, so parsing stops there
    // instead of reading a cut-off code unit as a digit.
    for (char16_t c : s)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return ParseFloat(narrow);
}
// -0.0f compares equal to 0.0f, so both come back as positive zero.
float NoNegativeZero(float v) { return v == 0.0f ? 0.0f : v; }
} // namespace

template <class C>
vec2f BaseString<C>::ToVec2f(C separator, vec2f def) const
{
    std::vector<std::basic_string<C>> parts;
    // Empty parts are dropped, so repeated separators count as one. The 5 only reserves room;
    // parts after the second are ignored.
    Split(separator, parts, 5, false);
    vec2f out = def;
    if (!parts.empty())
        out.x = out.y = NoNegativeZero(ParseFloat(parts[0]));
    if (parts.size() >= 2)
        out.y = NoNegativeZero(ParseFloat(parts[1]));
    return out;
}

// The body of ToVec2f lives in this file, so each character type in use needs its instantiation
// here.
template class BaseString<char>;
template class BaseString<char16_t>;

std::vector<String> Tokenize(const std::string& text, char delimiter)
{
    std::vector<String> out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t pos = text.find(delimiter, start);
        if (pos == std::string::npos)
        {
            out.emplace_back(text.substr(start));
            break;
        }
        out.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return out;
}

namespace StringVector
{
bool Contains(const std::vector<String>& v, std::string_view text) { return IndexOf(v, text) >= 0; }

int IndexOf(const std::vector<String>& v, std::string_view text)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (std::string_view(v[i]) == text)
            return static_cast<int>(i);
    return -1;
}
} // namespace StringVector

bool RemoveString(std::vector<String>& v, std::string_view text)
{
    int i = StringVector::IndexOf(v, text);
    if (i < 0)
        return false;
    // Erasing shifts the later elements down, which keeps their order.
    v.erase(v.begin() + i);
    return true;
}

String JoinStrings(const std::vector<String>& v, char separator)
{
    String out;
    for (size_t i = 0; i < v.size(); ++i)
    {
        // The separator goes before each element except the first, so none trails.
        if (i)
            out.push_back(separator);
        out += v[i];
    }
    return out;
}
