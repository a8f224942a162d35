// The map icon of an object at far zoom.
#include "Source/Game/render/DrawSimpleIconBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sprite.h"
#include "core/PathUtils.h"
#include "framework/engFileSys.h"

// Loads a named icon once at start and, in each far-zoom render, queues a callback that draws it
// on the overlay layer. The screen placement is worked out when the callback is queued, while the
// sprite itself is changed only when the callback runs. The name has to be set before Start, since
// later changes to it load nothing by themselves.
REGISTER_GAME_BEHAVIOUR(DrawSimpleIconBehaviour)

DrawSimpleIconBehaviour::DrawSimpleIconBehaviour() = default;

DrawSimpleIconBehaviour::~DrawSimpleIconBehaviour() = default;

Ref<Sprite> DrawSimpleIconBehaviour::LoadIcon(const String& name)
{
    // The name is checked before it is joined to the folder, so a rejected one never reaches the
    // file system.
    if (name.empty() || !PathUtils::IsRelativeInside(std::string_view(name.c_str())))
        return Ref<Sprite>();
    const std::string path = std::string(kIconFolder) + std::string(name);
    engFileSys* files = engFileSys::Instance();
    // Either spelling is enough, but SetImage below gets the path without the added ending in both
    // cases.
    if (!files->IsFileExist(path) && !files->IsFileExist(path + ".png"))
        return Ref<Sprite>();
    Ref<Sprite> sprite(new Sprite());
    if (!sprite->SetImage(path))
        return Ref<Sprite>();
    return sprite;
}

void DrawSimpleIconBehaviour::Start()
{
    // A failed load leaves m_sprite as it was, and Render skips a null sprite.
    if (Ref<Sprite> icon = LoadIcon(m_iconName))
        m_sprite = icon;
}

void DrawSimpleIconBehaviour::Render()
{
    if (!Scale::Instance()->IsFarZoom() || !m_sprite)
        return;
    vec2f origin(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        origin = world->GetRenderView().cameraOffset;
    const vec2f& position = GetTransform()->GetPosition();
    // Captured by value, so the callback uses the position and camera offset of this moment.
    const vec2f point(position.x + origin.x, position.y + origin.y);
    // The drawer holds its own reference, so the icon outlives a removal before the layer is drawn.
    PushFnDrawer(kOverlayLayer, [sprite = m_sprite, point]() {
        sprite->SetPosition(point);
        sprite->engSprite::SetScale(vec2f(kIconScale, kIconScale));
        sprite->Draw(true);
    });
}

void DrawSimpleIconBehaviour::OnDestroy() { m_sprite = nullptr; }
