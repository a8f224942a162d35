// Stop, playing state and volume of a playable resource go straight to its audio channel.
#include "Tarnex/src/Sound/ChannelSource.h"

namespace Tarnex
{
ChannelSource::~ChannelSource() { m_channel->Stop(); }

void ChannelSource::Stop() { m_channel->Stop(); }

bool ChannelSource::IsPlaying() const { return m_channel->IsPlaying(); }

void ChannelSource::ApplyVolume(float volume) { m_channel->SetVolume(volume); }
} // namespace Tarnex
