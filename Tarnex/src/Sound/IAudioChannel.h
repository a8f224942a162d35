// A playable voice of one sound. Volume, pan and loop are remembered, so that each new voice
// starts with them.
#pragma once

#include <cstdint>

namespace Tarnex
{
class IAudioChannel
{
public:
    virtual ~IAudioChannel() = default;
    // Starts a new voice from the beginning (the previous voice is left alone).
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() const = 0;
    // -1 left, 0 centre, 1 right.
    virtual void SetPan(float pan) = 0;
    virtual float GetPan() const = 0;
    virtual void SetLoop(bool loop) = 0;
    // The loop flag as 0.0 or 1.0.
    virtual float IsLooping() const = 0;
    // Positions and lengths in nanoseconds, handled in whole milliseconds.
    virtual void SetPosition(int64_t position) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual int64_t GetLength() const = 0;
};

class AbstractAudioChannel : public IAudioChannel
{
};
} // namespace Tarnex
