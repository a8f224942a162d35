// The attack strength of an attackable object that keeps its own: the damage of one strike.
#pragma once

class HasDamage
{
public:
    virtual ~HasDamage() = default;

    float GetDamageValue() const { return m_damage; }
    void SetDamageValue(float damage) { m_damage = damage; }

private:
    float m_damage = 0.0f;
};
