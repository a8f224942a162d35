// The placed entity with its own animations.
#include "Source/Game/world/AnimatedItemEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "core/Color4i.h"
#include "framework/engDraw.h"

// Steps the entity's own animations ahead of the base update, and tints the base drawing by
// changing the shared drawing colour around it.
REGISTER_GAME_OBJECT(AnimatedItemEntity)

void AnimatedItemEntity::Update(float dt)
{
    UpdateAnimations(dt);
    ItemEntity::Update(dt);
}

void AnimatedItemEntity::DrawImage(float dx, float dy, int32_t index)
{
    engDraw* draw = engDraw::Instance();
    const Color4i previous = draw->GetColor();
    const Color4i& own = m_color;
    // Products over 255 leave a channel unchanged at 255; 200 with an own value of 128 gives 100.
    draw->SetColor(Color4i(previous.r * own.r / 255, previous.g * own.g / 255, previous.b * own.b / 255,
                           previous.a * own.a / 255));
    ItemEntity::DrawImage(dx, dy, index);
    draw->SetColor(previous);
}
