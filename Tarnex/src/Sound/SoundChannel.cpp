// An engine sound channel over an audio channel.
#include "Tarnex/src/Sound/SoundChannel.h"

namespace Tarnex
{
void SoundChannel::Play()
{
    GetChannel().Stop();
    GetChannel().Play();
}
} // namespace Tarnex
