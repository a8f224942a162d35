// Layout sounds: loading, playing, looping and stopping through the engine's handles.
#include "framework/layout/engLayoutSound.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/layout/engLayoutFactoryManager.h"

// Plays one file through engine handles, as music or as a sound on a channel of its own.
// OnLoadResources fetches the one handle that m_isMusic asks for, Play and Stop work with it, and
// ReleaseHandles gives it back. SetFile only stores its arguments, so it has to come before
// loading.
ENG_LAYOUT_CLASS(engLayoutSound, "sound");

engLayoutSound::engLayoutSound()
{
    m_flags &= ~((1u << kFlagDrawable) | (1u << kFlagUpdatable) | (1u << kFlagPointerAware) | (1u << kFlagResizable) |
                 (1u << kFlagConsumesPresses));
}

engLayoutSound::~engLayoutSound()
{
    // Playback ends before the handles go, because Stop still needs m_music or the channel.
    Stop();
    ReleaseHandles();
}

void engLayoutSound::SetFile(const std::string& name, bool music, bool loop)
{
    m_fileName = name;
    m_isMusic = music ? 1 : 0;
    m_loop = loop ? 1 : 0;
}

void engLayoutSound::Play()
{
    if (m_playing)
        Stop();
    IEngine* engine = engGetEngine();
    if (!engine || !Precache())
        return;
    if (m_isMusic)
        engine->PlayMusic(m_music, 0.0f, m_loop != 0);
    else
    {
        // Each Play of a sound makes a new channel, which Stop releases; that is why Play stops a
        // running sound first.
        m_channel = engine->CreateSoundChannel(m_sound);
        engine->PlaySoundChannel(m_channel, m_volume, false);
    }
    m_playing = 1;
}

void engLayoutSound::Stop()
{
    if (!m_playing)
        return;
    if (IEngine* engine = engGetEngine())
    {
        if (m_isMusic)
            engine->StopMusic(m_music);
        else
            engine->ReleaseSoundChannel(m_channel);
    }
    m_channel = -1;
    m_playing = 0;
}

void engLayoutSound::ReleaseHandles()
{
    IEngine* engine = engGetEngine();
    if (engine && m_music >= 0)
        engine->ReleaseMusic(m_music);
    if (engine && m_sound >= 0)
        engine->ReleaseSound(m_sound);
    // -1 means no handle, so a second call, as from the destructor after an unload, releases
    // nothing twice.
    m_music = -1;
    m_sound = -1;
}

void engLayoutSound::OnUpdate(float)
{
    // Music was given its loop flag in PlayMusic; only a sound has to be started again here, on
    // the channel it already holds.
    if (!m_playing || !m_loop || m_isMusic)
        return;
    IEngine* engine = engGetEngine();
    if (engine && !engine->IsSoundChannelPlaying(m_channel))
        engine->PlaySoundChannel(m_channel, m_volume, false);
}

bool engLayoutSound::OnLoadResources()
{
    IEngine* engine = engGetEngine();
    if (!engine || m_fileName.empty())
        return false;
    const std::u16string wide = Utf8ToWideString(m_fileName);
    if (m_isMusic)
    {
        m_music = engine->LoadMusic(wide.c_str());
        // A negative handle from the engine counts as a failed load.
        return m_music >= 0;
    }
    m_sound = engine->LoadSound(wide.c_str());
    return m_sound >= 0;
}

bool engLayoutSound::OnUnloadResources()
{
    Stop();
    ReleaseHandles();
    return true;
}

void engLayoutSound::OnCustomRequest(const engRequest& request)
{
    bool on = false;
    if (request.id != kRequestCustom || !request.value.ToBool(on))
        return;
    if (on)
        Play();
    else
        Stop();
}
