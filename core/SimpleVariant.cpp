// The tagged value: construction, conversions, text form, comparisons and its packed and saved forms.
#include "core/SimpleVariant.h"

#include "core/FileUtils.h"
#include "core/TextFormat.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Float to integer by truncation, defined for every input: NaN gives 0, out-of-range values the
// nearest bound.
template <class I>
I Truncate(float f)
{
    if (std::isnan(f))
        return 0;
    if (f <= static_cast<float>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    if (f >= static_cast<float>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return static_cast<I>(f);
}

BaseString<char> ComponentText(float v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
    BaseString<char> s(buffer);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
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
    return 2; // NaN
}
} // namespace

SimpleVariant::SimpleVariant(bool v) : type(Bool) { value[0] = v ? 1 : 0; }
SimpleVariant::SimpleVariant(int32_t v) : type(Int) { SetWord(0, static_cast<uint32_t>(v)); }
SimpleVariant::SimpleVariant(float v) : type(Float) { SetWord(0, std::bit_cast<uint32_t>(v)); }
SimpleVariant::SimpleVariant(const char* v) : type(String), text(v ? v : "") {}
SimpleVariant::SimpleVariant(const BaseString<char>& v) : type(String), text(v) {}

SimpleVariant::SimpleVariant(vec2<float> v) : type(Vec2)
{
    SetWord(0, std::bit_cast<uint32_t>(v.x));
    SetWord(1, std::bit_cast<uint32_t>(v.y));
}

SimpleVariant SimpleVariant::MakeUInt(uint32_t v)
{
    SimpleVariant s;
    s.type = UInt;
    s.SetWord(0, v);
    return s;
}

SimpleVariant SimpleVariant::MakeUInt32(uint32_t v)
{
    SimpleVariant s = MakeUInt(v);
    s.type = UInt32;
    return s;
}

SimpleVariant SimpleVariant::MakeUInt64(uint64_t v)
{
    SimpleVariant s;
    s.type = UInt64;
    s.SetWord(0, static_cast<uint32_t>(v));
    s.SetWord(1, static_cast<uint32_t>(v >> 32));
    return s;
}

SimpleVariant SimpleVariant::MakeColor(Type scale, float r, float g, float b, float a)
{
    SimpleVariant s;
    s.type = scale == Color1 ? Color1 : Color255;
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        s.SetWord(i, std::bit_cast<uint32_t>(c[i]));
    return s;
}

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

uint32_t SimpleVariant::Word(int index) const
{
    const uint8_t* p = value + index * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float SimpleVariant::FloatAt(int index) const { return std::bit_cast<float>(Word(index)); }

void SimpleVariant::SetWord(int index, uint32_t v)
{
    uint8_t* p = value + index * 4;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

bool SimpleVariant::AsBool(bool def) const { return type == Bool ? value[0] != 0 : def; }

int32_t SimpleVariant::AsInt(int32_t def) const
{
    switch (type)
    {
    case Int:
    case UInt:
        return static_cast<int32_t>(Word(0));
    case Float:
        return Truncate<int32_t>(FloatAt(0));
    default:
        return def;
    }
}

uint32_t SimpleVariant::AsUInt(uint32_t def) const
{
    switch (type)
    {
    case Int:
    case UInt:
        return Word(0);
    case Float:
        return Truncate<uint32_t>(FloatAt(0));
    default:
        return def;
    }
}

uint64_t SimpleVariant::AsUInt64(uint64_t def) const
{
    switch (type)
    {
    case Int:
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(Word(0))));
    case Float:
        return Truncate<uint64_t>(FloatAt(0));
    case UInt:
        return Word(0);
    case UInt64:
        return uint64_t(Word(0)) | uint64_t(Word(1)) << 32;
    default:
        return def;
    }
}

float SimpleVariant::AsFloat(float def) const
{
    switch (type)
    {
    case Int:
        return static_cast<float>(static_cast<int32_t>(Word(0)));
    case Float:
        return FloatAt(0);
    default:
        return def;
    }
}

vec2<float> SimpleVariant::AsVec2f() const
{
    switch (type)
    {
    case Int:
    {
        float f = static_cast<float>(static_cast<int32_t>(Word(0)));
        return {f, f};
    }
    case Float:
        return {FloatAt(0), FloatAt(0)};
    case Vec2:
        return {FloatAt(0), FloatAt(1)};
    default:
        return {};
    }
}

vec2<int> SimpleVariant::AsVec2i() const
{
    switch (type)
    {
    case Int:
    {
        int i = static_cast<int32_t>(Word(0));
        return {i, i};
    }
    case Float:
        return {Truncate<int32_t>(FloatAt(0)), Truncate<int32_t>(FloatAt(0))};
    case Vec2:
        return {Truncate<int32_t>(FloatAt(0)), Truncate<int32_t>(FloatAt(1))};
    default:
        return {};
    }
}

BaseString<char> SimpleVariant::ToString(const BaseString<char>& def, char separator) const
{
    char buffer[160];
    switch (type)
    {
    case Bool:
        return BaseString<char>(value[0] ? "true" : "false");
    case Int:
        return IntToString(static_cast<int32_t>(Word(0)), 10);
    case Float:
        std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(FloatAt(0)));
        return BaseString<char>(buffer);
    case String:
        return text;
    case Vec2:
        std::snprintf(buffer, sizeof buffer, "%s%c%s", ComponentText(FloatAt(0)).c_str(), separator,
                      ComponentText(FloatAt(1)).c_str());
        return BaseString<char>(buffer);
    default:
        return def;
    }
}

int SimpleVariant::Compare(const SimpleVariant& o) const
{
    if (type != o.type)
        return 2;
    switch (type)
    {
    case Bool:
        return Order(value[0], o.value[0]);
    case Int:
        return Order(static_cast<int32_t>(Word(0)), static_cast<int32_t>(o.Word(0)));
    case Float:
        return Order(FloatAt(0), o.FloatAt(0));
    case String:
    {
        int c = std::strcmp(text.c_str(), o.text.c_str());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case UInt32:
    case UInt:
        return Order(Word(0), o.Word(0));
    case UInt64:
        return Order(uint64_t(Word(1)) << 32 | Word(0), uint64_t(o.Word(1)) << 32 | o.Word(0));
    default:
        return 2;
    }
}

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

void SimpleVariant::Pack(uint8_t* out) const
{
    out[0] = static_cast<uint8_t>(type);
    std::memcpy(out + 1, value, kSlotSize);
}

void SimpleVariant::Unpack(const uint8_t* in)
{
    type = static_cast<int8_t>(in[0]);
    std::memcpy(value, in + 1, kSlotSize);
}

void SimpleVariant::Save(IByteStream& stream) const
{
    uint8_t packed[kPackedSize];
    Pack(packed);
    stream.Write(packed, kPackedSize);
    FileUtils::WriteString(stream, text);
}

bool SimpleVariant::Load(IByteStream& stream)
{
    uint8_t packed[kPackedSize];
    if (!stream.Read(packed, kPackedSize))
        return false;
    Unpack(packed);
    std::string loaded;
    if (!FileUtils::ReadString(stream, loaded))
        return false;
    text = loaded;
    return true;
}
