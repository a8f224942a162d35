// The mob's skeleton drawing.
#include "Source/Game/creatures/MobRenderBehaviour.h"

#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IColor.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/XmlParam.h"

#include <algorithm>

// Queues one skeleton drawer for each Render call that passes the view, cell and zoom tests. The
// colour starts as the world's light, is multiplied by the owner's own colour when it has one, and
// goes to the renderer as bytes. Awake caches the mob, which only the facing and the mini icon
// need, so another kind of owner is still drawn.
REGISTER_GAME_BEHAVIOUR(MobRenderBehaviour)

void MobRenderBehaviour::Awake()
{
    SpineRenderBehaviour::Awake();
    // Null for another kind of owner, which is then never mirrored and never hidden at far zoom.
    m_mob = dynamic_cast<BaseMob*>(GetOwner());
}

bool MobRenderBehaviour::IsHiddenAtFarZoom() const { return m_mob && m_mob->GetMiniIcon(); }

void MobRenderBehaviour::Render()
{
    GameObject* owner = GetOwner();
    if (!owner || !Frustum::Instance()->IsRectVisible(owner->GetSizeRect()))
        return;
    const vec2i& cell = GetTransform()->GetCell();
    if (const IGameWorld* world = IGameWorld::Of(owner->GetWorld()); world && world->IsCellHidden(cell.x, cell.y))
        return;
    // Without a Scale instance the test is skipped and the skeleton is drawn.
    if (const Scale* scale = Scale::InstanceIfExists(); scale && scale->IsFarZoom() && IsHiddenAtFarZoom())
        return;
    SpineAnimationEntity* skeleton = GetSpineEntity();
    ::Render* render = ::Render::InstanceIfExists();
    IRenderWorld* view = IRenderWorld::Current();
    if (!skeleton || !render || !view)
        return;
    const float height = owner->GetSizeRect().GetSize().y;
    const vec2f& position = GetTransform()->GetPosition();
    // Serves twice, as the point where light is sampled and as the height of the drawing: a
    // position of 100 with a height of 60 gives 130.
    const vec2f middle(position.x, position.y + height / 2.0f);
    const Color3i light = view->GetRenderLight(middle);
    Color4f colour(static_cast<float>(light.r) / 255.0f, static_cast<float>(light.g) / 255.0f,
                   static_cast<float>(light.b) / 255.0f, 1.0f);
    if (auto* tint = dynamic_cast<IColor*>(owner))
    {
        const Color4f own = tint->GetColor();
        // The light's alpha is 1, so transparency comes from the owner alone.
        colour = Color4f(colour.r * own.r, colour.g * own.g, colour.b * own.b, colour.a * own.a);
    }
    const auto toByte = [](float v) { return std::clamp(static_cast<int32_t>(v * 255.0f), 0, 255); };
    const Color4i bytes(toByte(colour.r), toByte(colour.g), toByte(colour.b), toByte(colour.a));
    // Tested after the conversion, so an alpha too small for one step, such as 0.003, also queues
    // nothing.
    if (bytes.a <= 0)
        return;
    const float zoom = Scale::GetZoom();
    const IRenderWorld::View current = view->GetRenderView();
    // The camera offset is in unzoomed units, so it is added before the multiplication.
    const vec2f point((position.x + current.cameraOffset.x) * zoom, (middle.y + current.cameraOffset.y) * zoom);
    const bool mirrored = m_mob && m_mob->GetFacing() < 0;
    render->PushDrawer(kMobLayer, render->NewDrawer<SpineSimplyDrawer>(skeleton, point, 1.0f, mirrored, 0, 0), bytes);
}
