// The engine's byte stream over disk files, memory blocks and pack entries.
#pragma once

#include <cstdint>
#include <string>

namespace Tarnex
{
// Open modes shared by streams and file providers.
enum StreamMode : int
{
    kStreamRead = 0,
    kStreamWrite = 1,
    kStreamAppend = 2,
};

// A count or a position together with whether the operation succeeded.
struct StreamResult
{
    uint64_t value = 0;
    bool ok = false;
};

class IStream
{
public:
    virtual ~IStream() = default;
    virtual std::string Name() const = 0;
    virtual int Mode() const = 0;
    virtual bool CanRead() const = 0;
    virtual bool CanWrite() const = 0;
    virtual int64_t Size() = 0;
    virtual StreamResult Read(void* target, uint64_t count) = 0;
    virtual StreamResult Write(const void* source, uint64_t count) = 0;
    virtual bool IsEOF() = 0;
    virtual StreamResult Tell() = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    // Origin 0 start, 1 current, 2 end; the offset is added to the origin.
    virtual StreamResult Seek(int origin, int64_t offset) = 0;
    virtual StreamResult Remaining() = 0;
    // Finishes the stream: what is still buffered is written out and the file let go. False when
    // that fails, so that a writer learns that the file is incomplete. Later operations fail.
    virtual bool Close() { return true; }
};
} // namespace Tarnex
