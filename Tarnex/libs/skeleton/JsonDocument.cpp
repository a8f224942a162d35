// The flat JSON document: nlohmann's parser hands each value to the builder, which lays the
// children of a container side by side in the node array when the container ends.
#include "Tarnex/libs/skeleton/JsonDocument.h"

#include <nlohmann/json.hpp>

namespace Skel
{
// Children wait in a list per depth until their container ends; they are then moved to the
// node array side by side. The lists are kept between containers of a depth.
class JsonDocument::Builder : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit Builder(JsonDocument& document) : m_document(document) { m_levels.emplace_back(); }

    bool null() override
    {
        Add(JsonValue::Kind::Null);
        return true;
    }
    bool boolean(bool value) override
    {
        Add(JsonValue::Kind::Boolean).m_boolean = value;
        return true;
    }
    bool number_integer(number_integer_t value) override
    {
        Add(JsonValue::Kind::Integer).m_integer = value;
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        Add(JsonValue::Kind::Unsigned).m_unsigned = value;
        return true;
    }
    bool number_float(number_float_t value, const string_t&) override
    {
        Add(JsonValue::Kind::Float).m_float = value;
        return true;
    }
    bool string(string_t& value) override
    {
        JsonValue& node = Add(JsonValue::Kind::String);
        node.m_first = Store(value);
        node.m_count = value.size();
        return true;
    }
    // JSON text holds no binary values; the parser never calls this.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(JsonValue::Kind::Object); }
    bool key(string_t& value) override
    {
        m_keyOffset = Store(value);
        m_keyLength = value.size();
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(JsonValue::Kind::Array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) override
    {
        error = ex.what();
        return false;
    }

    // The root goes last into the node array, where nothing moves it any more.
    void Finish() { m_document.m_nodes.push_back(m_levels[0].back()); }

    std::string error;

private:
    // A value of the container being read (or the root), under the key just read when the
    // container is an object.
    JsonValue& Add(JsonValue::Kind kind)
    {
        std::vector<JsonValue>& level = m_levels[m_depth];
        JsonValue& node = level.emplace_back();
        node.m_document = &m_document;
        node.m_kind = kind;
        if (!m_open.empty() && m_open.back() == JsonValue::Kind::Object)
        {
            node.m_keyOffset = m_keyOffset;
            node.m_keyLength = m_keyLength;
        }
        return node;
    }

    bool Open(JsonValue::Kind kind)
    {
        Add(kind);
        m_open.push_back(kind);
        if (++m_depth == m_levels.size())
            m_levels.emplace_back();
        return true;
    }

    bool Close()
    {
        std::vector<JsonValue>& children = m_levels[m_depth];
        JsonValue& container = m_levels[--m_depth].back();
        container.m_first = m_document.m_nodes.size();
        container.m_count = children.size();
        m_document.m_nodes.insert(m_document.m_nodes.end(), children.begin(), children.end());
        children.clear();
        m_open.pop_back();
        return true;
    }

    size_t Store(const std::string& text)
    {
        const size_t offset = m_document.m_text.size();
        m_document.m_text += text;
        return offset;
    }

    JsonDocument& m_document;
    std::vector<std::vector<JsonValue>> m_levels;
    std::vector<JsonValue::Kind> m_open;
    size_t m_depth = 0;
    size_t m_keyOffset = 0;
    size_t m_keyLength = 0;
};

bool JsonDocument::Parse(std::string_view json, std::string& error)
{
    m_nodes.clear();
    m_text.clear();
    m_text.reserve(json.size());
    Builder builder(*this);
    if (!nlohmann::json::sax_parse(json.begin(), json.end(), &builder))
    {
        error = builder.error;
        return false;
    }
    builder.Finish();
    return true;
}
} // namespace Skel
