// The base of every classic creature: a game object that lives on the block grid.
// Stand-in: the grid cell, the exact position the creature moves by, the hashed kind name, its
// animation list with the index of the current one, its facing and its scale, the movement state,
// activity and idle time as values, and the stun; movement, physics, paths, playing the
// animations, the other parameters and the saved record come with the creatures.
#pragma once

#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/IAnimation.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AI : public GameObject
{
public:
    // An updatable object that the manager does not save (creatures keep their own records).
    explicit AI(const String& kindName = String());

    // The creature's death: marks it dead (creatures add their own dying).
    virtual void Die() { m_dead = true; }
    bool IsDead() const { return m_dead; }

    // Puts the creature on the cell with its position at the cell's centre, moving its Transform
    // too.
    virtual void SetCell(int32_t x, int32_t y);

    const vec2i& GetPositionCell() const { return m_positionCell; }
    const vec2f& GetExactPosition() const { return m_position; }
    void SetExactPosition(const vec2f& position) { m_position = position; }
    const HashString& GetCreatureName() const { return m_creatureName; }
    void SetCreatureName(const HashString& name) { m_creatureName = name; }
    // Movement states the other subsystems name: standing, stunned (held), dying (final).
    static constexpr int32_t kStateStanding = 0;
    static constexpr int32_t kStateStunned = 12;
    static constexpr int32_t kStateDying = 22;
    // The animation a stunned creature shows.
    static constexpr int32_t kStunAnimation = 22;
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetActivity() const { return m_activity; }
    void SetActivity(int32_t activity) { m_activity = activity; }
    // Seconds the creature has stood still; reset while it moves or is busy.
    float GetIdleTime() const { return m_idleTime; }
    void SetIdleTime(float seconds) { m_idleTime = seconds; }
    // Stunned state with the stun animation, held in place.
    void Stun();
    bool IsHeld() const { return m_held; }

    // -1 facing left, 1 right, 0 undecided.
    int8_t GetFacing() const { return m_facing; }
    void SetFacing(int8_t facing) { m_facing = facing; }

    // The creature's animations; the current one is the entry at the current index (null when the
    // index is outside the list).
    std::vector<Ref<IAnimation>>& GetAnimations() { return m_animations; }
    IAnimation* GetCurrentAnimation() const
    {
        return m_animationIndex >= 0 && static_cast<size_t>(m_animationIndex) < m_animations.size()
                   ? m_animations[static_cast<size_t>(m_animationIndex)].Get()
                   : nullptr;
    }
    int32_t GetAnimationIndex() const { return m_animationIndex; }
    void SetAnimationIndex(int32_t index) { m_animationIndex = index; }
    // The creature's "params/scale".
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }

private:
    std::vector<Ref<IAnimation>> m_animations;
    int32_t m_animationIndex = 0;
    float m_scale = 1.0f;
    HashString m_creatureName;
    vec2i m_positionCell;
    vec2f m_position;
    int8_t m_facing = 0;
    bool m_dead = false;
    int32_t m_state = kStateStanding;
    int32_t m_activity = 0;
    float m_idleTime = 0.0f;
    bool m_held = false;
};
