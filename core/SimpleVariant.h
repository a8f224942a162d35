// The small tagged value carried by blackboard variables, network parameters, property values and
// dialog callbacks: none, bool, integers, float, text, a float pair, a colour or a 64-bit integer.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>

class IByteStream;

class SimpleVariant
{
public:
    enum Type : int32_t
    {
        None = 0,
        Bool = 1,
        Int = 2,
        Float = 3,
        String = 4,
        Vec2 = 5,
        Color255 = 6,
        Color1 = 7,
        UInt32 = 8,
        UInt = 9,
        UInt64 = 10,
    };
    static constexpr int kSlotSize = 16;
    static constexpr int kPackedSize = 1 + kSlotSize;

    int32_t type = None;
    uint8_t value[kSlotSize] = {};
    BaseString<char> text;

    SimpleVariant() = default;
    SimpleVariant(bool v);
    SimpleVariant(int32_t v);
    SimpleVariant(float v);
    SimpleVariant(const char* v);
    SimpleVariant(const BaseString<char>& v);
    SimpleVariant(vec2<float> v);
    static SimpleVariant MakeUInt(uint32_t v);
    static SimpleVariant MakeUInt32(uint32_t v);
    static SimpleVariant MakeUInt64(uint64_t v);
    // Colour on the 0-255 scale (Color255) or the 0-1 scale (Color1).
    static SimpleVariant MakeColor(Type scale, float r, float g, float b, float a);

    // The copy takes the text up to its first NUL.
    SimpleVariant(const SimpleVariant& o);
    SimpleVariant& operator=(const SimpleVariant& o);

    bool AsBool(bool def) const;
    int32_t AsInt(int32_t def) const;
    uint32_t AsUInt(uint32_t def) const;
    uint64_t AsUInt64(uint64_t def) const;
    float AsFloat(float def) const;
    vec2<float> AsVec2f() const;
    vec2<int> AsVec2i() const;

    // The value as text; tags without a text form give def.
    BaseString<char> ToString(const BaseString<char>& def, char separator) const;

    // True only for equal tags of the comparable kinds (bool, int, float, text, the unsigned ones).
    bool operator==(const SimpleVariant& o) const;
    bool operator<(const SimpleVariant& o) const;
    bool operator<=(const SimpleVariant& o) const;
    bool operator>(const SimpleVariant& o) const;
    bool operator>=(const SimpleVariant& o) const;

    // The 17-byte network form: the tag's low byte, then the slot. It carries no text.
    void Pack(uint8_t* out) const;
    // Sets the tag (the byte sign-extended) and the slot; the text stays as it was.
    void Unpack(const uint8_t* in);

    // The packed form followed by the text as a narrow save-stream string.
    void Save(IByteStream& stream) const;
    bool Load(IByteStream& stream);

private:
    // -1, 0 or 1 for comparable values of one tag; 2 when they cannot be compared.
    int Compare(const SimpleVariant& o) const;
    uint32_t Word(int index) const;
    float FloatAt(int index) const;
    void SetWord(int index, uint32_t v);
};
