// The damage log on the world clock.
#include "Source/Game/combat/TimedDamageBehaviour.h"

#include "Source/Game/objects/WorldClock.h"

#include <algorithm>

// Keeps damage amounts stamped with WorldClock and sums the recent ones; entries leave the log
// only in SumRecent, after the summing, so an owner that never asks for a sum lets it grow.
void TimedDamageBehaviour::AddDamage(float amount) { m_log.push_back(Entry{amount, WorldClock}); }

float TimedDamageBehaviour::SumRecent(float window)
{
    const float recent = WorldClock - window;
    const float kept = WorldClock - m_keepWindow;
    float sum = 0.0f;
    for (const Entry& e : m_log)
        if (e.time > recent)
            sum += e.amount;
    m_log.erase(std::remove_if(m_log.begin(), m_log.end(), [kept](const Entry& e) { return !(e.time > kept); }),
                m_log.end());
    return sum;
}
