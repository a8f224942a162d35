// The world file as it is written: a growing block of memory that the save records are put into
// (through the stream's write window, so that a field is a plain copy), with the seeks back that
// patch each record's end position, before the whole file goes to disk in one write. A file
// stream would turn every patched record into seeks and small writes of the file itself. The
// memory is kept from one save to the next (Clear empties it), so that a save neither allocates
// nor touches fresh pages once the first one has grown it.
#pragma once

#include "core/IByteStream.h"

#include <algorithm>
#include <cstddef>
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
    // The records' fields go into the write window, the free room of the memory after the
    // position, without a call; this is reached only when the window is too small.
    bool Write(const void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0)
            return false;
        const size_t position = Position();
        const size_t end = position + static_cast<size_t>(size);
        if (end > m_capacity)
            Grow(end);
        if (size > 0)
            std::memcpy(m_data.get() + position, buffer, static_cast<size_t>(size));
        SetPosition(end);
        if (count)
            *count = size;
        return true;
    }
    // A position outside the written bytes is refused (-1) and the position stays.
    int Seek(int offset, int origin) override
    {
        m_size = Size();
        const int64_t base = origin == 0   ? 0
                             : origin == 1 ? static_cast<int64_t>(Position())
                                           : static_cast<int64_t>(m_size);
        const int64_t target = base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<int64_t>(m_size))
            return -1;
        SetPosition(static_cast<size_t>(target));
        return static_cast<int>(target);
    }
    int Tell() override { return static_cast<int>(Position()); }

    // The bytes written, in file order.
    const uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return std::max(m_size, Position()); }
    // Empties the buffer and keeps its memory.
    void Clear()
    {
        m_size = 0;
        SetPosition(0);
    }

private:
    size_t Position() const { return m_writeCursor ? static_cast<size_t>(m_writeCursor - m_data.get()) : 0; }
    // The window runs from the position to the end of the memory.
    void SetPosition(size_t position)
    {
        if (!m_data)
        {
            m_writeCursor = m_writeEnd = nullptr;
            return;
        }
        m_writeCursor = m_data.get() + position;
        m_writeEnd = m_data.get() + m_capacity;
    }
    // Room for at least the given size, doubling, with the written bytes and the position kept.
    void Grow(size_t needed)
    {
        const size_t position = Position();
        const size_t written = Size();
        size_t capacity = m_capacity < kFirstCapacity ? kFirstCapacity : m_capacity;
        while (capacity < needed)
            capacity *= 2;
        std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
        if (written > 0)
            std::memcpy(data.get(), m_data.get(), written);
        m_data = std::move(data);
        m_capacity = capacity;
        SetPosition(position);
    }

    static constexpr size_t kFirstCapacity = 64 * 1024;
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;
    // The end of the written bytes as of the last seek; the position may be past it.
    size_t m_size = 0;
};
