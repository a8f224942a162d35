// The byte stream that the save-stream primitives work over. The framework's file object
// implements it; tests implement it in memory.
#pragma once

class IByteStream
{
public:
    virtual ~IByteStream() = default;

    // True while the stream is open.
    virtual bool IsOpen() const = 0;
    // Moves size bytes; stores the number moved in count when given; true only when all moved.
    virtual bool Read(void* buffer, int size, int* count = nullptr) = 0;
    virtual bool Write(const void* buffer, int size, int* count = nullptr) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
    virtual int Seek(int offset, int origin) = 0;
    // The current position, -1 when closed.
    virtual int Tell() = 0;
};
