// A parsed JSON text in flat storage, read through nlohmann's event interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Skel
{
// A parsed JSON text in flat storage: every value is a node of one array, the members of an
// object or the elements of an array lie side by side in it, and every text (keys and string
// values) lies in one buffer. nlohmann's parser reads the text through its event interface, so
// the grammar and the error texts are its own; only the document differs from nlohmann::json,
// which allocates every value, member and key on its own and costs a skeleton file's read more
// than the reading of its values.
class JsonDocument;

class JsonValue
{
public:
    bool is_null() const { return m_kind == Kind::Null; }
    bool is_boolean() const { return m_kind == Kind::Boolean; }
    bool is_number() const { return is_number_integer() || m_kind == Kind::Float; }
    bool is_number_integer() const { return m_kind == Kind::Integer || m_kind == Kind::Unsigned; }
    bool is_number_unsigned() const { return m_kind == Kind::Unsigned; }
    bool is_string() const { return m_kind == Kind::String; }
    bool is_array() const { return m_kind == Kind::Array; }
    bool is_object() const { return m_kind == Kind::Object; }

    bool Boolean() const { return m_boolean; }
    int64_t Integer() const { return m_integer; }
    uint64_t Unsigned() const { return m_unsigned; }
    // The number as a double, as nlohmann converts each kind of number.
    double Number() const
    {
        if (m_kind == Kind::Integer)
            return static_cast<double>(m_integer);
        if (m_kind == Kind::Unsigned)
            return static_cast<double>(m_unsigned);
        return m_float;
    }
    inline std::string_view Text() const;

    // Elements of an array, members of an object; 0 for other values.
    size_t size() const { return is_array() || is_object() ? m_count : 0; }
    bool empty() const { return size() == 0; }
    inline const JsonValue& operator[](size_t index) const;
    // The member of an object under the key (the last one when a key comes twice, as nlohmann
    // keeps it); null when there is none or this is not an object.
    inline const JsonValue* Find(std::string_view key) const;

    static const JsonValue& EmptyArray()
    {
        static const JsonValue kEmpty = [] {
            JsonValue value;
            value.m_kind = Kind::Array;
            return value;
        }();
        return kEmpty;
    }

private:
    friend class JsonDocument;
    enum class Kind : uint8_t
    {
        Null,
        Boolean,
        Integer,
        Unsigned,
        Float,
        String,
        Array,
        Object
    };

    const JsonDocument* m_document = nullptr;
    Kind m_kind = Kind::Null;
    // The key of an object's member, in the document's text buffer.
    size_t m_keyOffset = 0;
    size_t m_keyLength = 0;
    union
    {
        bool m_boolean;
        int64_t m_integer;
        uint64_t m_unsigned;
        double m_float;
        // A text's place in the buffer; a container's first child in the node array.
        size_t m_first = 0;
    };
    // A text's length; a container's child count.
    size_t m_count = 0;
};

class JsonDocument
{
public:
    // False, with the parser's error text, when the text is not valid JSON.
    bool Parse(std::string_view json, std::string& error);

    const JsonValue& Root() const { return m_nodes.back(); }

private:
    friend class JsonValue;
    class Builder;

    std::vector<JsonValue> m_nodes;
    std::string m_text;
};

inline std::string_view JsonValue::Text() const
{
    return std::string_view(m_document->m_text).substr(m_first, m_count);
}

inline const JsonValue& JsonValue::operator[](size_t index) const { return m_document->m_nodes[m_first + index]; }

inline const JsonValue* JsonValue::Find(std::string_view key) const
{
    if (!is_object())
        return nullptr;
    const std::string_view text(m_document->m_text);
    for (size_t i = m_count; i-- > 0;)
    {
        const JsonValue& member = m_document->m_nodes[m_first + i];
        if (text.substr(member.m_keyOffset, member.m_keyLength) == key)
            return &member;
    }
    return nullptr;
}
} // namespace Skel
