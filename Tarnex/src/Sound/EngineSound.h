// The engine's sound and music service: loads samples and music by name, plays them through
// channel and music handles, keeps the two master volumes, music slides and auto-released
// channels. The engine forwards its sound and music operations here. Main thread only.
#pragma once

#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Sound/AudioFileSource.h"
#include "Tarnex/src/Sound/IAudioSystem.h"
#include "Tarnex/src/Sound/Music.h"
#include "Tarnex/src/Sound/SoundChannel.h"
#include "Tarnex/src/Sound/SoundSample.h"

#include <array>
#include <functional>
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
    // Opens one file by its engine path for reading; empty when it does not exist.
    using FileOpener = std::function<std::shared_ptr<AudioFileSource>(const std::u16string& path)>;

    // The sound file extensions, in the order they are tried.
    static const std::array<std::u16string, 3> s_soundExtensions;

    EngineSound(std::shared_ptr<ILogger> audioLogger, FileOpener openFile);
    ~EngineSound();
    EngineSound(const EngineSound&) = delete;
    EngineSound& operator=(const EngineSound&) = delete;

    // Starts the SDL audio system unless audio is switched off; without one every load and
    // channel creation answers -1. Answers whether there is an audio system.
    bool CreateAudioSystem(bool audioEnabled);
    void SetAudioSystem(std::shared_ptr<IAudioSystem> audioSystem) { m_audioSystem = std::move(audioSystem); }
    const std::shared_ptr<IAudioSystem>& GetAudioSystem() const { return m_audioSystem; }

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

    // Use count of a handle (0 when it names nothing), for diagnostics and tests.
    int GetUseCount(int id) const;

private:
    struct Entry
    {
        int type = 0;
        std::u16string name;
        int count = 1;
        std::shared_ptr<SoundSample> sample;
        std::shared_ptr<SoundChannel> channel;
        std::shared_ptr<Music> music;
    };
    struct Slide
    {
        float start = 0.0f;
        float target = 0.0f;
        float duration = 0.0f;
        float elapsed = 0.0f;
    };

    // Minimal handle table until the engine's resource registry takes its place: handles
    // count up from 1000 and are never reused.
    int Register(Entry entry);
    bool Release(int id);
    std::vector<int> IdsOfType(int type) const;
    SoundSample* SampleOf(int id) const;
    SoundChannel* ChannelOf(int id) const;
    Music* MusicOf(int id) const;

    // Lower case, "/" separators, no trailing "/", then a known sound extension removed.
    static std::u16string SoundPath(const char16_t* fileName);
    // The path itself, then with each sound extension; empty when none opens.
    std::shared_ptr<AudioFileSource> OpenWithExtensions(const std::u16string& path) const;

    std::shared_ptr<ILogger> m_logger;
    FileOpener m_openFile;
    std::shared_ptr<IAudioSystem> m_audioSystem;
    float m_soundVolume = 1.0f;
    float m_musicVolume = 1.0f;
    std::set<int> m_autoRelease;
    std::map<int, Slide> m_slides;
    std::map<int, Entry> m_entries;
    int m_nextHandle = 1000;
};
} // namespace Tarnex
