// The byte source a sound is read from: the audio system reads every sound file through it.
#pragma once

#include <cstdint>
#include <utility>

namespace Tarnex
{
// Stand-in for the engine stream until the file layer provides one: the four operations the
// audio system's file callbacks need (size, absolute positioning, reading).
class AudioFileSource
{
public:
    virtual ~AudioFileSource() = default;
    virtual bool CanRead() const = 0;
    // Size in bytes; negative when unknown.
    virtual int64_t Size() = 0;
    // Reads up to count bytes; answers the bytes read and whether the read succeeded.
    virtual std::pair<int64_t, bool> Read(void* destination, int64_t count) = 0;
    virtual bool SetPosition(int64_t position) = 0;
};
} // namespace Tarnex
