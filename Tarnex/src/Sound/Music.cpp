// An engine music over a streamed sound and its channel.
#include "Tarnex/src/Sound/Music.h"

namespace Tarnex
{
void Music::Play()
{
    ApplyVolume(GetVolume() * GetMasterFactor());
    if (GetChannel().IsPaused())
        GetChannel().Resume();
    else
        GetChannel().Play();
}
} // namespace Tarnex
