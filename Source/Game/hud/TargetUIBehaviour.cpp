// The order mark over an attackable object.
#include "Source/Game/hud/TargetUIBehaviour.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Sprite.h"

// Each Render finds where a marked object's mark belongs and queues a callback that picks, fits
// and draws the sprite for the overlay layer.
REGISTER_GAME_BEHAVIOUR(TargetUIBehaviour)

IEnemyBase* TargetUIBehaviour::FindEnemy(GameObject* object) { return IEnemyBase::Of(object); }

void TargetUIBehaviour::Render()
{
    const IEnemyBase* enemy = FindEnemy(GetOwner());
    if (!enemy || !enemy->IsMarked())
        return;
    // With no render world the offset stays zero, so the point is just the object's position plus
    // m_offset.
    vec2f cameraOffset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        cameraOffset = world->GetRenderView().cameraOffset;
    const vec2f& position = GetTransform()->GetPosition();
    const vec2f point(cameraOffset.x + position.x + m_offset.x, cameraOffset.y + position.y + m_offset.y);
    // Kind, point and size are captured by value, so the callback touches neither this behaviour
    // nor the enemy when it runs.
    PushFnDrawer(kOverlayLayer, [kind = enemy->GetMarkKind(), point, size = m_markSize]() {
        Sprite* sprite = EnemyManager::Instance()->GetMarkSprite(kind);
        if (!sprite)
            return;
        sprite->SetPosition(point);
        sprite->ScaleToFit(size, true);
        sprite->Draw(true);
    });
}
