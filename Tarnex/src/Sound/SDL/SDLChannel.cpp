// A channel of the SDL audio system. Calls on a voice that has ended are refused by the mixer
// and ignored here.
#include "Tarnex/src/Sound/SDL/SDLChannel.h"

namespace Tarnex
{
// Volume, pan and loop are stored here as well as sent to the current voice, so a value set before
// Play still reaches the voice Play starts; a position goes to the current voice only.
SDLChannel::SDLChannel(std::shared_ptr<SDLSound> sound) : m_sound(std::move(sound)) {}

SDLChannel::~SDLChannel() { Stop(); }

void SDLChannel::Play() { m_voice = m_sound->PlayVoice(m_volume, m_pan, m_loop ? -1 : 0); }

void SDLChannel::Stop() { m_sound->Mixer().Stop(m_voice); }

bool SDLChannel::IsPlaying() const
{
    bool playing = false;
    // Both must hold: the call fails for a voice the mixer refuses, which then counts as not
    // playing.
    return m_sound->Mixer().IsPlaying(m_voice, playing) && playing;
}

void SDLChannel::Pause() { m_sound->Mixer().SetPaused(m_voice, true); }

void SDLChannel::Resume() { m_sound->Mixer().SetPaused(m_voice, false); }

bool SDLChannel::IsPaused() const
{
    bool paused = false;
    return m_sound->Mixer().GetPaused(m_voice, paused) && paused;
}

void SDLChannel::SetVolume(float volume)
{
    m_volume = volume;
    m_sound->Mixer().SetVolume(m_voice, volume);
}

void SDLChannel::SetPan(float pan)
{
    m_pan = pan;
    m_sound->Mixer().SetPan(m_voice, pan);
}

void SDLChannel::SetLoop(bool loop)
{
    m_loop = loop;
    m_sound->Mixer().SetLoopCount(m_voice, loop ? -1 : 0);
}

void SDLChannel::SetPosition(int64_t position)
{
    // The mixer counts in milliseconds, so the division drops any remainder: 1,999,999 ns becomes
    // 1 ms, which GetPosition would report as 1,000,000.
    m_sound->Mixer().SetPosition(m_voice, position / kNanosecondsPerMillisecond);
}

int64_t SDLChannel::GetPosition() const
{
    int64_t milliseconds = 0;
    if (!m_sound->Mixer().GetPosition(m_voice, milliseconds))
        return 0;
    return milliseconds * kNanosecondsPerMillisecond;
}
} // namespace Tarnex
