// The byte stream that the save-stream primitives work over. The framework's file object
// implements it; tests implement it in memory.
#pragma once

#include <cstdint>
#include <cstring>

class IByteStream
{
public:
    virtual ~IByteStream() = default;

    // True while the stream is open.
    virtual bool IsOpen() const = 0;
    // Moves size bytes; stores the number moved in count when given; true only when all moved.
    // A closed stream moves nothing.
    virtual bool Read(void* buffer, int size, int* count = nullptr) = 0;
    virtual bool Write(const void* buffer, int size, int* count = nullptr) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
    virtual int Seek(int offset, int origin) = 0;
    // The current position, -1 when closed.
    virtual int Tell() = 0;

    // Read and Write with a fast path: while the stream offers a window of its own memory (the
    // bytes ahead of a memory-served read, the free room of a write buffer), small moves are plain
    // copies there; otherwise, and for anything that does not fit, the virtual operation decides.
    bool ReadBytes(void* buffer, int size)
    {
        if (size >= 0 && m_readEnd - m_readCursor >= size)
        {
            // A stream without a window has null cursors, which memcpy must not see even for 0 bytes.
            if (size > 0)
            {
                std::memcpy(buffer, m_readCursor, static_cast<size_t>(size));
                m_readCursor += size;
            }
            return true;
        }
        return Read(buffer, size);
    }
    bool WriteBytes(const void* buffer, int size)
    {
        if (size >= 0 && m_writeEnd - m_writeCursor >= size)
        {
            if (size > 0)
            {
                std::memcpy(m_writeCursor, buffer, static_cast<size_t>(size));
                m_writeCursor += size;
            }
            return true;
        }
        return Write(buffer, size);
    }

    // The next size bytes where the read window holds them all: the position moves past them and
    // the pointer stays valid until the stream is next used. Null, with the position unchanged,
    // where it does not; the caller then reads them with ReadBytes. Lets a reader of a long
    // section decode it where it lies instead of copying it out first.
    const uint8_t* TakeReadWindow(int size)
    {
        if (size <= 0 || m_readEnd - m_readCursor < size)
            return nullptr;
        const uint8_t* bytes = m_readCursor;
        m_readCursor += size;
        return bytes;
    }
    // Room for the next size bytes where the write window has it: the position moves past it and
    // the caller fills all of it before the stream is next used. Null, with nothing written,
    // where it does not; the caller then writes with WriteBytes.
    uint8_t* TakeWriteWindow(int size)
    {
        if (size <= 0 || m_writeEnd - m_writeCursor < size)
            return nullptr;
        uint8_t* room = m_writeCursor;
        m_writeCursor += size;
        return room;
    }

protected:
    // The windows; an implementation that offers none leaves them null.
    const uint8_t* m_readCursor = nullptr;
    const uint8_t* m_readEnd = nullptr;
    uint8_t* m_writeCursor = nullptr;
    uint8_t* m_writeEnd = nullptr;
};
