// The removal of objects that live in water once their water is gone.
#include "Source/Game/environment/DestroyWaterEmptyBehaviour.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/portable/Portable.h"

#include <chrono>

// Polls the water in the owner's cell and removes the owner once there is too little. Awake reads
// the parameters, Start schedules the first Check, and each Check that still finds enough water
// schedules the next one, so a single check is pending at a time. The first failing Check ends the
// chain.
REGISTER_GAME_BEHAVIOUR(DestroyWaterEmptyBehaviour)

namespace
{
// Seconds as the scheduler's whole milliseconds (truncated). Every delay is at least 1 ms: a task
// that is due again at once would keep the scheduler's dispatch loop from ever ending.
tsc::Duration WaterCheckDelay(float seconds)
{
    const float ms = seconds * 1000.0f;
    // A delay of 2.0 s becomes 2000 ms and 0.0004 s becomes 1 ms. Negative values and NaN fail the
    // first comparison and also give 1, and the upper bound keeps the cast defined.
    const int64_t whole = ms >= 1.0f ? (ms < 1.0e12f ? static_cast<int64_t>(ms) : int64_t{1000000000000}) : 1;
    return std::chrono::milliseconds(whole);
}
} // namespace

void DestroyWaterEmptyBehaviour::Awake()
{
    const String& interval = GetParam(HashString("interval"));
    m_interval = interval.empty() ? 0.0f : EngStrToFloat(interval.c_str());
    if (m_interval == 0.0f)
        m_interval = kDefaultInterval;
    const String& minWater = GetParam(HashString("min_water"));
    const long fifths = minWater.empty() ? 0 : EngStrToInt(minWater.c_str(), 10);
    // Clamped while still a long, so that the narrowing to 32 bits cannot change the value; 250
    // becomes 100.
    m_minWater =
        fifths == 0 ? kDefaultMinWater : static_cast<int32_t>(fifths < -100 ? -100 : (fifths > 100 ? 100 : fifths));
    const String& fade = GetParam(HashString("fade"));
    m_fadeTime = fade.empty() ? 0.0f : EngStrToFloat(fade.c_str());
}

void DestroyWaterEmptyBehaviour::Start()
{
    GetScheduler().Schedule([delay = WaterCheckDelay(m_interval)] { return delay; },
                            [this](tsc::TaskContext) { Check(); });
}

void DestroyWaterEmptyBehaviour::Check()
{
    GameObject* owner = GetOwner();
    const World* world = owner ? owner->GetWorld() : nullptr;
    const Transform* transform = GetTransform();
    if (!owner || !transform)
        return;
    const vec2i& cell = transform->GetCell();
    // Without a world there is no water to find, so the object goes on to its removal.
    if (world && Water::HasWater(*world, CellPos{cell.x, cell.y}, m_minWater))
    {
        GetScheduler().Schedule([delay = WaterCheckDelay(m_interval)] { return delay; },
                                [this](tsc::TaskContext) { Check(); });
        return;
    }
    if (m_fadeTime <= 0.0f)
    {
        GameObject::Destroy(owner);
        return;
    }
    owner->AddComponent(new FaderBehaviour(m_fadeTime, 0.0f));
    // No check follows the fade, so water that returns meanwhile does not keep the owner.
    GetScheduler().Schedule([delay = WaterCheckDelay(m_fadeTime)] { return delay; },
                            [owner](tsc::TaskContext) { GameObject::Destroy(owner); });
}
