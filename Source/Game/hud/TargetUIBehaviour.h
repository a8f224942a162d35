// Draws the mark that the player's orders put on an attackable object (target, scissors, lasso,
// release) over the object.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

class IEnemyBase;

class TargetUIBehaviour : public GameBehaviour
{
public:
    // While the object's attackable side (the object itself, else its first behaviour that is
    // one) is marked, queues its mark's sprite into the overlay layer.
    void Render() override;

    // The object's attackable side, or null.
    static IEnemyBase* FindEnemy(GameObject* object);

    const vec2f& GetOffset() const { return m_offset; }
    void SetOffset(const vec2f& offset) { m_offset = offset; }
    float GetMarkSize() const { return m_markSize; }

private:
    vec2f m_offset{0.0f, 0.0f};
    float m_markSize = 40.0f;
};
