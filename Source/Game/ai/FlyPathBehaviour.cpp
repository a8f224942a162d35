// The flying path agent.
#include "Source/Game/ai/FlyPathBehaviour.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <cmath>

REGISTER_GAME_BEHAVIOUR(FlyPathBehaviour)

void FlyPathBehaviour::Awake()
{
    GameObject* owner = GetOwner();
    m_monster = dynamic_cast<AI*>(owner);
    if (!m_monster && owner)
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if ((m_monster = dynamic_cast<AI*>(behaviour)) != nullptr)
                break;
    if (m_monster && m_speed == 0.0f)
        m_speed = static_cast<float>(m_monster->GetWalkSpeed());
}

void FlyPathBehaviour::Update(float dt)
{
    if (!m_monster)
        return;
    if (m_halted || !AI::IsActiveMovementState(m_monster->GetState()))
    {
        m_moving = false;
        m_monster->SetInFlight(false);
        return;
    }
    const IGameWorld* world = IGameWorld::Of(m_monster->GetMoveWorld());
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    const vec2i cell = m_monster->GetTargetCell();
    const vec2f target((static_cast<float>(cell.x) + 0.5f) * size + m_offset.x,
                       (static_cast<float>(cell.y) + 0.5f) * size + m_offset.y);
    const vec2f v = target - m_monster->GetExactPosition();
    const float squared = std::trunc(v.x * v.x + v.y * v.y);
    if (squared > 25.0f && dt > 0.0f)
    {
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        const float s = std::min(m_speed * dt, std::sqrt(squared)) / dt;
        m_targetVelocity = v * (s / length);
        m_moving = true;
    }
    else
    {
        m_moving = false;
        m_targetVelocity = vec2f(0.0f, 0.0f);
    }
    const float k = 2.0f * dt;
    m_velocity = m_targetVelocity * k + m_velocity * (1.0f - k);
    m_monster->SetExactPosition(m_monster->GetExactPosition() + m_velocity * dt);
    if (std::fabs(m_velocity.x) > 5.0f)
        m_monster->SetFacing(static_cast<int8_t>(m_velocity.x > 0.0f ? 1 : -1));
    m_monster->SetVelocity(vec2f(0.0f, 0.0f));
    m_monster->SetPushVelocity(vec2f(0.0f, 0.0f));
    m_monster->SetInFlight(true);
}

void FlyPathBehaviour::AdvanceAlongPath()
{
    if (!m_monster)
        return;
    const std::vector<Ref<PathPoint>>& points = m_monster->GetPath()->GetPoints();
    if (points.empty())
        return;
    const IGameWorld* world = IGameWorld::Of(m_monster->GetMoveWorld());
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    const vec2f centre = m_monster->GetExactPosition() - m_offset;
    const float half = size * 0.25f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const vec2f point((static_cast<float>(points[i]->x) + 0.5f) * size,
                          (static_cast<float>(points[i]->y) + 0.5f) * size);
        if (std::fabs(point.x - centre.x) > half || std::fabs(point.y - centre.y) > half)
            continue;
        // The point it is at: the next one becomes current, and the point current until now
        // counts a visit; at the last point that one stays current.
        if (i + 1 < points.size())
        {
            const int32_t current = m_monster->GetPathIndex();
            if (current >= 0 && static_cast<size_t>(current) < points.size())
                ++points[static_cast<size_t>(current)]->visits;
            // A point reached: the time toward the current point starts again, or the limit on
            // the time spent toward one point would count the whole flight and end it midway.
            if (static_cast<size_t>(current) != i + 1)
                m_monster->RestartPointTime();
            m_monster->SetPathIndex(static_cast<int32_t>(i + 1));
        }
        else
            m_monster->SetPathIndex(static_cast<int32_t>(i));
        return;
    }
    // Between points (as at the start, where it hangs below its flight height) the point it
    // flies to stays current: taking the last one would send it straight at the goal and end
    // its walk before it has flown.
}
