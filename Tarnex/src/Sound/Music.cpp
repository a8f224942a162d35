// An engine music over a streamed sound and its channel.
#include "Tarnex/src/Sound/Music.h"

namespace Tarnex
{
Music::~Music()
{
    m_channel->Stop();
}

void Music::Play()
{
    ApplyVolume(GetVolume() * GetMasterFactor());
    if (m_channel->IsPaused())
        m_channel->Resume();
    else
        m_channel->Play();
}

void Music::Stop()
{
    m_channel->Stop();
}

bool Music::IsPlaying() const
{
    return m_channel->IsPlaying();
}

void Music::ApplyVolume(float volume)
{
    m_channel->SetVolume(volume);
}
} // namespace Tarnex
