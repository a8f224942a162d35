// Decodes one compressed or wave file held in memory into float frames of one or two channels.
#pragma once

#include "Tarnex/src/IO/IData.h"

#include <cstdint>
#include <memory>

namespace Tarnex
{
// A whole sound file, read once through its engine stream and shared by the decoders of it.
using AudioBytes = std::shared_ptr<IData>;

class AudioDecoder
{
public:
    virtual ~AudioDecoder() = default;
    // 1 or 2; files with more channels are mixed down to two.
    int Channels() const { return m_channels; }
    int SampleRate() const { return m_sampleRate; }
    // Length in frames: exactly the frames that Read gives from the start to the end.
    int64_t LengthFrames() const { return m_lengthFrames; }
    // Decodes up to frameCount interleaved frames into out; 0 at the end (or on a decoding
    // error). Allocates nothing of its own, so the mixer may call it from the audio callback
    // (a decoding library may still grow its work space early in a file).
    virtual int64_t Read(float* out, int64_t frameCount) = 0;
    // Moves to an absolute frame; false when the file cannot go there.
    virtual bool Seek(int64_t frame) = 0;

    // Recognises the file by its content (Ogg Vorbis, RIFF wave, MPEG audio) and opens it; empty
    // with the result code set when the bytes are not a sound this system can decode.
    static std::unique_ptr<AudioDecoder> Open(AudioBytes bytes, int& result);

protected:
    int m_channels = 0;
    int m_sampleRate = 0;
    int64_t m_lengthFrames = -1;
};
} // namespace Tarnex
