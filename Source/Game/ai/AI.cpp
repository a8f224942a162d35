// The creature base's place on the grid.
#include "Source/Game/ai/AI.h"

AI::AI(const String& kindName) : GameObject(true, false), m_creatureName(kindName) {}

void AI::SetCell(int32_t x, int32_t y)
{
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    m_positionCell = vec2i(x, y);
    m_position = vec2f(static_cast<float>(x) * size + size * 0.5f, static_cast<float>(y) * size + size * 0.5f);
    GetTransform()->SetPosition(m_position);
}

void AI::Stun()
{
    m_state = kStateStunned;
    m_animationIndex = kStunAnimation;
    m_held = true;
}
