// A read-only view of a stream from a base offset to its end, read through one buffer.
#pragma once

#include "Tarnex/src/IO/IStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarnex
{
// Pack readers jump between the directory and the entries and read many small pieces; here the
// size is asked of the stream once and the position is kept in memory, so a seek costs nothing,
// and small reads are served from a buffer that one positioning and one read of the stream fill.
// A read as large as the first fill goes straight to the stream.
class BufferedStreamWindow
{
public:
    // A fill after a jump reads this much, a fill that carries on where the last one ended twice
    // as much as that one, up to the buffer's size.
    static constexpr size_t kFirstFill = 16u << 10;
    static constexpr size_t kBufferSize = 256u << 10;
    static constexpr uint64_t kBlockSize = 4096;

    // The window starts at base; false when the stream cannot say its size or base lies past it.
    bool Open(std::shared_ptr<IStream> stream, uint64_t base);
    // Bytes from base to the stream's end.
    uint64_t Size() const { return m_size; }
    uint64_t Position() const { return m_position; }
    // False past the end (a window may stand at its end).
    bool SetPosition(uint64_t position);
    // The bytes read (fewer at the end); false when the stream fails.
    StreamResult Read(void* target, uint64_t count);

private:
    bool Fill(uint64_t at);
    bool ReadStream(uint64_t at, void* target, uint64_t count, uint64_t& got);

    std::shared_ptr<IStream> m_stream;
    uint64_t m_base = 0;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    // Where the stream stands, within the window, when known: a read from there needs no seek.
    uint64_t m_streamPosition = UINT64_MAX;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferStart = 0;
    size_t m_bufferLength = 0;
    size_t m_fillSize = kFirstFill;
};
} // namespace Tarnex
