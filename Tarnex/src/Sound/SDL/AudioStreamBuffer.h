// A streamed sound's decoder with a window of decoded frames that the mixer reads from.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarnex
{
// Used only under the mixer's lock: by the audio callback while playing and by the main thread
// when a voice starts or moves.
class AudioStreamBuffer
{
public:
    static constexpr int64_t kWindowFrames = 4096;

    explicit AudioStreamBuffer(std::unique_ptr<AudioDecoder> decoder);
    int Channels() const { return m_channels; }
    int SampleRate() const { return m_sampleRate; }
    int64_t LengthFrames() const { return m_decoder->LengthFrames(); }

    // Makes decoded frames from `frame` on available without allocating: data points at that
    // frame; the answer is how many frames follow from it (at least 2 unless the stream ends
    // within them, 0 at or past the end); atEnd tells whether the last of them ends the stream.
    int64_t Window(int64_t frame, const float*& data, bool& atEnd);
    // Restarts decoding at an absolute frame.
    bool Seek(int64_t frame);

    // The mixer's handle of the voice now playing this stream (0 for none): a stream has one
    // decoder, so starting it again ends its previous voice.
    uint32_t m_voice = 0;

private:
    std::unique_ptr<AudioDecoder> m_decoder;
    int m_channels;
    int m_sampleRate;
    std::vector<float> m_buffer;
    int64_t m_start = 0;  // stream frame of m_buffer's first frame
    int64_t m_count = 0;  // decoded frames held
    bool m_ended = false; // the decoder has nothing after the held frames
};
} // namespace Tarnex
