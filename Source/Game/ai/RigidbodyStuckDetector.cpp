// The stuck watch of rigid bodies.
#include "Source/Game/ai/RigidbodyStuckDetector.h"

#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"

#include <cmath>

// Counts, separately for x and y, the steps in a row in which the body has speed but the object
// stays near a reference position. Start finds the body, and each FixedUpdate passes both axes
// through Watch, which share one callback list.
RigidbodyStuckDetector::RigidbodyStuckDetector() = default;

RigidbodyStuckDetector::~RigidbodyStuckDetector() = default;

void RigidbodyStuckDetector::Start()
{
    const GameObject* owner = GetOwner();
    m_body.Set(owner ? owner->GetComponent<RigidBodySimplyfied>() : nullptr);
}

void RigidbodyStuckDetector::FixedUpdate(float step)
{
    (void)step;
    if (!m_body || !GetTransform())
        return;
    const vec2f position = GetTransform()->GetPosition();
    // x goes first, so callbacks it triggers still receive the y count of the previous step.
    Watch(m_body->m_velocity.x, position.x, m_referenceX, m_stuckX);
    Watch(m_body->m_velocity.y, position.y, m_referenceY, m_stuckY);
}

void RigidbodyStuckDetector::Watch(float speed, float position, float& reference, float& stuck)
{
    // The reference stays fixed during a run, so slow creeping adds up: at 2 units a step, the
    // third step is 6 away and ends it.
    if (std::fabs(speed) > kPushSpeed && std::fabs(reference - position) < kMoveDistance)
    {
        stuck += 1.0f;
        if (stuck >= static_cast<float>(m_threshold))
            for (size_t i = 0; i < m_stuckCallbacks.size(); ++i)
                if (m_stuckCallbacks[i])
                    m_stuckCallbacks[i](m_stuckX, m_stuckY);
        return;
    }
    stuck = 0.0f;
    reference = position;
}
