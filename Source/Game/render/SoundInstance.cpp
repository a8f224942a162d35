// Starting and stopping one sound of the catalogue.
#include "Source/Game/render/SoundInstance.h"

#include "Source/Game/render/Sounds.h"
#include "core/Random.h"
#include "framework/engMusic.h"
#include "framework/engSound.h"
#include "framework/engSoundManager.h"

namespace
{
// Plays one catalogue entry through a sample or, for ambient entries, a stream. Start picks a
// file, loads the player and either plays it or leaves it loaded while a delay runs. Volume and
// pan come from Sounds, which also carries out fade-outs, so this class holds the state and the
// players but does not advance the timer itself.
const String& EmptyName()
{
    static const String s_empty;
    return s_empty;
}
} // namespace

SoundInstance::SoundInstance(Sound* sound) : m_sound(sound)
{
    if (sound)
        m_baseVolume =
            sound->properties.HasFlag(Prop_volume) ? sound->properties.GetFloat(Prop_volume, 1.0f, 1.0f) : 1.0f;
}

SoundInstance::~SoundInstance() { StopPlayers(); }

const String& SoundInstance::GetName() const { return m_sound ? m_sound->name.Text() : EmptyName(); }

// The players are stopped but kept, so HasPlayer stays true afterwards.
void SoundInstance::StopPlayers()
{
    if (m_sample)
        m_sample->Stop();
    if (m_stream)
        m_stream->Stop();
}

void SoundInstance::Start(const vec2f& position, float delay, bool fadeIn)
{
    m_position = position;
    m_repeatCount = 0;
    // Only exactly -1 takes the entry's time; a delay of 0.5 waits, while 0 or another negative
    // value plays at once.
    if (delay == -1.0f)
        delay = m_sound ? m_sound->properties.GetFloat(Prop_time, 1.0f, 0.0f) : 0.0f;
    m_timer = delay;
    m_state = delay > 0.0f ? kWaiting : kPlaying;
    if (!m_sound || m_sound->files.empty())
        return;

    const std::string& file = m_sound->files[static_cast<size_t>(Random::Int(static_cast<int>(m_sound->files.size())))];
    Sounds* sounds = Sounds::Instance();
    if (!m_sound->ambient)
    {
        std::unique_ptr<engSound> player = engSoundManager::Instance()->LoadSound(file);
        if (!player || !player->GetSample())
        {
            m_state = kStopped;
            return;
        }
        if (m_sample)
            m_sample->Stop();
        m_sample = std::move(player);
        // The loaded player stays silent during the delay, yet IsPlaying already answers true.
        if (m_state == kWaiting)
            return;
        m_sample->Play(sounds->ComputeVolume(this));
        m_sample->SetPan(sounds->ComputePan(this));
        return;
    }

    std::unique_ptr<engMusic> player = engSoundManager::Instance()->LoadMusic(file);
    if (!player || !player->IsLoaded())
    {
        m_state = kStopped;
        return;
    }
    if (m_stream)
        m_stream->Stop();
    m_stream = std::move(player);
    if (m_state == kWaiting)
        return;
    const Properties& properties = m_sound->properties;
    // Only a loop value of 0 makes the stream itself repeat; with 3 it gets false.
    const bool loopForever = properties.HasFlag(Prop_loop) && properties.GetFloat(Prop_loop, 1.0f, 0.0f) == 0.0f;
    if (fadeIn)
    {
        m_fadeInLength = kFadeInSeconds;
        // The timer that counts delays now holds the fade's length.
        m_timer = kFadeInSeconds;
        m_state = kFadingIn;
    }
    m_stream->Play(sounds->ComputeVolume(this), loopForever, 0.0f);
}

void SoundInstance::Stop(float fade)
{
    if (!HasPlayer())
    {
        m_state = kStopped;
        return;
    }
    if (!IsPlaying())
    {
        m_state = kStopped;
        return;
    }
    Sounds* sounds = Sounds::Instance();
    if (fade != 0.0f)
    {
        sounds->FadeOutInstance(this, fade);
        return;
    }
    // An instance that Sounds does not hold as live is left untouched, state included.
    if (sounds->IsLive(this))
    {
        StopPlayers();
        m_state = kStopped;
    }
}

bool SoundInstance::IsPlaying() const
{
    if (HasPlayer() && m_state != kStopped)
        return true;
    // Reached without a player or in the stopped state, where a player may still be sounding.
    return (m_sample && m_sample->IsPlaying()) || (m_stream && m_stream->IsPlaying());
}
