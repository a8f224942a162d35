// The engine's sound and music service: loads samples and music by name, plays them through
// channel and music handles, keeps the two master volumes, music slides and auto-released
// channels. The engine forwards its sound and music operations here. Main thread only.
#pragma once

#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "Tarnex/src/Sound/IAudioSystem.h"
#include "Tarnex/src/Sound/Music.h"
#include "Tarnex/src/Sound/SoundChannel.h"
#include "Tarnex/src/Sound/SoundSample.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tarnex
{
class EngineSound
{
public:
    // The sound file extensions, in the order they are tried.
    static const std::vector<std::u16string> s_soundExtensions;

    // Sounds are registered in the engine's resource registry and read through its file system.
    EngineSound(std::shared_ptr<ILogger> audioLogger, std::shared_ptr<ResourceDB> resources,
                std::shared_ptr<IFileSystem> fileSystem);
    ~EngineSound();
    EngineSound(const EngineSound&) = delete;
    EngineSound& operator=(const EngineSound&) = delete;

    // The audio system the platform made, or none (audio switched off or unable to start):
    // without one every load and channel creation answers -1.
    void SetAudioSystem(std::shared_ptr<IAudioSystem> audioSystem)
    {
        m_audioSystem = std::move(audioSystem);
        if (m_audioSystem)
            m_audioSystem->SetFrameClocked(m_frameClocked);
    }
    const std::shared_ptr<IAudioSystem>& GetAudioSystem() const { return m_audioSystem; }
    // The "[Audio] " logger, which the audio system shares.
    const std::shared_ptr<ILogger>& Logger() const { return m_logger; }

    int LoadSound(const char16_t* fileName);
    void ReleaseAllSounds();
    bool ReleaseSound(int sampleId);
    void PlaySound(int sampleId);
    int CreateSoundChannel(int sampleId);
    bool ReleaseSoundChannel(int channelId);
    void PlaySoundChannel(int channelId, float volume, bool autoRelease);
    void StopSoundChannel(int channelId);
    bool IsSoundChannelPlaying(int channelId);
    void SetSoundChannelVolume(int channelId, float volume);
    float GetSoundChannelVolume(int channelId);
    void SetSoundChannelPan(int channelId, float pan);
    float GetSoundChannelPan(int channelId);
    void SetSoundVolume(float volume);
    float GetSoundVolume() const { return m_soundVolume; }

    int LoadMusic(const char16_t* fileName);
    void ReleaseAllMusic();
    bool ReleaseMusic(int musicId);
    void PlayMusic(int musicId, float startSeconds, bool loop);
    void StopMusic(int musicId);
    void PauseMusic(int musicId);
    void ResumeMusic(int musicId);
    bool IsMusicPlaying(int musicId);
    void SetMusicVolume(float volume);
    void SetMusicTrackVolume(int musicId, float volume);
    float GetMusicVolume() const { return m_musicVolume; }
    float GetMusicTrackVolume(int musicId);
    void SlideMusicVolume(int musicId, float targetVolume, float seconds);
    void SetMusicPosition(int musicId, float seconds);
    float GetMusicPosition(int musicId);
    float GetMusicLength(int musicId);

    // Once per engine frame, after the application's update.
    void UpdateAudio(float frameTime);
    // The audio system, present or later, mixes by the frames' time instead of the device's
    // (IAudioSystem::SetFrameClocked).
    void SetFrameClocked(bool on)
    {
        m_frameClocked = on;
        if (m_audioSystem)
            m_audioSystem->SetFrameClocked(on);
    }

private:
    struct Slide
    {
        float start = 0.0f;
        float target = 0.0f;
        float duration = 0.0f;
        float elapsed = 0.0f;
    };

    std::shared_ptr<SoundSample> SampleOf(int id) const;
    std::shared_ptr<SoundChannel> ChannelOf(int id) const;
    std::shared_ptr<Music> MusicOf(int id) const;
    void ReleaseAllOfType(int type);
    // The engine path of the name with a known sound extension removed; empty for no name.
    static Path SoundPath(const char16_t* fileName);
    std::shared_ptr<IStream> OpenSoundFile(const Path& path) const;

    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<ResourceDB> m_resources;
    std::shared_ptr<IFileSystem> m_fileSystem;
    std::shared_ptr<IAudioSystem> m_audioSystem;
    bool m_frameClocked = false;
    float m_soundVolume = 1.0f;
    float m_musicVolume = 1.0f;
    std::set<int> m_autoRelease;
    std::map<int, Slide> m_slides;
};
} // namespace Tarnex
