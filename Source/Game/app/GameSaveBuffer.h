// The world file as it is written: a growing block of memory that the save records are put into,
// with the seeks back that patch each record's end position, before the whole file goes to disk
// in one write. A file stream would turn every patched record into seeks and small writes of the
// file itself.
#pragma once

#include "core/IByteStream.h"

#include <cstdint>
#include <cstring>
#include <vector>

class GameSaveBuffer : public IByteStream
{
public:
    bool IsOpen() const override { return true; }
    // Nothing is read back from it.
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        (void)buffer, (void)size;
        if (count)
            *count = 0;
        return false;
    }
    bool Write(const void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0)
            return false;
        const size_t end = m_position + static_cast<size_t>(size);
        if (end > m_bytes.size())
            m_bytes.resize(end);
        if (size > 0)
            std::memcpy(m_bytes.data() + m_position, buffer, static_cast<size_t>(size));
        m_position = end;
        if (count)
            *count = size;
        return true;
    }
    // A position outside the written bytes is refused (-1) and the position stays.
    int Seek(int offset, int origin) override
    {
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? static_cast<int64_t>(m_position)
                                           : static_cast<int64_t>(m_bytes.size());
        const int64_t target = base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<int64_t>(m_bytes.size()))
            return -1;
        m_position = static_cast<size_t>(target);
        return static_cast<int>(target);
    }
    int Tell() override { return static_cast<int>(m_position); }

    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};
