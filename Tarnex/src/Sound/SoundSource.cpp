// Volume rules shared by sound channels and music.
#include "Tarnex/src/Sound/SoundSource.h"

#include <cmath>
#include <limits>

namespace Tarnex
{
namespace
{
bool SameVolume(float a, float b) { return std::fabs(a - b) < std::numeric_limits<float>::epsilon(); }
} // namespace

void SoundSource::SetVolume(float volume)
{
    // Clamping comes before the comparison, so -1 on a volume already at 0 counts as no change.
    if (volume < 0.0f)
        volume = 0.0f;
    if (SameVolume(m_volume, volume))
        return;
    m_volume = volume;
    // With a master of 0.5, a volume of 0.8 reaches the voice as 0.4, while m_volume keeps 0.8.
    ApplyVolume(m_master * volume);
}

void SoundSource::SetMasterVolume(float master)
{
    if (master < 0.0f)
        master = 0.0f;
    if (SameVolume(m_master, master))
        return;
    m_master = master;
    ApplyVolume(m_volume * master);
}
} // namespace Tarnex
