// The small tagged value that travels with layout requests and events: nothing, a bool, an
// integer, a float, a wide text, an opaque pointer or a list of further values.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class engRequestParam
{
public:
    enum Kind : int32_t
    {
        kNone = 0,
        kBool = 1,
        kInt = 2,
        kFloat = 3,
        kText = 4,
        kPointer = 5,
        kList = 6,
    };

    // Empty: kind none, value 0, no text, no elements. Copies are deep.
    engRequestParam() = default;
    explicit engRequestParam(bool value) { SetBool(value); }
    explicit engRequestParam(int32_t value) { SetInt(value); }
    explicit engRequestParam(float value) { SetFloat(value); }
    explicit engRequestParam(std::u16string text) { SetWText(std::move(text)); }

    // Kind text, holding the UTF-8 text as wide text (invalid UTF-8 gives an empty text).
    static engRequestParam FromText(std::string_view text);
    static engRequestParam FromTextC(const char* text);
    // Kind list with the two integers x then y.
    static engRequestParam FromCell(const vec2i& cell);
    // Kind list with copies of the values in order.
    static engRequestParam FromArray(const std::vector<engRequestParam>& values);

    // Each setter turns the value into that kind; the elements and the text of another kind are
    // dropped so that a value never carries stale parts.
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetFloat(float value);
    // The full pointer is kept: it is opaque and never dereferenced by the layout system.
    void SetPointer(void* pointer);
    void SetWText(std::u16string text);
    // Turns the value into an empty text value, as SetWText(u"") does, and answers its text for
    // the caller to fill: the text keeps its storage, so that a value given text after text
    // allocates nothing once it has grown.
    std::u16string& TextToSet();
    void SetList(std::vector<engRequestParam> values);
    void Clear() { *this = engRequestParam(); }

    Kind GetKind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == kNone; }
    // The stored value word read as that kind; meaningful only for the matching kind.
    bool GetBool() const { return m_word != 0; }
    int32_t GetInt() const { return m_word; }
    float GetFloat() const;
    void* GetPointer() const { return m_pointer; }
    const std::u16string& GetText() const { return m_text; }
    // A second word that callers may carry along; copied with the value, read by no conversion.
    int32_t GetExtra() const { return m_extra; }
    void SetExtra(int32_t extra) { m_extra = extra; }

    const std::vector<engRequestParam>& GetChildren() const { return m_children; }
    // A list value appends copies of its elements to out and answers true; any other kind answers
    // false and leaves out as it is.
    bool GetChildren(std::vector<engRequestParam>& out) const;
    size_t GetChildCount() const { return m_children.size(); }
    const engRequestParam& GetChild(size_t index) const { return m_children[index]; }
    // Appends an element to a list value (a value of another kind becomes an empty list first).
    void AddChild(const engRequestParam& child);
    // Turns the value into a list of count elements as SetList does, but keeps the storage of the
    // list and of the elements that stay, so that a value filled again and again allocates
    // nothing once it has grown. Added elements are empty; the others keep their values until
    // the caller sets them (GetChildToSet).
    void ResizeList(size_t count);
    engRequestParam& GetChildToSet(size_t index) { return m_children[index]; }

    // Conversions: each answers whether it succeeded and writes its result only on success.
    bool ToBool(bool& out) const;
    bool ToInt(int32_t& out) const;
    bool ToFloat(float& out) const;
    bool ToPoint(vec2f& out) const;
    // A grid cell: an integer v gives (v, v); a float rounds half up to r and gives (r, r); a text
    // that begins with a decimal digit gives its leading base-10 number n as (n, n); a list of at
    // least two elements gives (ToInt of the first, ToInt of the second) when both convert. Every
    // other value fails.
    bool ToCell(vec2i& out) const;
    // Lists join their elements' texts with "|"; one element that does not convert fails all.
    bool ToString(std::string& out) const;
    bool ToWString(std::u16string& out) const;

private:
    Kind m_kind = kNone;
    // The bool (0 or 1), the integer or the float's bits, by kind.
    int32_t m_word = 0;
    int32_t m_extra = 0;
    void* m_pointer = nullptr;
    std::u16string m_text;
    std::vector<engRequestParam> m_children;
};

// Turns an existing value into a text value holding the UTF-8 text.
void SetText(engRequestParam& value, std::string_view text);
