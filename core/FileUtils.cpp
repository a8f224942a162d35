// The save-stream primitives over a byte stream, and the narrow and wide path joins.
#include "core/FileUtils.h"

#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "core/SimpleVariant.h"
#include "core/Utf8.h"

#include <cstring>
#include <string>

namespace FileUtils
{
namespace
{
// Longest text (in units, without the terminator) that the readers accept.
constexpr size_t kMaxTextUnits = kMaxStringUnits - 1;

// The limit named is one below kMaxStringUnits because the stored count includes the terminator,
// and the readers reject a count above kMaxStringUnits.
void LogTruncated(const char* what, size_t length)
{
    CoreServices::Log(CoreServices::kWarning, std::string("FileUtils: ") + what + " of " + std::to_string(length) +
                                                  " characters cut to " + std::to_string(kMaxTextUnits) +
                                                  " so that it can be read back");
}
} // namespace

// Stores a 32-bit count that includes the terminating zero, then the bytes: "abc" gives the count
// 4 and 4 bytes, an empty text the count 1 and a single zero. Cutting a long text is logged but
// does not make the result false.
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
    bool ok = Detail::Write32(stream, static_cast<uint32_t>(n));
    // The bytes are written even when the count failed; the result is true only if both succeeded.
    return stream.WriteBytes(buffer, n) && ok;
}

// Each UTF-16 unit takes 4 bytes in the stream, and the count is in units, not bytes: a text of
// two units is stored as the count 3 and 12 bytes.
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
        Detail::Put32(buffer + i * 4, text[i]);
    Detail::Put32(buffer + length * 4, 0);
    int n = static_cast<int>(length + 1);
    bool ok = Detail::Write32(stream, static_cast<uint32_t>(n));
    return stream.WriteBytes(buffer, n * 4) && ok;
}

bool WriteStringArray(IByteStream& stream, const std::vector<String>& strings)
{
    if (!stream.IsOpen())
        return true;
    // The count goes first so that ReadStringArray knows how many strings follow; each of them
    // carries its own length.
    Detail::Write32(stream, static_cast<uint32_t>(strings.size()));
    for (const String& s : strings)
        WriteString(stream, s);
    return true;
}

// Writes the type as a 32-bit tag, then a payload whose size depends on it. The sizes must match
// those in ReadVariant, or everything after the value in the stream is misread.
bool WriteVariant(IByteStream& stream, const SimpleVariant& value)
{
    if (!stream.IsOpen())
        return false;
    Detail::Write32(stream, static_cast<uint32_t>(value.type));
    switch (value.type)
    {
    case SimpleVariant::Bool: return stream.WriteBytes(value.value, 1);
    case SimpleVariant::Int:
    case SimpleVariant::Float: return stream.WriteBytes(value.value, 4);
    case SimpleVariant::String: return WriteString(stream, value.text);
    case SimpleVariant::Vec2: return stream.WriteBytes(value.value, 8);
    case SimpleVariant::Color255:
    case SimpleVariant::Color1: return stream.WriteBytes(value.value, 16);
    default:
        // The stream form of the unsigned kinds carries the tag alone; stored files rely on it.
        return true;
    }
}

// Reserves 4 bytes for the record's end and returns where they lie, for PatchInt to fill in once
// the content is written. A record begun at 100 with 20 bytes of content gets 124 stored at 100.
int BeginRecord(IByteStream& stream)
{
    if (!stream.IsOpen())
        return -1;
    int position = stream.Tell();
    Detail::Write32(stream, 0);
    return position;
}

void PatchInt(IByteStream& stream, int position)
{
    if (!stream.IsOpen())
        return;
    int current = stream.Tell();
    if (current < 0 || stream.Seek(position, 0) < 0)
        return;
    // The value is an absolute stream position, not a length, which is what ReadRecordEnd and
    // SkipToRecordEnd expect.
    Detail::Write32(stream, static_cast<uint32_t>(current));
    // Back to the end of the record, so that the next write does not overwrite its content.
    stream.Seek(current, 0);
}

namespace
{
// The bytes from the current position to the end of the stream; -1 when the stream cannot tell.
int64_t Remaining(IByteStream& stream)
{
    const int current = stream.Tell();
    if (current < 0)
        return -1;
    const int end = stream.Seek(0, 2);
    // The position is put back before anything is judged, since the callers go on reading from it.
    if (stream.Seek(current, 0) != current || end < current)
        return -1;
    return static_cast<int64_t>(end) - current;
}
} // namespace

// Accepts an end only between the current position and the end of the stream; otherwise end is
// left untouched. In a stream of 200 bytes, with the position at 104 after reading the value, 104
// to 200 pass.
bool ReadRecordEnd(IByteStream& stream, int& end)
{
    uint32_t value;
    if (!Detail::Read32(stream, value))
        return false;
    const int64_t remaining = Remaining(stream);
    // Read as signed, so a value with the top bit set turns negative and fails; the 64-bit
    // subtraction cannot overflow.
    const int64_t offset = static_cast<int64_t>(static_cast<int32_t>(value)) - stream.Tell();
    if (remaining < 0 || offset < 0 || offset > remaining)
        return false;
    end = static_cast<int32_t>(value);
    return true;
}

bool SkipToRecordEnd(IByteStream& stream, int end) { return stream.Seek(end, 0) == end; }

// Lets a caller check a stored count before looping or allocating by it. With 40 bytes left and
// minBytes 8, a count of 5 fits and 6 does not.
bool CountFits(IByteStream& stream, int32_t count, int minBytes)
{
    if (count < 0)
        return false;
    const int64_t remaining = Remaining(stream);
    return remaining >= 0 && static_cast<int64_t>(count) * minBytes <= remaining;
}

bool ReadColorLegacy(IByteStream& stream, Color3i& out)
{
    if (!stream.IsOpen())
        return true;
    uint8_t b[16];
    if (!stream.ReadBytes(b, 16))
        return false;
    // Bytes 0 to 3 are read to keep the stream in step but are not used; the components start at
    // byte 4.
    out.r = static_cast<int32_t>(Detail::Get32(b + 4));
    out.g = static_cast<int32_t>(Detail::Get32(b + 8));
    out.b = static_cast<int32_t>(Detail::Get32(b + 12));
    return true;
}

// Keeps the text up to the first zero among the counted bytes. A closed stream counts as success
// and, like a failed read, leaves out unchanged.
bool ReadString(IByteStream& stream, std::string& out)
{
    if (!stream.IsOpen())
        return true;
    uint32_t n;
    // Must precede the read, because n decides how much of the fixed buffer is filled.
    if (!Detail::Read32(stream, n) || n > kMaxStringUnits)
        return false;
    char buffer[kMaxStringUnits];
    if (!stream.ReadBytes(buffer, static_cast<int>(n)))
        return false;
    size_t length = 0;
    // Bounded by n too, since the stored bytes need not contain a zero.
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
    if (!Detail::Read32(stream, n) || n > kMaxStringUnits)
        return false;
    // The load version decides between 2 and 4 bytes per unit, so it has to be set before any wide
    // text is read.
    const int unit = Detail::OldWideForm(GetLoadVersion()) ? 2 : 4;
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
    // Cleared first, so after a failure out holds just the strings read before it.
    out.clear();
    if (!stream.IsOpen())
        return false;
    uint32_t count;
    if (!Detail::Read32(stream, count))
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
    if (!Detail::Read32(stream, tag))
    {
        out.type = SimpleVariant::None;
        return false;
    }
    // Set before the payload is read: after a false result the type may be new while the value is
    // still old, so use out only after true.
    out.type = static_cast<int32_t>(tag);
    switch (out.type)
    {
    case SimpleVariant::Bool: return stream.ReadBytes(out.value, 1);
    case SimpleVariant::Int:
    case SimpleVariant::Float: return stream.ReadBytes(out.value, 4);
    case SimpleVariant::String:
    {
        std::string text;
        if (!ReadString(stream, text))
            return false;
        out.text = text;
        return true;
    }
    case SimpleVariant::Vec2: return stream.ReadBytes(out.value, 8);
    case SimpleVariant::Color255:
    case SimpleVariant::Color1: return stream.ReadBytes(out.value, 16);
    // The counterpart of the default in WriteVariant: no payload follows, and out.value keeps its
    // earlier content.
    default: return true;
    }
}

// XOR with the same mask undoes itself: 5 with mask 3 is stored as 6, and ReadMaskedInt turns 6
// back into 5.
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

// Trailing separators of base are dropped before one '/' is added, so "data//" and "a.xml" give
// "data/a.xml". An empty base gives "/a.xml".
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

// Narrow parts are taken as UTF-8 and widened first, so both forms share the joining rules of
// JoinAll.
WString JoinPath(const std::string& a, const std::string& b) { return JoinPath(Utf8ToWide(a), Utf8ToWide(b)); }

WString JoinPath(const std::string& a, const std::string& b, const std::string& c)
{
    return JoinPath(Utf8ToWide(a), Utf8ToWide(b), Utf8ToWide(c));
}
} // namespace FileUtils
