// Base of the engine's playable sound resources: own volume times a master factor.
#pragma once

namespace Tarnex
{
class SoundSource
{
public:
    virtual ~SoundSource() = default;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Hands the effective volume (own volume x master factor) to the voice.
    virtual void ApplyVolume(float volume) = 0;

    // Negative becomes 0, there is no upper limit; a change smaller than float epsilon is
    // ignored, so setting the same volume twice reaches the voice once.
    void SetVolume(float volume);
    void SetMasterVolume(float master);
    float GetVolume() const { return m_volume; }
    float GetMasterFactor() const { return m_master; }

private:
    float m_volume = 1.0f;
    float m_master = 1.0f;
};
} // namespace Tarnex
