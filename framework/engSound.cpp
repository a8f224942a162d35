// Playable sounds over the engine's sound channels.
#include "framework/engSound.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engSample.h"
#include "framework/engSoundManager.h"

// Plays one shared sample through at most one engine channel, held in m_channel, where a negative
// value means none. Play drops the old channel, takes a fresh one from the sample and starts it;
// Stop, the setters and Update then act on that channel. A sound built with a sample joins the
// catalogue here and leaves it in Release, which the destructor also runs.
engSound::engSound(engSample* sample) : m_sample(sample)
{
    if (!m_sample)
        return;
    m_loaded = 1;
    engSoundManager::Instance()->Register(this);
}

engSound::~engSound() { engSound::Release(); }

void engSound::Release()
{
    Stop();
    // Makes a repeated Release harmless: a sound released by hand and then destroyed unregisters
    // once.
    if (!m_loaded)
        return;
    m_loaded = 0;
    engSoundManager::Instance()->Unregister(this);
    m_sample = nullptr;
}

void engSound::Play(float volume)
{
    m_volume = volume;
    Play();
}

void engSound::Play()
{
    Stop();
    if (!m_loaded)
        return;
    m_channel = m_sample->CreateChannel();
    if (IEngine* engine = engGetEngine())
        engine->PlaySoundChannel(m_channel, m_volume, false);
}

void engSound::Stop()
{
    if (m_channel < 0)
        return;
    if (IEngine* engine = engGetEngine())
    {
        engine->StopSoundChannel(m_channel);
        engine->ReleaseSoundChannel(m_channel);
    }
    // Forgotten even when there is no engine, so a stale channel number is never used later.
    m_channel = -1;
}

bool engSound::IsPlaying() const
{
    IEngine* engine = engGetEngine();
    return m_channel >= 0 && engine && engine->IsSoundChannelPlaying(m_channel);
}

void engSound::SetVolume(float volume)
{
    m_volume = volume;
    if (m_channel >= 0)
        if (IEngine* engine = engGetEngine())
            engine->SetSoundChannelVolume(m_channel, volume);
}

void engSound::SetPan(float pan)
{
    m_pan = pan;
    if (m_channel >= 0)
        if (IEngine* engine = engGetEngine())
            engine->SetSoundChannelPan(m_channel, pan);
}

void engSound::Update()
{
    if (m_channel >= 0 && !IsPlaying())
        Stop();
}

void engSound::SetMasterVolume(float volume)
{
    if (IEngine* engine = engGetEngine())
        engine->SetSoundVolume(volume);
}
