// Decoding window of a streamed sound.
#include "Tarnex/src/Sound/SDL/AudioStreamBuffer.h"

#include <algorithm>
#include <cstring>

namespace Tarnex
{
// Serves decoded frames from one fixed buffer that slides along the stream. Window keeps the
// frames still ahead and decodes more behind them; a step backwards goes through Seek, which
// empties the buffer. The decoder must always stand right behind the held frames, at m_start +
// m_count. The decoder passed in must not be null, as the buffer is sized from its channel count.
AudioStreamBuffer::AudioStreamBuffer(std::unique_ptr<AudioDecoder> decoder)
    : m_decoder(std::move(decoder)),
      m_channels(m_decoder->Channels()),
      m_sampleRate(m_decoder->SampleRate()),
      m_buffer(static_cast<size_t>(kWindowFrames * m_channels))
{
}

int64_t AudioStreamBuffer::Window(int64_t frame, const float*& data, bool& atEnd)
{
    if (frame < m_start)
    {
        if (!Seek(frame))
            return 0;
    }
    int64_t offset = frame - m_start;
    // Interpolation needs two frames. At offset 4095 of 4096 the single frame left moves to the
    // front and up to 4095 are decoded behind it.
    if (offset + 2 > m_count && !m_ended)
    {
        // Keep what is still ahead, then decode behind it; frames skipped over are decoded
        // and dropped so the decoder stays in step.
        if (offset < m_count)
        {
            const int64_t keep = m_count - offset;
            std::memmove(m_buffer.data(), m_buffer.data() + offset * m_channels,
                         static_cast<size_t>(keep * m_channels) * sizeof(float));
            m_count = keep;
        }
        else
        {
            int64_t skip = offset - m_count;
            while (skip > 0 && !m_ended)
            {
                const int64_t got = m_decoder->Read(m_buffer.data(), std::min(skip, kWindowFrames));
                if (got <= 0)
                    m_ended = true;
                skip -= got;
            }
            m_count = 0;
        }
        m_start = frame;
        offset = 0;
        while (m_count < kWindowFrames && !m_ended)
        {
            const int64_t got = m_decoder->Read(m_buffer.data() + m_count * m_channels, kWindowFrames - m_count);
            if (got <= 0)
                m_ended = true;
            else
                m_count += got;
        }
    }
    const int64_t available = std::max<int64_t>(m_count - offset, 0);
    atEnd = m_ended;
    data = available > 0 ? m_buffer.data() + offset * m_channels : nullptr;
    return available;
}

bool AudioStreamBuffer::Seek(int64_t frame)
{
    // A refused seek returns before the window is touched. A successful one clears m_ended, so a
    // finished stream can play again.
    if (!m_decoder->Seek(frame))
        return false;
    m_start = frame;
    m_count = 0;
    m_ended = false;
    return true;
}
} // namespace Tarnex
