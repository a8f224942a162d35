// The buffered window of a pack's stream.
#include "Tarnex/src/IO/Archive/BufferedStreamWindow.h"

#include <algorithm>
#include <cstring>

namespace Tarnex
{
bool BufferedStreamWindow::Open(std::shared_ptr<IStream> stream, uint64_t base)
{
    m_stream = std::move(stream);
    m_bufferLength = 0;
    m_position = 0;
    m_streamPosition = UINT64_MAX;
    const int64_t size = m_stream ? m_stream->Size() : -1;
    if (size < 0 || base > static_cast<uint64_t>(size))
        return false;
    m_base = base;
    m_size = static_cast<uint64_t>(size) - base;
    return true;
}

bool BufferedStreamWindow::SetPosition(uint64_t position)
{
    if (position > m_size)
        return false;
    m_position = position;
    return true;
}

bool BufferedStreamWindow::ReadStream(uint64_t at, void* target, uint64_t count, uint64_t& got)
{
    got = 0;
    if (at != m_streamPosition && !m_stream->SetPosition(m_base + at))
    {
        m_streamPosition = UINT64_MAX;
        return false;
    }
    const StreamResult r = m_stream->Read(target, count);
    if (!r.ok)
    {
        m_streamPosition = UINT64_MAX;
        return false;
    }
    got = r.value;
    m_streamPosition = at + got;
    return true;
}

bool BufferedStreamWindow::Fill(uint64_t at)
{
    // The fill starts on a block boundary of the stream (within the window): a disk file then
    // moves there and reads with one call each, with no partial block read first.
    const uint64_t aligned = (m_base + at) & ~(kBlockSize - 1);
    const uint64_t start = aligned < m_base ? 0 : aligned - m_base;
    // Reading on where the last fill ended doubles the fill; a jump elsewhere (entries asked in
    // another order than the pack's) goes back to the smallest, so it reads little it won't use.
    const bool onward = m_bufferLength > 0 && start == m_bufferStart + m_bufferLength;
    m_fillSize = onward ? std::min(m_fillSize * 2, kBufferSize) : kFirstFill;
    m_buffer.resize(kBufferSize);
    m_bufferLength = 0;
    m_bufferStart = start;
    uint64_t got = 0;
    if (!ReadStream(start, m_buffer.data(), std::min<uint64_t>(m_fillSize, m_size - start), got))
        return false;
    m_bufferLength = static_cast<size_t>(got);
    return true;
}

StreamResult BufferedStreamWindow::Read(void* target, uint64_t count)
{
    if (!m_stream)
        return {};
    count = std::min(count, m_size - m_position);
    auto* out = static_cast<uint8_t*>(target);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = m_position + done;
        if (at >= m_bufferStart && at < m_bufferStart + m_bufferLength)
        {
            const uint64_t from = at - m_bufferStart;
            const uint64_t n = std::min<uint64_t>(count - done, m_bufferLength - from);
            std::memcpy(out + done, m_buffer.data() + from, static_cast<size_t>(n));
            done += n;
            continue;
        }
        uint64_t got = 0;
        if (count - done >= kFirstFill)
        {
            if (!ReadStream(at, out + done, count - done, got))
                return {};
            done += got;
        }
        else
        {
            if (!Fill(at))
                return {};
            // The fill may start before at; nothing new when it does not reach it.
            got = m_bufferStart + m_bufferLength > at ? m_bufferLength : 0;
        }
        if (got == 0)
            break; // the stream ended before its size said
    }
    m_position += done;
    return {done, true};
}
} // namespace Tarnex
