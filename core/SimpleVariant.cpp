// Small tagged value: construction, reading, text form, comparisons, packed and saved forms.
#include "core/SimpleVariant.h"

#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"

#include <cstring>
#include <limits>

namespace
{
// Shifts put the lowest byte first whatever the host's byte order, so packed bytes match across
// machines: 0x01020304 is stored as 04 03 02 01.
void PutLE32(uint8_t* slot, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        slot[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* slot)
{
    // Each byte is widened to unsigned before shifting; promoted to a signed int, a high top byte
    // shifted by 24 would not fit.
    return uint32_t(slot[0]) | uint32_t(slot[1]) << 8 | uint32_t(slot[2]) << 16 | uint32_t(slot[3]) << 24;
}

// Truncation toward zero that stays defined for NaN and out-of-range floats (they saturate).
template <class I>
I Truncate(float f)
{
    // Only NaN differs from itself. It must be caught first, since it would fail both range tests
    // and reach the cast, which is undefined for it.
    if (f != f)
        return 0;
    const double d = static_cast<double>(f);
    if (d <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    // The largest uint64_t rounds up to 2^64 as a double, so >= is needed to keep that value away
    // from the cast. As int32_t, 3e9 gives 2147483647; as uint32_t, -1.0 gives 0.
    if (d >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return static_cast<I>(d);
}

// "%.2f", then the fraction's trailing zeros and a bare trailing point removed.
String ComponentText(float f)
{
    char buf[64];
    if (EngSprintf(buf, sizeof buf, "%.2f", static_cast<double>(f)) < 0)
        return String();
    String s(buf);
    // Stripping needs a point in the text, otherwise the zeros of a whole number could go. "2.50"
    // becomes "2.5", and "100.00" becomes "100" because the loop stops at the point.
    if (s.find('.') != String::npos)
    {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

template <class T>
int Order(T a, T b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    if (a == b)
        return 0;
    return 2; // a NaN is neither
}
} // namespace

SimpleVariant::SimpleVariant(bool b) : type(Bool) { value[0] = b ? 1 : 0; }
SimpleVariant::SimpleVariant(int32_t i) : type(Int) { PutLE32(value, static_cast<uint32_t>(i)); }
SimpleVariant::SimpleVariant(uint32_t u) : type(UInt) { PutLE32(value, u); }
SimpleVariant::SimpleVariant(uint64_t u) : type(UInt64)
{
    PutLE32(value, static_cast<uint32_t>(u));
    PutLE32(value + 4, static_cast<uint32_t>(u >> 32));
}
SimpleVariant::SimpleVariant(float f) : type(Float) { PutFloat(0, f); }
SimpleVariant::SimpleVariant(const ::String& s) : type(String), text(s) {}
// A null pointer becomes empty text.
SimpleVariant::SimpleVariant(const char* s) : type(String), text(s ? s : "") {}
SimpleVariant::SimpleVariant(vec2f v) : type(Vec2)
{
    PutFloat(0, v.x);
    PutFloat(1, v.y);
}

// Built through the uint32_t constructor, which tags the value UInt, then retagged. The tag
// matters: AsInt and AsUInt return their default for UInt32, and Compare does not match it with
// UInt.
SimpleVariant SimpleVariant::MakeUInt32(uint32_t u)
{
    SimpleVariant v(u);
    v.type = UInt32;
    return v;
}

// Going through c_str() ends the copied text at its first NUL; assignment does the same.
SimpleVariant::SimpleVariant(const SimpleVariant& o) : type(o.type), text(o.text.c_str())
{
    std::memcpy(value, o.value, kSlotSize);
}

SimpleVariant& SimpleVariant::operator=(const SimpleVariant& o)
{
    if (this != &o)
    {
        type = o.type;
        std::memcpy(value, o.value, kSlotSize);
        text = o.text.c_str();
    }
    return *this;
}

// The components fill bytes 0 to 15 of the slot in r, g, b, a order. The tag is stored as given,
// without a check that it names a colour.
SimpleVariant SimpleVariant::MakeColor(Type colourType, float r, float g, float b, float a)
{
    SimpleVariant v;
    v.type = colourType;
    v.PutFloat(0, r);
    v.PutFloat(1, g);
    v.PutFloat(2, b);
    v.PutFloat(3, a);
    return v;
}

// Copies the bit pattern, so NaN payloads and signed zeros are kept. Unlike FloatAt, it does not
// check i, which must be 0 to 3.
void SimpleVariant::PutFloat(int i, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutLE32(value + 4 * i, bits);
}

float SimpleVariant::FloatAt(int i) const
{
    if (i < 0 || i > 3)
        return 0.0f;
    uint32_t bits = GetLE32(value + 4 * i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t SimpleVariant::ReadInt() const { return static_cast<int32_t>(GetLE32(value)); }
uint32_t SimpleVariant::ReadUInt() const { return GetLE32(value); }
uint64_t SimpleVariant::ReadUInt64() const { return uint64_t(GetLE32(value)) | uint64_t(GetLE32(value + 4)) << 32; }

bool SimpleVariant::AsBool(bool def) const { return type == Bool ? value[0] != 0 : def; }

// Int and UInt share one bit pattern, so a UInt of 4294967295 reads as -1. Floats lose their
// fraction toward zero: -2.9 gives -2.
int32_t SimpleVariant::AsInt(int32_t def) const
{
    if (type == Int || type == UInt)
        return ReadInt();
    if (type == Float)
        return Truncate<int32_t>(FloatAt(0));
    return def;
}

uint32_t SimpleVariant::AsUInt(uint32_t def) const
{
    if (type == Int || type == UInt)
        return ReadUInt();
    if (type == Float)
        return Truncate<uint32_t>(FloatAt(0));
    return def;
}

uint64_t SimpleVariant::AsUInt64(uint64_t def) const
{
    switch (type)
    {
    // Widening through int64_t extends the sign, so an Int of -1 becomes 18446744073709551615,
    // while a Float of -1.0 saturates to 0.
    case Int: return static_cast<uint64_t>(static_cast<int64_t>(ReadInt()));
    case Float: return Truncate<uint64_t>(FloatAt(0));
    case UInt: return ReadUInt();
    case UInt64: return ReadUInt64();
    default: return def;
    }
}

float SimpleVariant::AsFloat(float def) const
{
    // A float holds integers exactly only up to 2^24, so 16777217 reads as 16777216.
    if (type == Int)
        return static_cast<float>(ReadInt());
    if (type == Float)
        return FloatAt(0);
    return def;
}

// A single number fills both components, so Int 3 gives (3, 3); types without a case give a
// default vector.
vec2f SimpleVariant::AsVec2f() const
{
    switch (type)
    {
    case Int: return {static_cast<float>(ReadInt()), static_cast<float>(ReadInt())};
    case Float: return {FloatAt(0), FloatAt(0)};
    case Vec2: return {FloatAt(0), FloatAt(1)};
    default: return {};
    }
}

vec2i SimpleVariant::AsVec2i() const
{
    switch (type)
    {
    case Int: return {ReadInt(), ReadInt()};
    case Float: return {Truncate<int>(FloatAt(0)), Truncate<int>(FloatAt(0))};
    case Vec2: return {Truncate<int>(FloatAt(0)), Truncate<int>(FloatAt(1))};
    default: return {};
    }
}

::String SimpleVariant::ToString(const ::String& def, char separator) const
{
    char buf[80];
    switch (type)
    {
    case Bool: return value[0] ? "true" : "false";
    case Int: return EngIntToStr(ReadInt(), buf, sizeof buf, 10) ? ::String(buf) : ::String();
    // A lone float keeps both decimals, so 2.5 prints as "2.50", whereas vector components are
    // trimmed.
    case Float:
        return EngSprintf(buf, sizeof buf, "%.2f", static_cast<double>(FloatAt(0))) >= 0 ? ::String(buf) : ::String();
    case String: return text;
    // With ',' as separator, (1.5, 2) becomes "1.5,2".
    case Vec2:
    {
        ::String s = ComponentText(FloatAt(0));
        s.push_back(separator);
        s += ComponentText(FloatAt(1));
        return s;
    }
    default: return def;
    }
}

// Returns -1, 0 or 1 for an ordered pair and 2 when there is no order: differing tags, a NaN, or a
// type without a case. Nothing is converted, so Int 1 and UInt 1 give 2, and so does a Vec2
// against its own copy.
int SimpleVariant::Compare(const SimpleVariant& o) const
{
    if (type != o.type)
        return 2;
    switch (type)
    {
    case Bool: return Order(value[0], o.value[0]);
    case Int: return Order(ReadInt(), o.ReadInt());
    case Float: return Order(FloatAt(0), o.FloatAt(0));
    case String:
    {
        // Bytes as unsigned characters; the right-hand text up to its first NUL.
        int c = std::strcmp(text.c_str(), o.text.c_str());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case UInt32:
    case UInt: return Order(ReadUInt(), o.ReadUInt());
    case UInt64: return Order(ReadUInt64(), o.ReadUInt64());
    default: return 2;
    }
}

// Each operator tests for exact results, so a 2 from Compare makes all of them false. A false <
// therefore does not imply that >= is true.
bool SimpleVariant::operator==(const SimpleVariant& o) const { return Compare(o) == 0; }
bool SimpleVariant::operator<(const SimpleVariant& o) const { return Compare(o) == -1; }
bool SimpleVariant::operator<=(const SimpleVariant& o) const
{
    int c = Compare(o);
    return c == -1 || c == 0;
}
bool SimpleVariant::operator>(const SimpleVariant& o) const { return Compare(o) == 1; }
bool SimpleVariant::operator>=(const SimpleVariant& o) const
{
    int c = Compare(o);
    return c == 1 || c == 0;
}

// Writes the tag byte and then the raw slot, so out needs room for 1 + kSlotSize bytes. The text
// is not included; Save writes it separately.
void SimpleVariant::Pack(uint8_t* out) const
{
    out[0] = static_cast<uint8_t>(type);
    std::memcpy(out + 1, value, kSlotSize);
}

void SimpleVariant::Unpack(const uint8_t* in)
{
    // The signed cast restores negative tags, so byte 255 becomes -1. The tag is not
    // range-checked, and text keeps its earlier content.
    type = static_cast<int8_t>(in[0]);
    std::memcpy(value, in + 1, kSlotSize);
}

// The fixed-size block goes first and the text follows, even when it is empty. Load reads in this
// same order, so the two must change together.
void SimpleVariant::Save(IByteStream& stream) const
{
    uint8_t packed[kPackedSize];
    Pack(packed);
    stream.WriteBytes(packed, kPackedSize);
    FileUtils::WriteString(stream, text);
}

bool SimpleVariant::Load(IByteStream& stream)
{
    uint8_t packed[kPackedSize];
    if (!stream.ReadBytes(packed, kPackedSize))
        return false;
    Unpack(packed);
    std::string loaded;
    // By now the type and slot have already been replaced, so failing here leaves them paired with
    // the old text. A failure in the first read changes nothing.
    if (!FileUtils::ReadString(stream, loaded))
        return false;
    text = loaded;
    return true;
}
