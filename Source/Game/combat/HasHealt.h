// The health of an attackable object that keeps its own: health and maximum health.
#pragma once

class HasHealt
{
public:
    virtual ~HasHealt() = default;

    float GetHealtValue() const { return m_health; }
    void SetHealtValue(float health) { m_health = health; }
    float GetMaxHealtValue() const { return m_maxHealth; }
    void SetMaxHealtValue(float health) { m_maxHealth = health; }

private:
    float m_health = 0.0f;
    float m_maxHealth = 0.0f;
};
