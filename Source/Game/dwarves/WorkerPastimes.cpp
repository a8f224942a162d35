// The idle dwarf's own steps, its pastime choice and the pastime kinds.
#include "Source/Game/dwarves/WorkerPastimes.h"

#include "core/WeightedPick.h"

#include <utility>
#include <vector>

namespace
{
// The kinds 0 to 7 and their weights.
const std::vector<std::pair<int, float>>& PastimeWeights()
{
    // Each pair's number equals its position, and the picked index goes to StartPastime as the
    // kind, so a new kind needs both a pair here and a case in Run. The weights add up to 19, so
    // kind 0 is drawn about 4 times in 19.
    static const std::vector<std::pair<int, float>> weights{{0, 4.0f}, {1, 2.0f}, {2, 2.0f}, {3, 3.0f},
                                                            {4, 1.0f}, {5, 1.0f}, {6, 3.0f}, {7, 3.0f}};
    return weights;
}
} // namespace

void WorkerPastimes::Update(float dt)
{
    if (!m_host)
        return;
    m_host->TryPlantTree(dt);
    m_host->TryPlantSeed(dt);
    if (!m_host->IsSteered())
        m_host->UpdateChat();
    if ((m_host->HasNoActivity() || m_host->IsStanding()) && m_host->IsKeepTraining())
    {
        // Cleared before Train, so a flag set again during that call is kept.
        m_host->SetKeepTraining(false);
        m_host->Train();
    }
    // Asked after the steps above, so if one of them ends the standing, the timer restarts in the
    // same frame.
    if (!m_host->IsStanding())
    {
        m_idleTime = 0.0f;
        return;
    }
    m_idleTime += dt;
    if (m_idleTime > kIdleSeconds)
        Choose();
}

void WorkerPastimes::Choose()
{
    // Reset before the room test, so a dwarf outside a room waits another 30 seconds instead of
    // trying again every frame.
    m_idleTime = 0.0f;
    if (!m_host || !m_host->IsInRoom())
        return;
    m_host->StartPastime(PickWeightedIndex(PastimeWeights()));
}

void WorkerPastimes::Run(int32_t kind)
{
    if (!m_host)
        return;
    switch (kind)
    {
    case 0: m_host->WanderInRoom(); break;
    case 1:
        // At exactly 8 satiety the draw is spent without eating, and no other kind is drawn in its
        // place.
        if (m_host->GetSatiety() < kEatBelowSatiety)
            m_host->CommandEat(false);
        break;
    case 2:
        if (m_host->GetHealth() < kSleepBelowHealth)
            m_host->CommandSleep(false);
        break;
    case 3: m_host->ClearRoomPlants(); break;
    case 4: m_host->CookAtFreeKitchen(); break;
    case 5: m_host->StartFurnitureUpgrade(); break;
    case 6: m_host->HuntPestsInRoom(); break;
    case 7: m_host->Train(); break;
    default: break;
    }
}
