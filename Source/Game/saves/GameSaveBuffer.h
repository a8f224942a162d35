// The world file as it is written: a growing block of memory that the save records are put into,
// with the seeks back that patch each record's end position, before the whole file goes to disk
// in one write. A file stream would turn every patched record into seeks and small writes of the
// file itself. The memory is kept from one save to the next (Clear empties it), so that a save
// neither allocates nor touches fresh pages once the first one has grown it.
#pragma once

#include "core/IByteStream.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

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
        if (end > m_capacity)
            Grow(end);
        uint8_t* to = m_data.get() + m_position;
        // The fields of the records are mostly single numbers: copies of a known size need no call.
        switch (size)
        {
        case 0: break;
        case 1: *to = *static_cast<const uint8_t*>(buffer); break;
        case 4: std::memcpy(to, buffer, 4); break;
        case 8: std::memcpy(to, buffer, 8); break;
        default: std::memcpy(to, buffer, static_cast<size_t>(size)); break;
        }
        m_position = end;
        if (end > m_size)
            m_size = end;
        if (count)
            *count = size;
        return true;
    }
    // A position outside the written bytes is refused (-1) and the position stays.
    int Seek(int offset, int origin) override
    {
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? static_cast<int64_t>(m_position)
                                           : static_cast<int64_t>(m_size);
        const int64_t target = base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<int64_t>(m_size))
            return -1;
        m_position = static_cast<size_t>(target);
        return static_cast<int>(target);
    }
    int Tell() override { return static_cast<int>(m_position); }

    // The bytes written, in file order.
    const uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    // Empties the buffer and keeps its memory.
    void Clear() { m_position = m_size = 0; }

private:
    // Room for at least the given size, doubling, with the written bytes kept.
    void Grow(size_t needed)
    {
        size_t capacity = m_capacity < kFirstCapacity ? kFirstCapacity : m_capacity;
        while (capacity < needed)
            capacity *= 2;
        std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
        if (m_size > 0)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }

    static constexpr size_t kFirstCapacity = 64 * 1024;
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
    size_t m_position = 0;
};
