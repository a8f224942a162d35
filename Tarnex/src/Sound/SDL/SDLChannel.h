// A channel of the SDL audio system: plays voices of one sound with remembered settings.
#pragma once

#include "Tarnex/src/Sound/IAudioChannel.h"
#include "Tarnex/src/Sound/SDL/SDLSound.h"

#include <memory>

namespace Tarnex
{
class SDLChannel : public AbstractAudioChannel
{
public:
    explicit SDLChannel(std::shared_ptr<SDLSound> sound);
    // Stops the current voice.
    ~SDLChannel() override;

    void Play() override;
    void Stop() override;
    bool IsPlaying() const override;
    void Pause() override;
    void Resume() override;
    bool IsPaused() const override;
    void SetVolume(float volume) override;
    float GetVolume() const override { return m_volume; }
    void SetPan(float pan) override;
    float GetPan() const override { return m_pan; }
    void SetLoop(bool loop) override;
    float IsLooping() const override { return m_loop ? 1.0f : 0.0f; }
    void SetPosition(int64_t position) override;
    int64_t GetPosition() const override;
    int64_t GetLength() const override { return m_sound->GetLength(); }

private:
    std::shared_ptr<SDLSound> m_sound;
    uint32_t m_voice = 0; // the last voice started; refused by the mixer once it has ended
    float m_volume = 1.0f;
    float m_pan = 0.0f;
    bool m_loop = false;
};
} // namespace Tarnex
