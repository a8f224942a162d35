// Request values: construction, kinds and the conversions widgets read them through.
#include "framework/layout/engRequestParam.h"

#include "Tarnex/portable/Portable.h"
#include "core/TextFormat.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// The text's characters as narrow text for the number readers; characters beyond ASCII become
// '?' (no number reader accepts them).
std::string AsciiOf(const std::u16string& text)
{
    std::string out;
    // Each UTF-16 unit gives one char, so the length is known here and a surrogate pair becomes
    // two '?'.
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// A number as the text conversions understand it: not empty, and only digits, signs and points.
bool IsNumberText(const std::string& text)
{
    if (text.empty())
        return false;
    // Only the characters are checked, not their order: "1e5" and " 7" are refused, while "1-2"
    // passes and then reads as 1, and a lone "-" passes and reads as 0.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return false;
    return true;
}

// The leading base-10 integer, as strtol reads it, held to the 32-bit range.
int32_t LeadingInt(const std::string& text)
{
    errno = 0;
    // A number too long even for 64 bits stops at the end of that range, so the checks below still
    // catch it; text without a leading number gives 0.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

float LeadingFloat(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

bool EqualsIgnoringCase(const std::string& a, const char* b) { return EngStrCmp(a.c_str(), b, false) == 0; }
} // namespace

engRequestParam engRequestParam::FromText(std::string_view text)
{
    engRequestParam value;
    SetText(value, text);
    return value;
}

engRequestParam engRequestParam::FromTextC(const char* text)
{
    // A null pointer gives a value of kind text with no characters, not one of kind none.
    return FromText(text ? std::string_view(text) : std::string_view());
}

engRequestParam engRequestParam::FromCell(const vec2i& cell)
{
    engRequestParam value;
    // The casts select the integer constructor for both elements; ToCell reads such a list back as
    // the same cell.
    value.SetList({engRequestParam(static_cast<int32_t>(cell.x)), engRequestParam(static_cast<int32_t>(cell.y))});
    return value;
}

engRequestParam engRequestParam::FromArray(const std::vector<engRequestParam>& values)
{
    engRequestParam value;
    value.SetList(values);
    return value;
}

void engRequestParam::SetBool(bool value)
{
    // Clear also resets the extra word, here and in the other setters, so SetExtra has to come
    // after the value is set.
    Clear();
    m_kind = kBool;
    m_word = value ? 1 : 0;
}

void engRequestParam::SetInt(int32_t value)
{
    Clear();
    m_kind = kInt;
    m_word = value;
}

void engRequestParam::SetFloat(float value)
{
    Clear();
    m_kind = kFloat;
    // The word holds the float's bits, not its number. GetBool therefore sees -0.0f as true, while
    // ToBool compares the float and gives false.
    std::memcpy(&m_word, &value, sizeof value);
}

void engRequestParam::SetPointer(void* pointer)
{
    Clear();
    m_kind = kPointer;
    m_pointer = pointer;
}

void engRequestParam::SetWText(std::u16string text)
{
    // The parameter is the function's own string, so clearing first is harmless even when the
    // caller passes this value's own GetText().
    Clear();
    m_kind = kText;
    m_text = std::move(text);
}

std::u16string& engRequestParam::TextToSet()
{
    // The fields are reset one by one because Clear would assign a fresh value over the text, and
    // its grown storage could be lost.
    m_kind = kText;
    m_word = 0;
    m_extra = 0;
    m_pointer = nullptr;
    m_text.clear();
    m_children.clear();
    return m_text;
}

void engRequestParam::SetList(std::vector<engRequestParam> values)
{
    Clear();
    m_kind = kList;
    m_children = std::move(values);
}

float engRequestParam::GetFloat() const
{
    float value;
    std::memcpy(&value, &m_word, sizeof value);
    return value;
}

void engRequestParam::ResizeList(size_t count)
{
    m_kind = kList;
    m_word = 0;
    m_extra = 0;
    m_pointer = nullptr;
    m_text.clear();
    // A value of another kind holds no elements, so after a change of kind all of them are new and
    // empty. Growing may move the elements, which ends references taken earlier from GetChild or
    // GetChildToSet.
    m_children.resize(count);
}

void engRequestParam::AddChild(const engRequestParam& child)
{
    if (m_kind != kList)
        SetList({});
    m_children.push_back(child);
}

bool engRequestParam::ToBool(bool& out) const
{
    switch (m_kind)
    {
    case kBool:
    case kInt: out = m_word != 0; return true;
    case kFloat: out = GetFloat() != 0.0f; return true;
    case kText:
    {
        // Text always converts: "2" is true, but "yes", "-1" and "0.5" are false because their
        // leading integer is not above 0. As an integer -1 would be true, and so would 0.5 as a
        // float.
        const std::string text = AsciiOf(m_text);
        if (EqualsIgnoringCase(text, "true"))
            out = true;
        else if (EqualsIgnoringCase(text, "false"))
            out = false;
        else
            out = LeadingInt(text) > 0;
        return true;
    }
    // A list of one element stands for that element, through any depth of nesting; an empty or
    // longer list fails.
    case kList: return m_children.size() == 1 && m_children[0].ToBool(out);
    default: return false;
    }
}

bool engRequestParam::ToInt(int32_t& out) const
{
    switch (m_kind)
    {
    case kBool:
    case kInt: out = m_word; return true;
    case kFloat:
    {
        // Halves go up: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in float
        // a value just below 0.5 would round up to 1.
        const double rounded = std::floor(static_cast<double>(GetFloat()) + 0.5);
        // NaN fails both range comparisons below and would reach the integer cast, whose result is
        // then undefined.
        if (std::isnan(rounded))
            return false;
        // Beyond the 32-bit range the nearest integer is the range's end.
        out = rounded >= 2147483647.0    ? INT32_MAX
              : rounded <= -2147483648.0 ? INT32_MIN
                                         : static_cast<int32_t>(rounded);
        return true;
    }
    case kText:
    {
        const std::string text = AsciiOf(m_text);
        if (!IsNumberText(text))
            return false;
        // Text is cut at the point, not rounded: "3.7" gives 3, where the float 3.7 gives 4.
        out = LeadingInt(text);
        return true;
    }
    case kList: return m_children.size() == 1 && m_children[0].ToInt(out);
    default: return false;
    }
}

bool engRequestParam::ToFloat(float& out) const
{
    switch (m_kind)
    {
    case kBool:
    // Integers beyond 2^24 may lose their low digits: 16777217 becomes 16777216.
    case kInt: out = static_cast<float>(m_word); return true;
    case kFloat: out = GetFloat(); return true;
    case kText:
    {
        const std::string text = AsciiOf(m_text);
        if (!IsNumberText(text))
            return false;
        out = LeadingFloat(text);
        return true;
    }
    case kList: return m_children.size() == 1 && m_children[0].ToFloat(out);
    default: return false;
    }
}

bool engRequestParam::ToPoint(vec2f& out) const
{
    switch (m_kind)
    {
    case kInt: out = vec2f(static_cast<float>(m_word), static_cast<float>(m_word)); return true;
    case kFloat: out = vec2f(GetFloat(), GetFloat()); return true;
    case kText:
    {
        // Only the first character is tested, so "12px" gives (12, 12), while "-5" and ".5" fail
        // here although ToFloat reads them.
        if (m_text.empty() || m_text[0] < u'0' || m_text[0] > u'9')
            return false;
        const float v = LeadingFloat(AsciiOf(m_text));
        out = vec2f(v, v);
        return true;
    }
    case kList:
    {
        float x, y;
        // Elements after the second are ignored. Both numbers go to locals first, so out stays
        // untouched when the second fails.
        if (m_children.size() < 2 || !m_children[0].ToFloat(x) || !m_children[1].ToFloat(y))
            return false;
        out = vec2f(x, y);
        return true;
    }
    default: return false;
    }
}

bool engRequestParam::ToCell(vec2i& out) const
{
    switch (m_kind)
    {
    case kInt: out = vec2i(m_word, m_word); return true;
    case kFloat:
    {
        // The integer conversion's rounding; a NaN has no cell.
        int32_t v;
        if (!ToInt(v))
            return false;
        out = vec2i(v, v);
        return true;
    }
    case kText:
    {
        if (m_text.empty() || m_text[0] < u'0' || m_text[0] > u'9')
            return false;
        // "7.9" gives (7, 7), whereas the float 7.9 gives (8, 8).
        const int32_t v = LeadingInt(AsciiOf(m_text));
        out = vec2i(v, v);
        return true;
    }
    case kList:
    {
        int32_t x, y;
        if (m_children.size() < 2 || !m_children[0].ToInt(x) || !m_children[1].ToInt(y))
            return false;
        out = vec2i(x, y);
        return true;
    }
    default: return false;
    }
}

bool engRequestParam::GetChildren(std::vector<engRequestParam>& out) const
{
    if (m_kind != kList)
        return false;
    // Elements are added after whatever out already holds; a caller that wants only these must
    // empty it first.
    out.insert(out.end(), m_children.begin(), m_children.end());
    return true;
}

bool engRequestParam::ToString(std::string& out) const
{
    switch (m_kind)
    {
    case kBool: out = m_word != 0 ? "true" : "false"; return true;
    case kInt: out = std::to_string(m_word); return true;
    case kFloat: out = FloatToText(GetFloat()); return true;
    case kText: out = WideToUtf8String(m_text); return true;
    case kList:
    {
        std::string joined, part;
        for (size_t i = 0; i < m_children.size(); ++i)
        {
            if (!m_children[i].ToString(part))
                return false;
            // The index decides, not whether joined is empty, so an empty first element keeps its
            // place: "" and "a" give "|a". Nested lists flatten, [[1, 2], 3] giving "1|2|3", and
            // an empty list gives an empty text.
            if (i > 0)
                joined += '|';
            joined += part;
        }
        out = std::move(joined);
        return true;
    }
    default: return false;
    }
}

bool engRequestParam::ToWString(std::u16string& out) const
{
    if (m_kind == kText)
    {
        out = m_text;
        return true;
    }
    // Lists are walked here instead of through ToString so that text elements are copied unit for
    // unit, without a trip through UTF-8.
    if (m_kind == kList)
    {
        std::u16string joined, part;
        for (size_t i = 0; i < m_children.size(); ++i)
        {
            if (!m_children[i].ToWString(part))
                return false;
            if (i > 0)
                joined += u'|';
            joined += part;
        }
        out = std::move(joined);
        return true;
    }
    std::string narrow;
    // Bools, integers and floats take their narrow form; kinds none and pointer fail here.
    if (!ToString(narrow))
        return false;
    out = Utf8ToWideString(narrow);
    return true;
}

void SetText(engRequestParam& value, std::string_view text) { value.SetWText(Utf8ToWideString(text)); }
