// One playable sound: a shared sample, a volume, a pan and at most one engine channel at a time.
// An empty sound (no sample) accepts every call and does nothing, so callers never check.
#pragma once

#include "core/BlockPool.h"
#include "framework/engObject.h"

#include <cstdint>

class engSample;

class engSound : public engObject
{
public:
    // Each started sound of the game makes its own: their storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<engSound>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<engSound>::Give(block, size); }
    // An empty sound.
    engSound() = default;
    // A sound of the sample, registered with the sound catalogue until it is released.
    explicit engSound(engSample* sample);
    ~engSound() override;
    engSound(const engSound&) = delete;
    engSound& operator=(const engSound&) = delete;

    // Stops, leaves the catalogue and forgets the sample; the sound is empty afterwards.
    void Release() override;

    // Stops what plays and starts the sample on a new channel, once, at the sound's volume. The
    // pan is not applied to the new channel: callers set it after playing.
    virtual void Play(float volume);
    virtual void Play();
    // Stops and gives the channel back.
    virtual void Stop();
    virtual bool IsPlaying() const;
    // Neither setter clamps; both apply to a playing channel at once.
    virtual void SetVolume(float volume);
    virtual float GetVolume() const { return m_volume; }
    virtual void SetPan(float pan);
    virtual float GetPan() const { return m_pan; }
    // Once a frame from the catalogue: gives back the channel of a sound that has finished.
    virtual void Update();

    // The volume of every sound channel (the engine clamps it to 0..1).
    static void SetMasterVolume(float volume);

    engSample* GetSample() const { return m_sample; }
    int32_t GetChannel() const { return m_channel; }

private:
    engSample* m_sample = nullptr;
    float m_volume = 1.0f;
    float m_pan = 0.0f;
    int32_t m_channel = -1;
};
