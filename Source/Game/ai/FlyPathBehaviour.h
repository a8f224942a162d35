// The flying path agent: moves its creature straight toward the centre of its current path point,
// smoothing the velocity, with no gravity and no grid in the way.
#pragma once

#include "Source/Game/ai/IPathAgent.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

class AI;

class FlyPathBehaviour : public GameBehaviour, public IPathAgent
{
public:
    FlyPathBehaviour() = default;

    // The creature of the object (the object itself, else its first behaviour that is one); the
    // speed becomes its walk speed when none was given.
    void Awake() override;
    // While the creature is in a moving state: toward the target point at the speed, the velocity
    // smoothed by 2 dt a frame, the facing by a horizontal velocity above 5. Nothing once halted.
    // The creature counts as in flight while this carries it.
    void Update(float dt) override;
    void AdvanceAlongPath() override;

    AI* GetMonster() const { return m_monster; }
    bool IsMoving() const { return m_moving; }
    const vec2f& GetVelocity() const { return m_velocity; }
    const vec2f& GetTargetVelocity() const { return m_targetVelocity; }
    void SetOffset(const vec2f& offset) { m_offset = offset; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    // Set by a dying flyer: the flight no longer moves it, so it falls like any body.
    bool IsHalted() const { return m_halted; }
    void SetHalted(bool on) { m_halted = on; }

private:
    vec2f m_offset{0.0f, 0.0f};
    float m_speed = 0.0f;
    vec2f m_velocity{0.0f, 0.0f};
    vec2f m_targetVelocity{0.0f, 0.0f};
    AI* m_monster = nullptr;
    bool m_moving = false;
    bool m_halted = false;
};
