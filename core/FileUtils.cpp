// The save-stream primitives over a byte stream, and the narrow and wide path joins.
#include "core/FileUtils.h"

#include "core/Color3i.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "core/SaveVersion.h"
#include "core/SimpleVariant.h"
#include "core/Utf8.h"

#include <cstring>
#include <string>

namespace FileUtils
{
namespace
{
int s_loadVersion = SaveVersion::kCurrent;

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Write32(IByteStream& s, uint32_t v)
{
    uint8_t b[4];
    Put32(b, v);
    return s.WriteBytes(b, 4);
}

bool Read32(IByteStream& s, uint32_t& v)
{
    uint8_t b[4];
    if (!s.ReadBytes(b, 4))
        return false;
    v = Get32(b);
    return true;
}

bool Write64(IByteStream& s, uint64_t v)
{
    uint8_t b[8];
    Put32(b, static_cast<uint32_t>(v));
    Put32(b + 4, static_cast<uint32_t>(v >> 32));
    return s.WriteBytes(b, 8);
}

bool Read64(IByteStream& s, uint64_t& v)
{
    uint8_t b[8];
    if (!s.ReadBytes(b, 8))
        return false;
    v = uint64_t(Get32(b)) | uint64_t(Get32(b + 4)) << 32;
    return true;
}

bool InLegacyRange(int version)
{
    return version >= SaveVersion::kLegacyFormsBegin && version < SaveVersion::kLegacyFormsEnd;
}

bool OldColorForm(int version) { return version < SaveVersion::kColorWord || InLegacyRange(version); }
bool OldWideForm(int version) { return version < SaveVersion::kWideUnits32 || InLegacyRange(version); }

// Longest text (in units, without the terminator) that the readers accept.
constexpr size_t kMaxTextUnits = kMaxStringUnits - 1;

void LogTruncated(const char* what, size_t length)
{
    CoreServices::Log(CoreServices::kWarning, std::string("FileUtils: ") + what + " of " + std::to_string(length) +
                                                  " characters cut to " + std::to_string(kMaxTextUnits) +
                                                  " so that it can be read back");
}
} // namespace

int GetLoadVersion() { return s_loadVersion; }
void SetLoadVersion(int version) { s_loadVersion = version; }

// The fixed-width primitives try the move first and ask whether the stream is open only when it
// failed (a closed stream moves nothing): one stream call per value on the hot path.
bool WriteInt(IByteStream& stream, int32_t value)
{
    return Write32(stream, static_cast<uint32_t>(value)) || !stream.IsOpen();
}

bool WriteInt64(IByteStream& stream, int64_t value)
{
    return Write64(stream, static_cast<uint64_t>(value)) || !stream.IsOpen();
}

bool WriteInt32As64(IByteStream& stream, int32_t value)
{
    return Write64(stream, static_cast<uint64_t>(static_cast<uint32_t>(value))) || !stream.IsOpen();
}

bool WriteColor(IByteStream& stream, int red, int green, int blue)
{
    uint32_t word = 0xFF000000u | (uint32_t(red) & 255) << 16 | (uint32_t(green) & 255) << 8 | (uint32_t(blue) & 255);
    return Write32(stream, word) || !stream.IsOpen();
}

bool WriteString(IByteStream& stream, const std::string& text)
{
    if (!stream.IsOpen())
        return false;
    size_t length = text.size();
    if (length > kMaxTextUnits)
    {
        LogTruncated("string", length);
        length = kMaxTextUnits;
        // Cut at a character boundary, so that the kept UTF-8 text stays valid.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    char buffer[kMaxStringUnits];
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    int n = static_cast<int>(length + 1);
    bool ok = Write32(stream, static_cast<uint32_t>(n));
    return stream.WriteBytes(buffer, n) && ok;
}

bool WriteWString(IByteStream& stream, const std::u16string& text)
{
    if (!stream.IsOpen())
        return false;
    size_t length = text.size();
    if (length > kMaxTextUnits)
    {
        LogTruncated("wide string", length);
        length = kMaxTextUnits;
        // A surrogate pair is kept whole or not at all.
        if (IsHighSurrogate(text[length - 1]))
            --length;
    }
    uint8_t buffer[kMaxStringUnits * 4];
    for (size_t i = 0; i < length; ++i)
        Put32(buffer + i * 4, text[i]);
    Put32(buffer + length * 4, 0);
    int n = static_cast<int>(length + 1);
    bool ok = Write32(stream, static_cast<uint32_t>(n));
    return stream.WriteBytes(buffer, n * 4) && ok;
}

bool WriteStringArray(IByteStream& stream, const std::vector<String>& strings)
{
    if (!stream.IsOpen())
        return true;
    Write32(stream, static_cast<uint32_t>(strings.size()));
    for (const String& s : strings)
        WriteString(stream, s);
    return true;
}

bool WriteVariant(IByteStream& stream, const SimpleVariant& value)
{
    if (!stream.IsOpen())
        return false;
    Write32(stream, static_cast<uint32_t>(value.type));
    switch (value.type)
    {
    case SimpleVariant::Bool:
        return stream.WriteBytes(value.value, 1);
    case SimpleVariant::Int:
    case SimpleVariant::Float:
        return stream.WriteBytes(value.value, 4);
    case SimpleVariant::String:
        return WriteString(stream, value.text);
    case SimpleVariant::Vec2:
        return stream.WriteBytes(value.value, 8);
    case SimpleVariant::Color255:
    case SimpleVariant::Color1:
        return stream.WriteBytes(value.value, 16);
    default:
        // The stream form of the unsigned kinds carries the tag alone; stored files rely on it.
        return true;
    }
}

int BeginRecord(IByteStream& stream)
{
    if (!stream.IsOpen())
        return -1;
    int position = stream.Tell();
    Write32(stream, 0);
    return position;
}

void PatchInt(IByteStream& stream, int position)
{
    if (!stream.IsOpen())
        return;
    int current = stream.Tell();
    if (current < 0 || stream.Seek(position, 0) < 0)
        return;
    Write32(stream, static_cast<uint32_t>(current));
    stream.Seek(current, 0);
}

bool ReadInt(IByteStream& stream, int32_t& out)
{
    uint32_t v;
    if (!Read32(stream, v))
        return !stream.IsOpen();
    out = static_cast<int32_t>(v);
    return true;
}

int32_t ReadIntValue(IByteStream& stream)
{
    uint32_t v;
    return Read32(stream, v) ? static_cast<int32_t>(v) : 0;
}

bool ReadId64(IByteStream& stream, uint64_t& out, int version)
{
    if (version == 0)
        version = s_loadVersion;
    if (version >= SaveVersion::kObjectId64)
        return Read64(stream, out) || !stream.IsOpen();
    uint32_t low;
    if (!Read32(stream, low))
        return !stream.IsOpen();
    out = low;
    return true;
}

bool ReadColor(IByteStream& stream, Color3i& out)
{
    if (OldColorForm(s_loadVersion))
        return ReadColorLegacy(stream, out);
    uint32_t w;
    if (!Read32(stream, w))
        return !stream.IsOpen();
    out.r = static_cast<int32_t>((w >> 16) & 255);
    out.g = static_cast<int32_t>((w >> 8) & 255);
    out.b = static_cast<int32_t>(w & 255);
    return true;
}

bool ReadColorLegacy(IByteStream& stream, Color3i& out)
{
    if (!stream.IsOpen())
        return true;
    uint8_t b[16];
    if (!stream.ReadBytes(b, 16))
        return false;
    out.r = static_cast<int32_t>(Get32(b + 4));
    out.g = static_cast<int32_t>(Get32(b + 8));
    out.b = static_cast<int32_t>(Get32(b + 12));
    return true;
}

bool ReadString(IByteStream& stream, std::string& out)
{
    if (!stream.IsOpen())
        return true;
    uint32_t n;
    if (!Read32(stream, n) || n > kMaxStringUnits)
        return false;
    char buffer[kMaxStringUnits];
    if (!stream.ReadBytes(buffer, static_cast<int>(n)))
        return false;
    size_t length = 0;
    while (length < n && buffer[length])
        ++length;
    out.assign(buffer, length);
    return true;
}

bool ReadWString(IByteStream& stream, std::u16string& out)
{
    if (!stream.IsOpen())
        return true;
    uint32_t n;
    if (!Read32(stream, n) || n > kMaxStringUnits)
        return false;
    const int unit = OldWideForm(s_loadVersion) ? 2 : 4;
    uint8_t buffer[kMaxStringUnits * 4];
    if (!stream.ReadBytes(buffer, static_cast<int>(n) * unit))
        return false;
    std::u16string text;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint8_t* p = buffer + i * unit;
        char16_t c = static_cast<char16_t>(p[0] | p[1] << 8);
        if (c == 0)
            break;
        text.push_back(c);
    }
    out = std::move(text);
    return true;
}

bool ReadStringArray(IByteStream& stream, std::vector<String>& out)
{
    out.clear();
    if (!stream.IsOpen())
        return false;
    uint32_t count;
    if (!Read32(stream, count))
        return false;
    // The count is not trusted for a reservation: elements are appended as they arrive.
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string s;
        if (!ReadString(stream, s))
            return false;
        out.emplace_back(std::move(s));
    }
    return true;
}

bool ReadVariant(IByteStream& stream, SimpleVariant& out)
{
    if (!stream.IsOpen())
        return false;
    uint32_t tag;
    if (!Read32(stream, tag))
    {
        out.type = SimpleVariant::None;
        return false;
    }
    out.type = static_cast<int32_t>(tag);
    switch (out.type)
    {
    case SimpleVariant::Bool:
        return stream.ReadBytes(out.value, 1);
    case SimpleVariant::Int:
    case SimpleVariant::Float:
        return stream.ReadBytes(out.value, 4);
    case SimpleVariant::String:
    {
        std::string text;
        if (!ReadString(stream, text))
            return false;
        out.text = text;
        return true;
    }
    case SimpleVariant::Vec2:
        return stream.ReadBytes(out.value, 8);
    case SimpleVariant::Color255:
    case SimpleVariant::Color1:
        return stream.ReadBytes(out.value, 16);
    default:
        return true;
    }
}

bool ReadRaw8(IByteStream& stream, uint8_t& out) { return stream.ReadBytes(&out, 1); }
bool ReadRaw32(IByteStream& stream, uint32_t& out) { return Read32(stream, out); }
bool ReadRaw64(IByteStream& stream, uint64_t& out) { return Read64(stream, out); }
bool WriteRaw8(IByteStream& stream, uint8_t value) { return stream.WriteBytes(&value, 1); }
bool WriteRaw32(IByteStream& stream, uint32_t value) { return Write32(stream, value); }
bool WriteRaw64(IByteStream& stream, uint64_t value) { return Write64(stream, value); }

bool WriteMaskedInt(IByteStream& stream, int32_t value, uint32_t mask)
{
    return WriteInt(stream, static_cast<int32_t>(static_cast<uint32_t>(value) ^ mask));
}

bool ReadMaskedInt(IByteStream& stream, int32_t& out, uint32_t mask)
{
    int32_t stored = 0;
    if (!stream.IsOpen())
        return true;
    if (!ReadInt(stream, stored))
        return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(stored) ^ mask);
    return true;
}

String BuildPath(const std::string& base, const std::string& name)
{
    String path(base);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    path += '/';
    path += name;
    return path;
}

WString JoinPath(const std::u16string& a, const std::u16string& b)
{
    return PathUtils::JoinAll(std::vector<WString>{WString(a), WString(b)});
}

WString JoinPath(const std::u16string& a, const std::u16string& b, const std::u16string& c)
{
    return PathUtils::JoinAll(std::vector<WString>{WString(a), WString(b), WString(c)});
}

WString JoinPath(const std::string& a, const std::string& b)
{
    return JoinPath(Utf8ToWide(a), Utf8ToWide(b));
}

WString JoinPath(const std::string& a, const std::string& b, const std::string& c)
{
    return JoinPath(Utf8ToWide(a), Utf8ToWide(b), Utf8ToWide(c));
}
} // namespace FileUtils
