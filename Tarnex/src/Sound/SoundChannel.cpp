// An engine sound channel over an audio channel.
#include "Tarnex/src/Sound/SoundChannel.h"

namespace Tarnex
{
SoundChannel::~SoundChannel()
{
    m_channel->Stop();
}

void SoundChannel::Play()
{
    m_channel->Stop();
    m_channel->Play();
}

void SoundChannel::Stop()
{
    m_channel->Stop();
}

bool SoundChannel::IsPlaying() const
{
    return m_channel->IsPlaying();
}

void SoundChannel::ApplyVolume(float volume)
{
    m_channel->SetVolume(volume);
}
} // namespace Tarnex
