// Small tagged value: a boolean, an integer, a float, a text, a vector or a colour, carried by
// blackboard variables, network parameters, property values and dialog callbacks.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>

class IByteStream;

// A plain value type with a tag, a 16-byte payload slot (little-endian, laid out by tag) and a
// text that only tag String uses. Readers look at the tag first and return their default for any
// tag they do not convert.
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
    ::String text;

    SimpleVariant() = default;
    explicit SimpleVariant(bool b);
    explicit SimpleVariant(int32_t i);
    explicit SimpleVariant(uint32_t u);
    explicit SimpleVariant(uint64_t u);
    explicit SimpleVariant(float f);
    explicit SimpleVariant(const ::String& s);
    explicit SimpleVariant(const char* s);
    explicit SimpleVariant(vec2f v);
    // colourType is Color255 or Color1; the components are stored as given.
    static SimpleVariant MakeColor(Type colourType, float r, float g, float b, float a);
    // The tag-8 unsigned kind, which no reader converts.
    static SimpleVariant MakeUInt32(uint32_t u);

    // Copies take the text up to its first NUL.
    SimpleVariant(const SimpleVariant& o);
    SimpleVariant& operator=(const SimpleVariant& o);

    bool AsBool(bool def) const;
    int32_t AsInt(int32_t def) const;
    uint32_t AsUInt(uint32_t def) const;
    uint64_t AsUInt64(uint64_t def) const;
    float AsFloat(float def) const;
    vec2f AsVec2f() const;
    vec2i AsVec2i() const;
    // The i-th 32-bit float of the slot (0 to 3): a vector's x and y, a colour's r, g, b, a.
    float FloatAt(int i) const;

    ::String ToString(const ::String& def, char separator) const;

    // True only for equal tags of the comparable kinds (bool, int, float, text and the unsigned
    // ones); values of different tags are neither equal nor ordered.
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
    // False when the packed form or the text cannot be read.
    bool Load(IByteStream& stream);

private:
    void PutFloat(int i, float f);
    int32_t ReadInt() const;
    uint32_t ReadUInt() const;
    uint64_t ReadUInt64() const;
    // -1, 0 or 1 for comparable values of one tag; 2 when they cannot be compared.
    int Compare(const SimpleVariant& o) const;
};
