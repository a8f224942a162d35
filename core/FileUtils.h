// The save-stream primitives: the little-endian byte forms of integers, ids, colours, strings,
// string arrays and typed values, record framing by end offsets, and reading of older versions.
#pragma once

#include "core/BaseString.h"
#include "core/Color3i.h"
#include "core/IByteStream.h"
#include "core/SaveVersion.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

class SimpleVariant;

namespace FileUtils
{
// Strings with more units than this (terminator included) are refused by the readers.
constexpr uint32_t kMaxStringUnits = 1000;
// The int32 that ends a world file and several of its sections.
constexpr int32_t kEndMarker = 0x7FFFFFFF;

// Sets the version of the file being read for the reads of one file, and puts back the one before
// when it goes, so that every way out of a loader (an early return on a bad record, an exception)
// restores it. Outside every scope the version is the newest: writers always write that form.
class LoadVersionScope
{
public:
    explicit LoadVersionScope(int version) : m_previous(s_current) { s_current = version; }
    ~LoadVersionScope() { s_current = m_previous; }
    LoadVersionScope(const LoadVersionScope&) = delete;
    LoadVersionScope& operator=(const LoadVersionScope&) = delete;

    // The version of the innermost open scope.
    static int Current() { return s_current; }

private:
    static inline int s_current = SaveVersion::kCurrent;
    int m_previous;
};

// The version of the file being read; the game's loaders open a LoadVersionScope before reading
// any record. Writers always write the newest form.
inline int GetLoadVersion() { return LoadVersionScope::Current(); }

namespace Detail
{
// The fixed-width moves in little-endian order. They are inline, so that a save or load of many
// small values costs one move into or out of the stream's window per value (the stream's own
// operation runs only when the window is exhausted or absent). On a little-endian machine the
// value's own bytes are the stored form and are copied whole: filled byte by byte, the bytes
// would be assembled in memory and read back wide, which stalls the processor on every value.
inline void Put32(uint8_t* p, uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy(p, &v, 4);
    }
    else
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
}

inline uint32_t Get32(const uint8_t* p)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    else
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
}

inline bool Write32(IByteStream& s, uint32_t v)
{
    uint8_t b[4];
    Put32(b, v);
    return s.WriteBytes(b, 4);
}

inline bool Read32(IByteStream& s, uint32_t& v)
{
    uint8_t b[4];
    if (!s.ReadBytes(b, 4))
        return false;
    v = Get32(b);
    return true;
}

inline bool Write64(IByteStream& s, uint64_t v)
{
    uint8_t b[8];
    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy(b, &v, 8);
    }
    else
    {
        Put32(b, static_cast<uint32_t>(v));
        Put32(b + 4, static_cast<uint32_t>(v >> 32));
    }
    return s.WriteBytes(b, 8);
}

inline bool Read64(IByteStream& s, uint64_t& v)
{
    uint8_t b[8];
    if (!s.ReadBytes(b, 8))
        return false;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&v, b, 8);
    else
        v = uint64_t(Get32(b)) | uint64_t(Get32(b + 4)) << 32;
    return true;
}

inline bool InLegacyRange(int version)
{
    return version >= SaveVersion::kLegacyFormsBegin && version < SaveVersion::kLegacyFormsEnd;
}
inline bool OldColorForm(int version) { return version < SaveVersion::kColorWord || InLegacyRange(version); }
inline bool OldWideForm(int version) { return version < SaveVersion::kWideUnits32 || InLegacyRange(version); }
} // namespace Detail

// Unless noted, on a closed stream these do nothing and return true, so that a save or load
// routine can run against a file that failed to open without special cases.
// The fixed-width primitives try the move first and ask whether the stream is open only when it
// failed (a closed stream moves nothing).
inline bool WriteInt(IByteStream& stream, int32_t value)
{
    return Detail::Write32(stream, static_cast<uint32_t>(value)) || !stream.IsOpen();
}
inline bool WriteInt64(IByteStream& stream, int64_t value)
{
    return Detail::Write64(stream, static_cast<uint64_t>(value)) || !stream.IsOpen();
}
// The value and a zero high word: an object id in the 8-byte form.
inline bool WriteInt32As64(IByteStream& stream, int32_t value)
{
    return Detail::Write64(stream, static_cast<uint64_t>(static_cast<uint32_t>(value))) || !stream.IsOpen();
}
// One word 0xFFRRGGBB.
inline bool WriteColor(IByteStream& stream, int red, int green, int blue)
{
    const uint32_t word =
        0xFF000000u | (uint32_t(red) & 255) << 16 | (uint32_t(green) & 255) << 8 | (uint32_t(blue) & 255);
    return Detail::Write32(stream, word) || !stream.IsOpen();
}
// False on a closed stream. A text longer than the readers accept is cut to the longest
// readable length (and logged), so that whatever is written can be read back.
bool WriteString(IByteStream& stream, const std::string& text);
bool WriteWString(IByteStream& stream, const std::u16string& text);
bool WriteStringArray(IByteStream& stream, const std::vector<String>& strings);
// False on a closed stream.
bool WriteVariant(IByteStream& stream, const SimpleVariant& value);
// Writes a zero placeholder for the record's end offset; returns its position (-1 when closed).
int BeginRecord(IByteStream& stream);
// Writes the current position as 4 bytes at position, then returns to the current position.
void PatchInt(IByteStream& stream, int position);
// Reads a record's end position (the absolute position of the first byte after the record).
// False when it cannot be read, or when it lies before the end of its own field or beyond the
// end of the stream: a reader that moved there would go backwards or leave the stream.
bool ReadRecordEnd(IByteStream& stream, int& end);
// Moves the stream to a record's end position; false when the stream refuses.
bool SkipToRecordEnd(IByteStream& stream, int end);
// True when count elements of at least minBytes bytes each fit into what remains of the stream
// (a negative count never fits).
bool CountFits(IByteStream& stream, int32_t count, int minBytes);

inline bool ReadInt(IByteStream& stream, int32_t& out)
{
    uint32_t v;
    if (!Detail::Read32(stream, v))
        return !stream.IsOpen();
    out = static_cast<int32_t>(v);
    return true;
}
// The value, 0 when nothing was read.
inline int32_t ReadIntValue(IByteStream& stream)
{
    uint32_t v;
    return Detail::Read32(stream, v) ? static_cast<int32_t>(v) : 0;
}
// 8 bytes from version 414 on, else 4 bytes with a zero high word; version 0 means the load version.
inline bool ReadId64(IByteStream& stream, uint64_t& out, int version = 0)
{
    if (version == 0)
        version = GetLoadVersion();
    if (version >= SaveVersion::kObjectId64)
        return Detail::Read64(stream, out) || !stream.IsOpen();
    uint32_t low;
    if (!Detail::Read32(stream, low))
        return !stream.IsOpen();
    out = low;
    return true;
}
// Always the old four-word form.
bool ReadColorLegacy(IByteStream& stream, Color3i& out);
// Fills red, green and blue of out; out is untouched on failure.
inline bool ReadColor(IByteStream& stream, Color3i& out)
{
    if (Detail::OldColorForm(GetLoadVersion()))
        return ReadColorLegacy(stream, out);
    uint32_t w;
    if (!Detail::Read32(stream, w))
        return !stream.IsOpen();
    out.r = static_cast<int32_t>((w >> 16) & 255);
    out.g = static_cast<int32_t>((w >> 8) & 255);
    out.b = static_cast<int32_t>(w & 255);
    return true;
}
bool ReadString(IByteStream& stream, std::string& out);
bool ReadWString(IByteStream& stream, std::u16string& out);
// out is cleared first; false on a closed stream.
bool ReadStringArray(IByteStream& stream, std::vector<String>& out);
// False on a closed stream; the tag is stored even when the value's read fails.
bool ReadVariant(IByteStream& stream, SimpleVariant& out);

// Fixed-width moves without the open test (the stream itself refuses when closed).
inline bool ReadRaw8(IByteStream& stream, uint8_t& out) { return stream.ReadBytes(&out, 1); }
inline bool ReadRaw32(IByteStream& stream, uint32_t& out) { return Detail::Read32(stream, out); }
inline bool ReadRaw64(IByteStream& stream, uint64_t& out) { return Detail::Read64(stream, out); }
// A 32-bit float in its little-endian bit pattern.
inline bool ReadFloat32(IByteStream& stream, float& out)
{
    uint32_t bits = 0;
    if (!Detail::Read32(stream, bits))
        return false;
    out = std::bit_cast<float>(bits);
    return true;
}
inline bool WriteFloat32(IByteStream& stream, float value)
{
    return Detail::Write32(stream, std::bit_cast<uint32_t>(value));
}
inline bool WriteRaw8(IByteStream& stream, uint8_t value) { return stream.WriteBytes(&value, 1); }
inline bool WriteRaw32(IByteStream& stream, uint32_t value) { return Detail::Write32(stream, value); }
inline bool WriteRaw64(IByteStream& stream, uint64_t value) { return Detail::Write64(stream, value); }

// A profile value stored combined with a caller's mask, so that it does not stand plainly in the file.
bool WriteMaskedInt(IByteStream& stream, int32_t value, uint32_t mask);
bool ReadMaskedInt(IByteStream& stream, int32_t& out, uint32_t mask);

// base without trailing '/' and then without trailing '\\', then '/' and name.
String BuildPath(const std::string& base, const std::string& name);
// A wide path joined from parts by the path helpers' join rule (narrow parts are UTF-8).
WString JoinPath(const std::u16string& a, const std::u16string& b);
WString JoinPath(const std::u16string& a, const std::u16string& b, const std::u16string& c);
WString JoinPath(const std::string& a, const std::string& b);
WString JoinPath(const std::string& a, const std::string& b, const std::string& c);
} // namespace FileUtils
