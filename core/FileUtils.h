// The save-stream primitives: the little-endian byte forms of integers, ids, colours, strings,
// string arrays and typed values, record framing by end offsets, and reading of older versions.
#pragma once

#include "core/BaseString.h"
#include "core/IByteStream.h"

#include <cstdint>
#include <vector>

struct Color3i;
class SimpleVariant;

namespace FileUtils
{
// Strings with more units than this (terminator included) are refused by the readers.
constexpr uint32_t kMaxStringUnits = 1000;

// The version of the file being read; the game's loaders set it before reading any record.
// Writers always write the newest form.
int GetLoadVersion();
void SetLoadVersion(int version);

// Sets the load version for the reads of one file and puts back the one before when it goes, so
// that every way out of a loader (an early return on a bad record, an exception) restores it.
class LoadVersionScope
{
public:
    explicit LoadVersionScope(int version) : m_previous(GetLoadVersion()) { SetLoadVersion(version); }
    ~LoadVersionScope() { SetLoadVersion(m_previous); }
    LoadVersionScope(const LoadVersionScope&) = delete;
    LoadVersionScope& operator=(const LoadVersionScope&) = delete;

private:
    int m_previous;
};

// Unless noted, on a closed stream these do nothing and return true, so that a save or load
// routine can run against a file that failed to open without special cases.
bool WriteInt(IByteStream& stream, int32_t value);
bool WriteInt64(IByteStream& stream, int64_t value);
// The value and a zero high word: an object id in the 8-byte form.
bool WriteInt32As64(IByteStream& stream, int32_t value);
// One word 0xFFRRGGBB.
bool WriteColor(IByteStream& stream, int red, int green, int blue);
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

bool ReadInt(IByteStream& stream, int32_t& out);
// The value, 0 when nothing was read.
int32_t ReadIntValue(IByteStream& stream);
// 8 bytes from version 414 on, else 4 bytes with a zero high word; version 0 means the load version.
bool ReadId64(IByteStream& stream, uint64_t& out, int version = 0);
// Fills red, green and blue of out; out is untouched on failure.
bool ReadColor(IByteStream& stream, Color3i& out);
// Always the old four-word form.
bool ReadColorLegacy(IByteStream& stream, Color3i& out);
bool ReadString(IByteStream& stream, std::string& out);
bool ReadWString(IByteStream& stream, std::u16string& out);
// out is cleared first; false on a closed stream.
bool ReadStringArray(IByteStream& stream, std::vector<String>& out);
// False on a closed stream; the tag is stored even when the value's read fails.
bool ReadVariant(IByteStream& stream, SimpleVariant& out);

// Fixed-width moves without the open test (the stream itself refuses when closed).
bool ReadRaw8(IByteStream& stream, uint8_t& out);
bool ReadRaw32(IByteStream& stream, uint32_t& out);
bool ReadRaw64(IByteStream& stream, uint64_t& out);
bool WriteRaw8(IByteStream& stream, uint8_t value);
bool WriteRaw32(IByteStream& stream, uint32_t value);
bool WriteRaw64(IByteStream& stream, uint64_t value);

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
