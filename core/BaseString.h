// Narrow (UTF-8) and wide (16-bit) strings with the text operations the whole game shares.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

template <class C>
class BaseString : public std::basic_string<C>
{
public:
    using Base = std::basic_string<C>;
    using Base::Base;

    BaseString() = default;
    // Copies go through the source's zero-terminated text: a copy ends at the source's first NUL.
    BaseString(const BaseString& o) : Base(o.c_str()) {}
    BaseString(BaseString&&) noexcept = default;
    BaseString(const Base& s) : Base(s) {}
    BaseString(Base&& s) noexcept : Base(std::move(s)) {}
    BaseString& operator=(const BaseString& o)
    {
        if (this != &o)
            Base::assign(o.c_str());
        return *this;
    }
    BaseString& operator=(BaseString&&) noexcept = default;
    BaseString& operator=(const C* s)
    {
        Base::assign(s);
        return *this;
    }
    BaseString& Assign(const C* s)
    {
        Base::assign(s ? s : EmptyText());
        return *this;
    }

    // Appends the parts between separators to out (which is not cleared) and returns how many
    // were appended. Empty parts are kept only with keepEmpty.
    template <class Vec>
    int Split(C separator, Vec& out, size_t reserve = 0, bool keepEmpty = false) const
    {
        if (out.capacity() < reserve)
            out.reserve(reserve);
        int count = 0;
        size_t start = 0;
        for (;;)
        {
            size_t pos = Base::find(separator, start);
            if (pos == Base::npos)
            {
                if (keepEmpty || start < Base::size())
                {
                    out.push_back(typename Vec::value_type(Base::substr(start)));
                    ++count;
                }
                return count;
            }
            if (keepEmpty || pos > start)
            {
                out.push_back(typename Vec::value_type(Base::substr(start, pos - start)));
                ++count;
            }
            start = pos + 1;
        }
    }

    // Split into hashed names: out is a list of HashStringBase values (declared apart from this
    // header); the same rules as Split.
    template <class HashVec>
    int SplitToHashList(C separator, HashVec& out, size_t reserve, bool keepEmpty) const
    {
        return Split(separator, out, reserve, keepEmpty);
    }

    C LastChar() const { return Base::empty() ? C(0) : Base::back(); }

    // Removes c from both ends, the end first.
    BaseString& Trim(C c)
    {
        while (!Base::empty())
        {
            if (Base::back() == c)
                Base::pop_back();
            else if (Base::front() == c)
                Base::erase(0, 1);
            else
                break;
        }
        return *this;
    }

    // Removes every trailing character that occurs in set.
    BaseString& TrimEnd(std::basic_string_view<C> set)
    {
        while (!Base::empty() && set.find(Base::back()) != std::basic_string_view<C>::npos)
            Base::pop_back();
        return *this;
    }

    // Lower-cases A to Z only; every other unit is left as it is.
    BaseString& ToLower()
    {
        for (C& c : *this)
            if (c >= C('A') && c <= C('Z'))
                c = C(c - C('A') + C('a'));
        return *this;
    }

    // "3" gives (3, 3), "3 4" split at ' ' gives (3, 4), the empty text gives def.
    vec2f ToVec2f(C separator, vec2f def = {}) const;

    friend bool operator==(const BaseString& a, const BaseString& b)
    {
        return a.compare(std::basic_string_view<C>(b.c_str())) == 0;
    }
    friend bool operator==(const BaseString& a, const C* b) { return a.compare(b) == 0; }

private:
    static const C* EmptyText()
    {
        static const C empty[1] = {C(0)};
        return empty;
    }
};

using String = BaseString<char>;
using WString = BaseString<char16_t>;

extern template class BaseString<char>;
extern template class BaseString<char16_t>;

// True when the texts are equal once A to Z are lower-cased (no other letters are folded).
template <class C>
bool EqualsIgnoringCase(std::basic_string_view<C> a, std::basic_string_view<C> b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        C x = a[i], y = b[i];
        if (x >= C('A') && x <= C('Z'))
            x = C(x - C('A') + C('a'));
        if (y >= C('A') && y <= C('Z'))
            y = C(y - C('A') + C('a'));
        if (x != y)
            return false;
    }
    return true;
}

// Cuts text at delimiter the way line reading does: empty parts between delimiters stay, nothing
// follows a trailing delimiter, and the empty text gives nothing.
std::vector<String> Tokenize(const std::string& text, char delimiter);

namespace StringVector
{
bool Contains(const std::vector<String>& v, std::string_view text);
int IndexOf(const std::vector<String>& v, std::string_view text);
} // namespace StringVector

// Removes the first element equal to text; true when one was removed.
bool RemoveString(std::vector<String>& v, std::string_view text);
String JoinStrings(const std::vector<String>& v, char separator);
