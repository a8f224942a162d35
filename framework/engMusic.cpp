// Streamed music over the engine's music operations.
#include "framework/engMusic.h"

#include "Tarnex/src/IEngine.h"

#include <algorithm>

namespace
{
// Also turns a volume that is not a number into silence.
float Clamped(float volume) { return volume > 0.0f ? std::min(volume, 1.0f) : 0.0f; }
} // namespace

// Handle 0 is a usable stream; a negative handle leaves the object empty, and the calls below then
// skip the engine.
engMusic::engMusic(int32_t handle) : m_handle(handle) { m_loaded = handle >= 0 ? 1 : 0; }

engMusic::~engMusic() { engMusic::Release(); }

void engMusic::Release()
{
    if (!m_loaded)
        return;
    // The flag goes down before the engine is asked, so a second Release, such as the destructor's
    // after an explicit one, returns at the top and the handle is given back once. With no engine
    // the object still ends up empty.
    m_loaded = 0;
    if (IEngine* engine = engGetEngine())
        engine->ReleaseMusic(m_handle);
    m_handle = -1;
}

void engMusic::Play(float volume, bool loop, float startSeconds)
{
    // Kept before the check, so a volume given to an empty object still shows in GetVolume.
    m_volume = Clamped(volume);
    IEngine* engine = engGetEngine();
    if (!m_loaded || !engine)
        return;
    engine->PlayMusic(m_handle, startSeconds, loop);
    engine->SetMusicTrackVolume(m_handle, m_volume);
}

void engMusic::Play(bool loop) { Play(m_volume, loop, 0.0f); }

void engMusic::Stop()
{
    IEngine* engine = engGetEngine();
    if (!m_loaded || !engine)
        return;
    // A stopped stream no longer counts as paused; without a stream or an engine the flag stays as
    // it was.
    m_paused = 0;
    engine->StopMusic(m_handle);
}

void engMusic::FadeOut(float seconds) { SlideVolume(0.0f, seconds); }

void engMusic::FadeTo(float volume, float seconds) { SlideVolume(volume, seconds); }

// Both fades end here. Because m_volume is left alone, Play(loop) after a fade to silence starts
// at the volume kept from before the fade.
void engMusic::SlideVolume(float volume, float seconds)
{
    IEngine* engine = engGetEngine();
    if (m_loaded && engine)
        engine->SlideMusicVolume(m_handle, Clamped(volume), seconds);
}

void engMusic::SetPaused(bool on)
{
    IEngine* engine = engGetEngine();
    if (!m_loaded || !engine)
        return;
    // Set only when the engine is really told, so IsPaused stays false on an object that never had
    // a stream.
    m_paused = on ? 1 : 0;
    if (on)
        engine->PauseMusic(m_handle);
    else
        engine->ResumeMusic(m_handle);
}

bool engMusic::IsPlaying() const
{
    IEngine* engine = engGetEngine();
    return m_loaded && engine && engine->IsMusicPlaying(m_handle);
}

void engMusic::SetVolume(float volume)
{
    m_volume = Clamped(volume);
    IEngine* engine = engGetEngine();
    if (m_loaded && engine)
        engine->SetMusicTrackVolume(m_handle, m_volume);
}

float engMusic::GetPosition() const
{
    IEngine* engine = engGetEngine();
    return m_loaded && engine ? engine->GetMusicPosition(m_handle) : 0.0f;
}

float engMusic::GetLength() const
{
    IEngine* engine = engGetEngine();
    return m_loaded && engine ? engine->GetMusicLength(m_handle) : 0.0f;
}
