// The removal of objects whose block is broken or replaced.
#include "Source/Game/world/DestroyOnCrashBehaviour.h"
#include "Source/Game/objects/IGameWorld.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"

#include <cmath>

REGISTER_GAME_BEHAVIOUR(DestroyOnCrashBehaviour)

namespace
{
// The nearest whole number; values beyond any grid are held far outside it.
int32_t RoundToCell(float v)
{
    const float r = std::floor(v + 0.5f);
    if (!(r > -1.0e9f && r < 1.0e9f))
        return r > 0.0f ? 1000000000 : -1000000000;
    return static_cast<int32_t>(r);
}
} // namespace

void DestroyOnCrashBehaviour::Awake()
{
    const vec2f offset = GetParam(HashString("offset")).ToVec2f(',', vec2f(0.0f, 0.0f));
    m_offset = vec2i(RoundToCell(offset.x), RoundToCell(offset.y));
    m_block = WatchedIndex();
}

void DestroyOnCrashBehaviour::Update(float dt)
{
    (void)dt;
    if (m_block == -1 || WatchedIndex() != m_block)
        GameObject::Destroy(GetOwner());
}

int32_t DestroyOnCrashBehaviour::WatchedIndex() const
{
    const GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(owner ? owner->GetWorld() : nullptr);
    const Transform* transform = GetTransform();
    if (!world || !transform)
        return -1;
    const vec2i& cell = transform->GetCell();
    // Added in 64 bits: a cell near the integer's end plus an offset stays outside the grid.
    const int64_t x = static_cast<int64_t>(cell.x) + m_offset.x;
    const int64_t y = static_cast<int64_t>(cell.y) + m_offset.y;
    if (x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight())
        return -1;
    return world->GetFrontBlockIndex(static_cast<int32_t>(x), static_cast<int32_t>(y));
}
