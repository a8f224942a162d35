// A byte stream over a vector, for tests of code that reads and writes save streams.
#pragma once

#include "core/IByteStream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
// Keeps one vector and one position that Read, Write and Seek share, so a test that writes and
// then reads back must call Rewind or Seek in between. Read and Write move all the requested bytes
// or none: a refused call returns false, sets the count to 0 and leaves position and bytes as they
// were. After Close these calls fail, but Bytes still gives the content.
class MemoryByteStream : public IByteStream
{
public:
    MemoryByteStream() = default;
    explicit MemoryByteStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    bool IsOpen() const override { return m_open; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        // With 10 bytes and the position at 8, a read of 3 fails whole instead of returning the
        // last 2.
        if (!m_open || size < 0 || m_pos + static_cast<size_t>(size) > m_bytes.size())
            return false;
        if (size > 0)
            std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<size_t>(size));
        m_pos += static_cast<size_t>(size);
        if (count)
            *count = size;
        return true;
    }
    bool Write(const void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        // The limit applies to where the write would end, not to the bytes written so far: with a
        // limit of 4, four bytes at position 0 pass and one more fails.
        if (!m_open || size < 0 ||
            (m_failAfter >= 0 && m_pos + static_cast<size_t>(size) > static_cast<size_t>(m_failAfter)))
            return false;
        if (m_pos + static_cast<size_t>(size) > m_bytes.size())
            m_bytes.resize(m_pos + static_cast<size_t>(size));
        if (size > 0)
            std::memcpy(m_bytes.data() + m_pos, buffer, static_cast<size_t>(size));
        m_pos += static_cast<size_t>(size);
        if (count)
            *count = size;
        return true;
    }
    int Seek(int offset, int origin) override
    {
        if (!m_open)
            return -1;
        long base = origin == 0   ? 0
                    : origin == 1 ? static_cast<long>(m_pos)
                    : origin == 2 ? static_cast<long>(m_bytes.size())
                                  : -1;
        if (base < 0)
            return -1;
        // From the end, the offset counts backwards: 3 on a stream of 10 bytes leads to 7, and a
        // negative offset is refused as beyond the end.
        long target = origin == 2 ? base - offset : base + offset;
        if (target < 0 || target > static_cast<long>(m_bytes.size()))
            return -1;
        m_pos = static_cast<size_t>(target);
        return static_cast<int>(m_pos);
    }
    int Tell() override { return m_open ? static_cast<int>(m_pos) : -1; }

    void Close() { m_open = false; }
    // Writes that would reach beyond this many bytes fail.
    void FailWritesBeyond(int bytes) { m_failAfter = bytes; }
    void Rewind() { m_pos = 0; }
    // Empties the stream and keeps its room, so that a stream written again and again allocates
    // nothing more.
    void Clear()
    {
        m_bytes.clear();
        m_pos = 0;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Position() const { return m_pos; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    bool m_open = true;
    int m_failAfter = -1;
};
} // namespace testsupport
