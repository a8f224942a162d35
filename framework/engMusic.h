// One streamed music file with its own volume, pause state and fades. An empty music object (no
// stream) accepts every call and does nothing, so callers never check.
#pragma once

#include "framework/engObject.h"

#include <cstdint>

class engMusic : public engObject
{
public:
    // An empty music object.
    engMusic() = default;
    // The music of an engine stream; loaded when handle is 0 or more.
    explicit engMusic(int32_t handle);
    ~engMusic() override;
    engMusic(const engMusic&) = delete;
    engMusic& operator=(const engMusic&) = delete;

    // Gives the stream back to the engine; the object is empty afterwards.
    void Release() override;

    // The volume is clamped to 0..1 and kept even without a stream; startSeconds is where the
    // stream starts.
    virtual void Play(float volume, bool loop, float startSeconds);
    // At the kept volume, from the start.
    virtual void Play(bool loop);
    virtual void Stop();
    // Fades to silence over seconds; the kept volume does not change.
    virtual void FadeOut(float seconds);
    virtual void FadeTo(float volume, float seconds);
    // Slides the stream's volume to volume (clamped to 0..1) over seconds; the kept volume does
    // not change.
    virtual void SlideVolume(float volume, float seconds);
    virtual void SetPaused(bool on);
    virtual bool IsPlaying() const;
    virtual bool IsPaused() const { return m_paused != 0; }
    // Clamped to 0..1 and kept even without a stream.
    virtual void SetVolume(float volume);
    virtual float GetVolume() const { return m_volume; }
    // Seconds; 0 without a stream.
    virtual float GetPosition() const;
    virtual float GetLength() const;

    int32_t GetHandle() const { return m_handle; }

private:
    int32_t m_handle = -1;
    int32_t m_paused = 0;
    float m_volume = 1.0f;
};
