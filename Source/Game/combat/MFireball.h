// The fireball spell: a placed entity that flies from where it is put to a target point and hits
// what it meets there.
// Stand-in: keeps the flight settings its caster gives (owner, flight time, target point, arc
// height, damage multiplier) and whether it was launched; the flight, the hit and the drawing
// come with combat's spells.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

class MFireball : public ItemEntity
{
public:
    GameObject* GetOwnerObject() const { return m_owner.Get(); }
    void SetOwnerObject(GameObject* owner) { m_owner.Set(owner); }
    // Seconds from launch to the target.
    float GetFlightTime() const { return m_flightTime; }
    void SetFlightTime(float seconds) { m_flightTime = seconds; }
    const vec2f& GetTarget() const { return m_target; }
    void SetTarget(const vec2f& target) { m_target = target; }
    // 0 is a straight flight.
    float GetArcHeight() const { return m_arcHeight; }
    void SetArcHeight(float height) { m_arcHeight = height; }
    // The factor on the template's "healt" that the hit deals.
    float GetDamageMultiplier() const { return m_damageMultiplier; }
    void SetDamageMultiplier(float factor) { m_damageMultiplier = factor; }
    // Starts the flight.
    void CastSpellAnimation() { m_launched = true; }
    bool IsLaunched() const { return m_launched; }

private:
    SafeRef<GameObject> m_owner;
    float m_flightTime = 0.0f;
    vec2f m_target;
    float m_arcHeight = 0.0f;
    float m_damageMultiplier = 1.0f;
    bool m_launched = false;
};
