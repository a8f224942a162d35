// The audio system on SDL2: a mixer of our own fed to SDL's audio callback.
#pragma once

#include "Tarnex/src/Sound/IAudioSystem.h"
#include "Tarnex/src/Sound/SDL/AudioMixer.h"
#include "Tarnex/src/Sound/SDL/VorbisSampleDecoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarnex
{
class SDLAudioSystem : public AbstractAudioSystem
{
public:
    static constexpr int kOutputRate = 48000;

    // Opens SDL's default output device and starts mixing into it; empty (logged) when SDL's
    // audio cannot start.
    static std::shared_ptr<SDLAudioSystem> Create(std::shared_ptr<ILogger> logger);
    // A system without an output device: its mixer runs only when the caller calls Mix.
    static std::shared_ptr<SDLAudioSystem> CreateWithoutDevice(std::shared_ptr<ILogger> logger, int outputRate);
    // Refuses (and logs) a linked SDL older than the one the engine was built against.
    // Versions are packed as major << 16 | minor << 8 | patch.
    static bool CheckLibraryVersion(const std::shared_ptr<ILogger>& logger, uint32_t linked, uint32_t header);

    ~SDLAudioSystem() override;
    SDLAudioSystem(const SDLAudioSystem&) = delete;
    SDLAudioSystem& operator=(const SDLAudioSystem&) = delete;

    void SetMasterVolume(float volume) override;
    float GetMasterVolume() const override;
    std::shared_ptr<IAudioData> LoadData(std::shared_ptr<IStream> stream, int type) override;
    std::shared_ptr<IAudioChannel> GetChannel(std::shared_ptr<IAudioData> data) override;
    void Update(float frameTime) override;
    void SetFrameClocked(bool on) override;

    AudioMixer& Mixer() { return *m_mixer; }

private:
    SDLAudioSystem(std::shared_ptr<ILogger> logger, int outputRate);

    std::shared_ptr<AudioMixer> m_mixer;
    // Decodes the Ogg Vorbis files loaded as samples, keeping their set-ups while the system lives.
    VorbisSampleDecoder m_vorbisSamples;
    uint32_t m_device = 0; // SDL audio device id, 0 without a device
    int m_outputRate = 0;
    bool m_frameClocked = false;
    // The fraction of an output frame that the frame-clocked updates still owe the next one.
    double m_owedFrames = 0.0;
};
} // namespace Tarnex
