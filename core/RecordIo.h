// One list of a record's fields for both directions: a record's writer and reader run the same
// calls, so the two cannot drift apart, and each field names the save version that introduced it.
#pragma once

#include "core/BaseString.h"
#include "core/FileUtils.h"
#include "core/IByteStream.h"

#include <bit>
#include <cstdint>

class RecordIo
{
public:
    // Fields that every stored version holds.
    static constexpr int kAlways = 0;

    static RecordIo Writer(IByteStream& stream) { return RecordIo(stream, true); }
    static RecordIo Reader(IByteStream& stream) { return RecordIo(stream, false); }

    bool IsWriting() const { return m_writing; }
    bool IsReading() const { return !m_writing; }
    // False once a field failed to move; later fields are then left alone.
    bool Ok() const { return m_ok; }
    IByteStream& Stream() { return m_stream; }

    // Each moves one field. The writer always writes it; the reader reads it only from files of
    // version `since` on, and otherwise leaves the value as it is (the caller's default).
    RecordIo& Flag(bool& value, int since = kAlways)
    {
        if (!Moves(since))
            return *this;
        if (m_writing)
            return Done(FileUtils::WriteRaw8(m_stream, value ? 1 : 0));
        uint8_t byte;
        if (Done(FileUtils::ReadRaw8(m_stream, byte)).m_ok)
            value = byte != 0;
        return *this;
    }
    RecordIo& Byte(uint8_t& value, int since = kAlways)
    {
        if (!Moves(since))
            return *this;
        return Done(m_writing ? FileUtils::WriteRaw8(m_stream, value) : FileUtils::ReadRaw8(m_stream, value));
    }
    RecordIo& Int(int32_t& value, int since = kAlways)
    {
        if (!Moves(since))
            return *this;
        return Done(m_writing ? FileUtils::WriteRaw32(m_stream, static_cast<uint32_t>(value)) : ReadInt32(value));
    }
    // Eight bytes, the low half first.
    RecordIo& Int64(int64_t& value, int since = kAlways)
    {
        if (!Moves(since))
            return *this;
        if (m_writing)
            return Done(FileUtils::WriteRaw64(m_stream, static_cast<uint64_t>(value)));
        uint64_t bits;
        if (Done(FileUtils::ReadRaw64(m_stream, bits)).m_ok)
            value = static_cast<int64_t>(bits);
        return *this;
    }
    // The float's bits as one 32-bit value.
    RecordIo& Float(float& value, int since = kAlways)
    {
        int32_t bits = std::bit_cast<int32_t>(value);
        Int(bits, since);
        if (m_ok && m_reading)
            value = std::bit_cast<float>(bits);
        return *this;
    }
    // A narrow string: its length with the terminator, then the characters and the terminator.
    RecordIo& Text(String& value, int since = kAlways)
    {
        if (!Moves(since))
            return *this;
        if (m_writing)
            return Done(FileUtils::WriteString(m_stream, value));
        std::string text;
        if (Done(FileUtils::ReadString(m_stream, text)).m_ok)
            value = text;
        return *this;
    }

private:
    RecordIo(IByteStream& stream, bool writing) : m_stream(stream), m_writing(writing), m_reading(!writing) {}

    bool Moves(int since) const { return m_ok && (m_writing || FileUtils::GetLoadVersion() >= since); }
    RecordIo& Done(bool moved)
    {
        m_ok = moved;
        return *this;
    }
    bool ReadInt32(int32_t& value)
    {
        uint32_t bits;
        if (!FileUtils::ReadRaw32(m_stream, bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }

    IByteStream& m_stream;
    bool m_writing;
    bool m_reading;
    bool m_ok = true;
};
