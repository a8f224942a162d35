// One playing (or prepared) sound of the sound catalogue, at a world position or without one. It
// owns the player of its entry's kind: a loaded sample, or a stream for "ambient" entries.
#pragma once

#include "Source/Game/render/Sound.h"
#include "core/BaseString.h"
#include "core/BlockPool.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>

class engMusic;
class engSound;

class SoundInstance : public ReferenceCount
{
public:
    // Every started sound is a new instance: the instances' storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<SoundInstance>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<SoundInstance>::Give(block, size); }
    enum State : int32_t
    {
        kPlaying = 0,
        kStopped = 1,
        // A delay or a loop pause runs.
        kWaiting = 2,
        kFadingOut = 3,
        kFadingIn = 4,
    };
    static constexpr float kFadeInSeconds = 2.0f;

    // Stopped, not positioned, no players; the base volume is the entry's "volume".
    explicit SoundInstance(Sound* sound);
    // Stops and deletes both players.
    ~SoundInstance() override;
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // Starts or restarts at the position after the delay (-1 takes the entry's "time"); a stream
    // fades in over 2 s when fadeIn is set.
    void Start(const vec2f& position, float delay, bool fadeIn);
    // At once with a fade of 0, else a fade-out over that many seconds.
    void Stop(float fade);
    bool IsPlaying() const;
    bool IsFading() const { return m_state == kFadingOut || m_state == kFadingIn; }

    // The entry's name; empty without an entry.
    const String& GetName() const;
    Sound* GetSound() const { return m_sound.Get(); }
    State GetState() const { return m_state; }
    // Seconds of the current fade-out; 0 while none was asked for.
    float GetFadeTime() const { return m_fadeOutLength; }
    float GetTimer() const { return m_timer; }
    int32_t GetRepeatCount() const { return m_repeatCount; }
    float GetCurrentVolume() const { return m_currentVolume; }
    float GetBaseVolume() const { return m_baseVolume; }
    // A volume of the player's own choosing in place of the entry's (a near thunder is louder).
    void SetBaseVolume(float volume) { m_baseVolume = volume; }
    void SetPosition(const vec2f& position) { m_position = position; }
    const vec2f& GetPosition() const { return m_position; }
    // (0, 0) is not positioned.
    bool IsPositioned() const { return m_position.x != 0.0f || m_position.y != 0.0f; }
    const vec2f& GetReach() const { return m_reach; }
    // The half-width and half-height of the area in which it is heard at full volume.
    void SetReach(const vec2f& reach) { m_reach = reach; }
    bool IsMusic() const { return m_music; }
    bool IsAutoRemove() const { return m_autoRemove; }
    engSound* GetSamplePlayer() const { return m_sample.get(); }
    engMusic* GetStreamPlayer() const { return m_stream.get(); }
    bool HasPlayer() const { return m_sample || m_stream; }

private:
    friend class Sounds;
    void StopPlayers();

    vec2f m_position{0.0f, 0.0f};
    // Held, so that a reloaded catalogue never leaves a playing instance without its entry.
    Ref<Sound> m_sound;
    std::unique_ptr<engSound> m_sample;
    std::unique_ptr<engMusic> m_stream;
    float m_timer = 0.0f;
    vec2f m_reach{0.0f, 0.0f};
    float m_fadeOutLength = 0.0f;
    bool m_music = false;
    bool m_autoRemove = false;
    int32_t m_repeatCount = 0;
    float m_fadeInLength = 0.0f;
    float m_baseVolume = 1.0f;
    float m_currentVolume = -1.0f;
    State m_state = kStopped;
};
